#include "soap/content_length_scan.h"

#include <cctype>
#include <limits>
#include <string_view>

#include "soap/comm_exception.h"
#include "soap/messages.h"

namespace emrclient {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The largest reply a std::string can hold.
constexpr std::size_t kMaxReplyBytes =
    static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

[[noreturn]] void ThrowBadLength() {
    throw CCommException(messages::kBadContentLength);
}

// The number of a Content-Length value: leading white space skipped, decimal digits up to the
// first other character, 0 when there is none. Nothing when the digits overflow.
std::optional<std::size_t> ReadContentLengthNumber(std::string_view text, std::size_t begin,
                                                   std::size_t end) {
    std::size_t position = begin;
    while (position < end && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    std::size_t number = 0;
    for (; position < end && text[position] >= '0' && text[position] <= '9'; ++position) {
        auto digit = static_cast<std::size_t>(text[position] - '0');
        if (number > (kMaxReplyBytes - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace

std::optional<std::size_t> ContentLengthScan::Update(std::string_view text) {
    switch (stage_) {
        case Stage::Name:
            return FindName(text);
        case Stage::LineEnd:
            return FindLineEnd(text);
        case Stage::BlankLine:
            return FindBlankLine(text);
        case Stage::Known:
            return expected_;
        case Stage::Never:
            break;
    }
    return std::nullopt;
}

std::optional<std::size_t> ContentLengthScan::FindName(std::string_view text) {
    std::size_t position = search_.Find(text);
    if (position == std::string_view::npos) {
        return std::nullopt;
    }
    // The first occurrence stays the first however the text grows; at position 0 it is no
    // header line (a reply begins with its status line), and no later one is looked at.
    if (position == 0) {
        stage_ = Stage::Never;
        return std::nullopt;
    }
    valueStart_ = position + kName.size();
    search_ = GrowingTextSearch(kLineEnd, valueStart_);
    stage_ = Stage::LineEnd;
    return FindLineEnd(text);
}

std::optional<std::size_t> ContentLengthScan::FindLineEnd(std::string_view text) {
    std::size_t lineEnd = search_.Find(text);
    if (lineEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<std::size_t> number = ReadContentLengthNumber(text, valueStart_, lineEnd);
    if (!number || *number == 0) {
        ThrowBadLength();
    }
    bodyBytes_ = *number;
    // The first blank line behind the value cannot begin before the value's own line end.
    search_ = GrowingTextSearch(kBlankLine, lineEnd);
    stage_ = Stage::BlankLine;
    return FindBlankLine(text);
}

std::optional<std::size_t> ContentLengthScan::FindBlankLine(std::string_view text) {
    std::size_t blankLine = search_.Find(text);
    if (blankLine == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t headerBytes = blankLine + kBlankLine.size();
    if (bodyBytes_ > kMaxReplyBytes - headerBytes) {
        ThrowBadLength();
    }
    expected_ = headerBytes + bodyBytes_;
    stage_ = Stage::Known;
    return expected_;
}

}  // namespace emrclient
