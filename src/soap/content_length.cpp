// SPDX-License-Identifier: Apache-2.0
#include "soap/content_length.h"

#include <cctype>

#include "soap/comm_exception.h"
#include "soap/messages.h"

namespace emrclient {

namespace {

// Walks the header block from one length header to the next, reads each value as a number and
// throws the same exception for an unusable value as for two that disagree.
constexpr std::string_view kName = "Content-Length: ";
constexpr std::string_view kLineEnd = "\r\n";

[[noreturn]] void ThrowBadLength() {
    throw CCommException(messages::kBadContentLength);
}

std::size_t ReadNumber(std::string_view value) {
    std::size_t position = 0;
    while (position < value.size() && std::isspace(static_cast<unsigned char>(value[position]))) {
        ++position;
    }
    std::size_t number = 0;
    for (; position < value.size() && value[position] >= '0' && value[position] <= '9';
         ++position) {
        const auto digit = static_cast<std::size_t>(value[position] - '0');
        // Tested before multiplying, so the step below cannot wrap: with a limit of 127 and digit
        // 8, (127 - 8) / 10 is 11, so 11 becomes 118 and 12 is refused.
        if (number > (kLargestReplyBytes - digit) / 10) {
            ThrowBadLength();
        }
        number = number * 10 + digit;
    }
    // Still 0 for an empty value, for "-5" and for "0".
    if (number == 0) {
        ThrowBadLength();
    }
    return number;
}

}  // namespace

std::optional<std::size_t> AnnouncedBodyBytes(std::string_view headerBlock) {
    std::optional<std::size_t> announced;
    for (std::size_t name = headerBlock.find(kName); name != std::string_view::npos;
         name = headerBlock.find(kName, name + kName.size())) {
        if (name == 0) {
            return std::nullopt;
        }
        const std::size_t value = name + kName.size();
        const std::size_t lineEnd = headerBlock.find(kLineEnd, value);
        // No later header can have a line end either; a number already read stands.
        if (lineEnd == std::string_view::npos) {
            break;
        }
        const std::size_t number = ReadNumber(headerBlock.substr(value, lineEnd - value));
        // Compared as numbers, so "5" and "05" agree.
        if (announced && *announced != number) {
            ThrowBadLength();
        }
        announced = number;
    }
    return announced;
}

}  // namespace emrclient
