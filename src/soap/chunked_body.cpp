// SPDX-License-Identifier: Apache-2.0
#include "soap/chunked_body.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace emrclient {

namespace {

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for every other byte, which Step
// takes as the end of a size's digits.
int HexValue(char byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

// The ceiling for one chunk's size. Where ptrdiff_t has 32 bits it is 2,147,483,647: Step accepts
// 7fffffff and refuses 80000000.
constexpr std::size_t kMaxChunkBytes =
    static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

// Folds only ASCII A to Z, whatever the locale. The second argument is compared as it stands, so a
// capital letter in it never matches.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerCase[i]) {
            return false;
        }
    }
    return true;
}

// The result is a view into the same memory; an empty or all-blank text gives an empty one.
std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// The last coding of a Transfer-Encoding value ("gzip, chunked" gives "chunked").
std::string_view FinalCoding(std::string_view value) {
    // For "gzip, chunked;a=b" the last comma leaves " chunked;a=b", the cut at the semicolon "
    // chunked", and the trim "chunked". Without a semicolon, find gives npos and the whole coding
    // is kept.
    std::size_t comma = value.rfind(',');
    std::string_view coding = comma == std::string_view::npos ? value : value.substr(comma + 1);
    return TrimBlanks(coding.substr(0, coding.find(';')));
}

}  // namespace

bool HeaderBlockDeclaresChunked(std::string_view headerBlock) {
    bool chunked = false;
    // The first line is the status line; every later line is a header field.
    std::size_t lineStart = headerBlock.find('\n');
    // lineStart is the newline before the next line, or npos when no line is left, so a status
    // line alone gives false.
    while (lineStart != std::string_view::npos) {
        ++lineStart;
        std::size_t lineEnd = headerBlock.find('\n', lineStart);
        std::string_view line =
            headerBlock.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                            : lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            EqualsIgnoringCase(line.substr(0, colon), "transfer-encoding")) {
            // Assigned afresh for each Transfer-Encoding line, so the last one decides: "chunked"
            // followed by a second line with "gzip" gives false.
            chunked = EqualsIgnoringCase(FinalCoding(line.substr(colon + 1)), "chunked");
        }
        lineStart = lineEnd;
    }
    return chunked;
}

// Copies chunk data in blocks and passes each framing byte to Step. "5\r\nhello\r\n0\r\n\r\n" in
// one call leaves "hello" at the front, written at 5 and the status Complete. After Complete or
// Malformed, further calls write nothing and return the same status.
ChunkedBodyDecoder::Status ChunkedBodyDecoder::DecodeInPlace(char* data, std::size_t size,
                                                             std::size_t& written) {
    written = 0;
    std::size_t position = 0;
    while (position < size && status_ == Status::NeedMore) {
        if (state_ == State::Data) {
            // A chunk may reach past these bytes; chunkBytes_ then carries the rest to the next
            // call. It is never 0 in this state, so each pass moves forward.
            const std::size_t take = std::min(size - position, chunkBytes_);
            // The data moves towards the front by the framing dropped before it.
            std::memmove(data + written, data + position, take);
            written += take;
            position += take;
            chunkBytes_ -= take;
            // The count has run down to 0, which is also the value the next size line has to start
            // from.
            if (chunkBytes_ == 0) {
                state_ = State::DataCr;
            }
        } else {
            Step(data[position]);
            ++position;
        }
    }
    return status_;
}

// Line ends are CR LF; a lone LF is accepted as well, as HTTP allows a recipient to do.
void ChunkedBodyDecoder::Step(char byte) {
    switch (state_) {
        case State::Size: {
            int digit = HexValue(byte);
            if (digit >= 0) {
                // Checked before the multiplication, which could otherwise wrap round to a small
                // size. The digits of "1a" give 1, then 1 * 16 + 10 = 26.
                if (chunkBytes_ > (kMaxChunkBytes - static_cast<std::size_t>(digit)) / 16) {
                    status_ = Status::Malformed;
                    return;
                }
                chunkBytes_ = chunkBytes_ * 16 + static_cast<std::size_t>(digit);
                sizeHasDigits_ = true;
                return;
            }
            // Without this, an empty size line would count as size 0 and end the body early.
            if (!sizeHasDigits_) {
                status_ = Status::Malformed;
                return;
            }
            // The byte that ended the digits may itself be the line's newline, so it has to go
            // through the next case too.
            state_ = State::SizeRest;
            [[fallthrough]];
        }
        case State::SizeRest:
            // Chunk extensions (";name=value") carry nothing this client uses.
            if (byte == '\n') {
                EndSizeLine();
            }
            return;
        case State::DataCr:
            if (byte == '\r') {
                state_ = State::DataLf;
                return;
            }
            [[fallthrough]];
        case State::DataLf:
            if (byte == '\n') {
                state_ = State::Size;
                sizeHasDigits_ = false;
            } else {
                // Any other byte here means that the chunk's data did not end where its size said.
                status_ = Status::Malformed;
            }
            return;
        case State::TrailerLineStart:
            // An empty line ends the trailer section and with it the body.
            if (byte == '\r') {
                state_ = State::TrailerLf;
            } else if (byte == '\n') {
                status_ = Status::Complete;
            } else {
                state_ = State::TrailerLine;
            }
            return;
        case State::TrailerLf:
            if (byte == '\n') {
                status_ = Status::Complete;
            } else {
                // A CR without its LF does not end the trailer section; the line is skipped like
                // any other trailer line.
                state_ = State::TrailerLine;
            }
            return;
        case State::TrailerLine:
            if (byte == '\n') {
                state_ = State::TrailerLineStart;
            }
            return;
        // DecodeInPlace takes chunk data itself and never calls Step in this state.
        case State::Data:
            return;
    }
}

void ChunkedBodyDecoder::EndSizeLine() {
    // The chunk of size 0 is the last; the trailer section follows it.
    state_ = chunkBytes_ == 0 ? State::TrailerLineStart : State::Data;
}

}  // namespace emrclient
