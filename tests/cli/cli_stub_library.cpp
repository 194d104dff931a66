// SPDX-License-Identifier: Apache-2.0
// A stand-in for libemrclient that breaks the export contract on request, so the tests can
// see the command-line host catch it. The argument values choose the behaviour. It has no
// GetXidData2, so the host's report of a missing export can be seen too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emrclient/emrclient.h"

namespace {

// "链接WebService服务器错误." is the text of a real failure; a shorter one does here.
constexpr const char* kGbkFailure = "\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC";  // 连接失败
constexpr const char* kGbkDocument = "\xCC\xE5\xCE\xC2\xB5\xA5";         // 体温单
// 0x81 starts a two-byte character of code page 936, which "." cannot end.
constexpr const char* kBadGbkFailure = "\xC1\xAC\xBD\xD3\x81.";  // 连接, 0x81, "."
constexpr const char* kBadGbkDocument = "\xCC\xE5\x81.";         // 体, 0x81, "."

void Fill(char* buffer, std::size_t count, char byte) {
    for (std::size_t i = 0; i < count; ++i) {
        buffer[i] = byte;
    }
}

int32_t WriteHex(const char* bytes, char* buffer) {
    std::string hex;
    for (const char* p = bytes; *p != '\0'; ++p) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(*p));
        hex += pair;
    }
    std::memcpy(buffer, hex.c_str(), hex.size() + 1);
    return 1;
}

int32_t Copy(const std::string& text, char* buffer, int32_t result) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return result;
}

// Shared by the fetch exports: the server text picks the behaviour, otherwise the fields
// come back joined with "|".
int32_t Fetch(const char* server, const std::string& joined, bool failureText, char* buffer) {
    const std::string mode = server;
    if (mode == "fail") {
        return failureText ? Copy(kGbkFailure, buffer, 0) : 0;
    }
    if (mode == "fail-bad") {
        return failureText ? Copy(kBadGbkFailure, buffer, 0) : 0;
    }
    if (mode == "bad") {
        return Copy(kBadGbkDocument, buffer, 1);
    }
    if (mode == "fail-empty") {
        return Copy("", buffer, 0);
    }
    if (mode == "gbk") {
        return Copy(kGbkDocument, buffer, 1);
    }
    if (mode == "code-2") {
        return 2;
    }
    // The receive time-out the library would read at this call.
    if (mode == "receive-timeout") {
        const char* value = std::getenv("SOAPCLIENT_RECEIVE_TIMEOUT");
        return Copy(value != nullptr ? value : "unset", buffer, 1);
    }
    if (mode.rfind("big-", 0) == 0) {
        std::size_t count = std::strtoul(server + 4, nullptr, 10);
        Fill(buffer, count, 'b');
        buffer[count] = '\0';
        return 1;
    }
    return Copy(joined, buffer, 1);
}

}  // namespace

extern "C" {

// The xid value picks the behaviour; n is the text's length, 2n + 1 the bound of the export.
int32_t GetXidData(const char* xml, const char* xid, char* buffer) {
    const std::size_t bound = 2 * std::strlen(xml) + 1;
    const std::string mode = xid;
    if (mode == "at-bound") {
        Fill(buffer, bound - 1, 'y');
        buffer[bound - 1] = '\0';
        return 1;
    }
    if (mode == "past-bound") {
        Fill(buffer, bound, 'x');
        buffer[bound] = '\0';
        return 1;
    }
    if (mode == "far-past") {
        Fill(buffer, bound + (1 << 20), 'x');
        return 1;
    }
    if (mode == "no-terminator") {
        Fill(buffer, bound, 'z');
        return 1;
    }
    if (mode == "scribble") {
        buffer[0] = 's';
        return 103;
    }
    if (mode == "code-0") {
        return 0;
    }
    if (mode == "code-7") {
        return 7;
    }
    if (mode == "hex-doc") {
        return WriteHex(xml, buffer);
    }
    if (mode.rfind("hex:", 0) == 0) {
        return WriteHex(xid + 4, buffer);
    }
    return Copy(mode, buffer, 1);
}

int32_t InitParser(const char* server, const char* residenceNo, const char* recordType,
                   char* buffer) {
    return Fetch(server, std::string(server) + "|" + residenceNo + "|" + recordType, false, buffer);
}

int32_t InitParser2(const char* server, const char* patientId, const char* residenceNo,
                    const char* recordType, char* buffer) {
    return Fetch(server,
                 std::string(server) + "|" + patientId + "|" + residenceNo + "|" + recordType, true,
                 buffer);
}

// Linked under a placeholder and renamed to EMRCLIENT_INITPARSER3_SYMBOL after the link.
__attribute__((visibility("default"))) int32_t InitParser3(const char* server, const char* unused,
                                                           const char* residenceNo,
                                                           const char* templateNo,
                                                           char* buffer) __asm__("_InitParser3_20");

int32_t InitParser3(const char* server, const char* unused, const char* residenceNo,
                    const char* templateNo, char* buffer) {
    return Fetch(server, std::string(server) + "|" + unused + "|" + residenceNo + "|" + templateNo,
                 true, buffer);
}

}  // extern "C"
