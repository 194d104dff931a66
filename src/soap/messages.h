// SPDX-License-Identifier: Apache-2.0
// Every text the library writes for a person to read: the messages of CCommException, which
// InitParser2 and InitParser3 copy into the caller's buffer (converted to the system ANSI code
// page), and the one fixed text of a failure that is not a CCommException. Hosts compare these
// texts, so they never change.
#pragma once

#include <string_view>

namespace emrclient::messages {

// The endpoint URL.
inline constexpr char16_t kNoEndpoint[] = u"未指定webservice地址";
inline constexpr char16_t kBadEndpoint[] = u"webservice 地址配置不正确";

// The exchange.
inline constexpr char16_t kConnectFailed[] = u"链接WebService服务器错误.";
inline constexpr char16_t kSendFailed[] = u"发送WebService请求错误.";
inline constexpr char16_t kBadContentLength[] = u"获取Content-Length错误.";

// The reply. The envelope's absence names the method called; a fault carries the text of the
// service's fault element behind its prefix.
inline constexpr char16_t kNoEnvelopePrefix[] = u"WebService调用错误: ";
inline constexpr char16_t kBadEnvelope[] = u"解析SOAP XML错误.";
inline constexpr char16_t kFaultPrefix[] = u"WebService函数调用返回错误: ";
inline constexpr char16_t kNoSingleBody[] = u"WebService解析返回值错误.";
inline constexpr char16_t kNoSingleResponse[] = u"获取函数返回值错误.";

// What the call log names each message by, with the fixed part it logs (a fault's and an
// error header's server text never reach the log). A message that is none of these is logged
// as "unknown".
struct MessageKey {
    std::u16string_view fixedPart;
    const char* key;
};
inline constexpr MessageKey kMessageKeys[] = {
    {kNoEndpoint, "no endpoint"},
    {kBadEndpoint, "bad endpoint"},
    {kConnectFailed, "connect failed"},
    {kSendFailed, "send failed"},
    {kBadContentLength, "bad content length"},
    {kBadEnvelope, "bad envelope"},
    {kFaultPrefix, "fault"},
    {u"", "error header"},
    {kNoSingleBody, "no single body"},
    {kNoSingleResponse, "no single response"},
};
// The envelope's absence: its fixed part is followed by the method's name, the library's own.
inline constexpr const char* kNoEnvelopeKey = "no envelope";

// "未知错误" in code page 936, written as these bytes whatever the system's code page: the
// text of a failure that has no message of its own, such as an allocation failure.
inline constexpr std::string_view kUnknownErrorGbk = "\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3";

}  // namespace emrclient::messages
