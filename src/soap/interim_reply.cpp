// SPDX-License-Identifier: Apache-2.0
#include "soap/interim_reply.h"

namespace emrclient {

namespace {

// Takes the status code from the first line and yields -1 for a malformed one, which falls outside
// 100 to 199, so such a block does not count as interim.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int StatusCode(std::string_view headerBlock) {
    constexpr std::string_view kVersionPrefix = "HTTP/";
    if (headerBlock.substr(0, kVersionPrefix.size()) != kVersionPrefix) {
        return -1;
    }
    const std::string_view statusLine = headerBlock.substr(0, headerBlock.find_first_of("\r\n"));
    const std::size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos) {
        return -1;
    }
    const std::string_view code = statusLine.substr(blank + 1);
    // The length test comes first, so the indexing stays in range; "HTTP/1.1 200" passes without a
    // reason text, "HTTP/1.1 2000" gives -1.
    if (code.size() < 3 || !IsDigit(code[0]) || !IsDigit(code[1]) || !IsDigit(code[2]) ||
        (code.size() > 3 && code[3] != ' ')) {
        return -1;
    }
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

bool HeaderBlockIsInterim(std::string_view headerBlock) {
    const int code = StatusCode(headerBlock);
    return code >= 100 && code <= 199;
}

}  // namespace emrclient
