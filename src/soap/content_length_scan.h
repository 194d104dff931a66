// Finds where a reply ends from its "Content-Length: " header while the reply arrives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace emrclient {

// Looks at the received text after each read and gives the byte count of the whole reply
// (header block, blank line and announced body) once the header, its line end and the blank
// line have arrived. The text only ever grows at its end; the scan remembers how far each of
// its three searches has looked, so its cost is linear in the reply, and its results are those
// of running the three searches over the whole text after every read.
class ContentLengthScan {
  public:
    // Throws CCommException "获取Content-Length错误." when the announced number reads as 0 or
    // as no number, or when the reply it announces is too large to be held.
    std::optional<std::size_t> Update(const std::string& text);

  private:
    enum class Stage { Name, LineEnd, BlankLine, Known, Never };

    std::optional<std::size_t> FindName(const std::string& text);
    std::optional<std::size_t> FindLineEnd(const std::string& text);
    std::optional<std::size_t> FindBlankLine(const std::string& text);

    Stage stage_ = Stage::Name;
    // Where the current stage's search resumes.
    std::size_t searchFrom_ = 0;
    // Position right behind "Content-Length: ".
    std::size_t valueStart_ = 0;
    std::size_t bodyBytes_ = 0;
    std::size_t expected_ = 0;
};

// The number of a Content-Length value: leading white space skipped, decimal digits up to the
// first other character, 0 when there is none. Nothing when the digits overflow.
std::optional<std::size_t> ReadContentLengthNumber(const std::string& text, std::size_t begin,
                                                   std::size_t end);

}  // namespace emrclient
