// SPDX-License-Identifier: Apache-2.0
#include "support/scripted_replies.h"

#include <algorithm>
#include <cstdio>

namespace emrclient::testing {

namespace {

// Builds the scripted replies as plain strings in two layers. The envelope builders turn texts
// into XML and all go through SoapEnvelope; the HTTP builders put a status line, headers and one
// way of marking the body's end around bytes they do not look at. A test usually passes the result
// of the first layer to the second. No state is kept between calls.
std::string StatusLine(int status) {
    const char* reason = status == 200 ? "OK" : status == 500 ? "Internal Server Error" : "Status";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

// Stops short of the blank line, so that the caller can still add its own framing header.
std::string CommonHeaders(std::string_view contentType) {
    return "Content-Type: " + std::string(contentType) + "\r\nServer: scripted\r\n";
}

std::string Hex(std::size_t value) {
    // Sixteen hex digits of a 64-bit size and the terminating zero fit easily; 26 becomes "1a".
    char digits[32];
    std::snprintf(digits, sizeof digits, "%zx", value);
    return digits;
}

}  // namespace

std::string EscapeXmlText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the source, so an ampersand written by an earlier replacement is not escaped
    // again: "a<b&c" gives "a&lt;b&amp;c".
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string SoapEnvelope(std::string_view bodyXml, std::string_view headerXml) {
    std::string envelope =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
    if (!headerXml.empty()) {
        envelope += "<soap:Header>" + std::string(headerXml) + "</soap:Header>";
    }
    envelope += "<soap:Body>" + std::string(bodyXml) + "</soap:Body></soap:Envelope>";
    return envelope;
}

std::string SoapResponse(std::string_view method, std::string_view returnValue,
                         std::string_view serviceNamespace) {
    // method and serviceNamespace go into the markup unescaped, so method must be usable as an XML
    // name. "GetXml" gives GetXmlResponse around GetXmlResult.
    std::string name(method);
    return SoapEnvelope("<" + name + "Response xmlns=\"" + std::string(serviceNamespace) + "\"><" +
                        name + "Result>" + EscapeXmlText(returnValue) + "</" + name + "Result></" +
                        name + "Response>");
}

std::string SoapFault(std::string_view faultCode, std::string_view faultString) {
    return SoapEnvelope("<soap:Fault><faultcode>" + EscapeXmlText(faultCode) +
                        "</faultcode><faultstring>" + EscapeXmlText(faultString) +
                        "</faultstring></soap:Fault>");
}

std::string SoapErrorHeader(std::string_view method, std::string_view message) {
    std::string name(method);
    return SoapEnvelope(
        "<" + name + "Response xmlns=\"" + std::string(kTestServiceNamespace) + "\"/>",
        "error:00000:" + EscapeXmlText(message));
}

std::string HttpResponse(std::string_view body, int status, std::string_view contentType) {
    // The length counts bytes, not characters, so multi-byte UTF-8 text is framed correctly.
    return StatusLine(status) + CommonHeaders(contentType) +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

std::string HttpResponseUntilClose(std::string_view body, int status,
                                   std::string_view contentType) {
    // The reader finds the end by the close alone, so the script has to close the connection after
    // sending this.
    return StatusLine(status) + CommonHeaders(contentType) + "Connection: close\r\n\r\n" +
           std::string(body);
}

std::string HttpChunkedResponse(std::string_view body, const std::vector<std::size_t>& chunkSizes,
                                std::string_view trailerLines) {
    std::string reply = StatusLine(200) + CommonHeaders("text/xml; charset=utf-8") +
                        "Transfer-Encoding: chunked\r\n\r\n";
    std::size_t next = 0;
    while (!body.empty()) {
        std::size_t size = chunkSizes.empty() ? body.size() : chunkSizes[next];
        // The upper bound keeps remove_prefix inside body. The lower bound of 1 matters because a
        // zero-size chunk would end the body early and the loop would not advance. Sizes {3, 5}
        // cut 12 bytes into 3, 5 and 4.
        size = std::max<std::size_t>(1, std::min(size, body.size()));
        if (next + 1 < chunkSizes.size()) {
            ++next;
        }
        reply += Hex(size) + "\r\n" + std::string(body.substr(0, size)) + "\r\n";
        body.remove_prefix(size);
    }
    // An empty body skips the loop and consists of this last chunk alone.
    reply += "0\r\n" + std::string(trailerLines) + "\r\n";
    return reply;
}

std::string HttpInterimResponse(int status, std::string_view reason, std::string_view headerLines) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n" +
           std::string(headerLines) + "\r\n";
}

std::string HttpErrorPage() {
    return HttpResponse(
        "<html><head><title>500 Internal Server Error</title></head>"
        "<body><h1>Internal Server Error</h1></body></html>",
        500, "text/html");
}

}  // namespace emrclient::testing
