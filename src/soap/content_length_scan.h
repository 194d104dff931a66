// Finds where a reply ends from its "Content-Length: " header while the reply arrives.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "soap/growing_text_search.h"

namespace emrclient {

// Looks at the received text after each read and gives the byte count of the whole reply
// (header block, blank line and announced body) once the header, its line end and the blank
// line have arrived. The text only ever grows at its end; the scan remembers how far each of
// its three searches has looked, so its cost is linear in the reply, and its results are those
// of running the three searches over the whole text after every read.
class ContentLengthScan {
  public:
    // Throws CCommException messages::kBadContentLength when the announced number reads as 0 or
    // as no number, or when the reply it announces is too large to be held.
    std::optional<std::size_t> Update(std::string_view text);

  private:
    // Only this exact spelling counts, both capitals and one blank after the colon, although
    // HTTP compares header names without regard to case: the record services write exactly
    // this, and a reply framed by another spelling is read until the server closes, as it
    // always has been.
    static constexpr std::string_view kName = "Content-Length: ";

    enum class Stage { Name, LineEnd, BlankLine, Known, Never };

    std::optional<std::size_t> FindName(std::string_view text);
    std::optional<std::size_t> FindLineEnd(std::string_view text);
    std::optional<std::size_t> FindBlankLine(std::string_view text);

    Stage stage_ = Stage::Name;
    // The current stage's search.
    GrowingTextSearch search_{kName};
    // Position right behind "Content-Length: ".
    std::size_t valueStart_ = 0;
    std::size_t bodyBytes_ = 0;
    std::size_t expected_ = 0;
};

}  // namespace emrclient
