#include "soap/interim_reply.h"

namespace emrclient {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool HeaderBlockIsInterim(std::string_view headerBlock) {
    constexpr std::string_view kVersionPrefix = "HTTP/";
    if (headerBlock.substr(0, kVersionPrefix.size()) != kVersionPrefix) {
        return false;
    }
    const std::string_view statusLine = headerBlock.substr(0, headerBlock.find_first_of("\r\n"));
    const std::size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos) {
        return false;
    }
    const std::string_view code = statusLine.substr(blank + 1);
    if (code.size() < 3 || code[0] != '1' || !IsDigit(code[1]) || !IsDigit(code[2])) {
        return false;
    }
    return code.size() == 3 || code[3] == ' ';
}

}  // namespace emrclient
