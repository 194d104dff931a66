// SPDX-License-Identifier: Apache-2.0
// Builders for the raw replies a ScriptedServer sends: SOAP 1.1 envelopes and HTTP framing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace emrclient::testing {

// The service namespace the sample record services use.
inline constexpr std::string_view kTestServiceNamespace = "urn:wsORDO";

// text with "&", "<", ">" and '"' written as character references, for element content.
std::string EscapeXmlText(std::string_view text);

// An XML declaration and a "soap:Envelope" with the standard namespace declarations, holding
// headerXml in a "soap:Header" (only when headerXml is not empty) and bodyXml in "soap:Body".
// Both are inserted as they are.
std::string SoapEnvelope(std::string_view bodyXml, std::string_view headerXml = {});

// The envelope of a successful call: "<{method}Response xmlns=ns><{method}Result>" + returnValue
// escaped + "</{method}Result></{method}Response>" as the Body's only child.
std::string SoapResponse(std::string_view method, std::string_view returnValue,
                         std::string_view serviceNamespace = kTestServiceNamespace);

// A SOAP 1.1 fault ("soap:Fault" with faultcode and faultstring, both escaped).
std::string SoapFault(std::string_view faultCode, std::string_view faultString);

// An envelope whose "soap:Header" carries the service's error report "error:00000:" + message
// (escaped), with an empty response element in the Body.
std::string SoapErrorHeader(std::string_view method, std::string_view message);

// An HTTP/1.1 reply with a Content-Length header counting body.
std::string HttpResponse(std::string_view body, int status = 200,
                         std::string_view contentType = "text/xml; charset=utf-8");

// An HTTP/1.1 reply without Content-Length, framed by the server closing the connection.
std::string HttpResponseUntilClose(std::string_view body, int status = 200,
                                   std::string_view contentType = "text/xml; charset=utf-8");

// An HTTP/1.1 reply with "Transfer-Encoding: chunked": body cut into chunks of the given sizes
// in turn (the last size repeats until the body is used up), the last chunk, trailerLines
// (each "Name: value\r\n") and the blank line that ends the body.
std::string HttpChunkedResponse(std::string_view body, const std::vector<std::size_t>& chunkSizes,
                                std::string_view trailerLines = {});

// An interim reply's header block: "HTTP/1.1 " + status + " " + reason, headerLines (each
// "Name: value\r\n") and the blank line. It has no body.
std::string HttpInterimResponse(int status = 100, std::string_view reason = "Continue",
                                std::string_view headerLines = {});

// An HTML error page with status 500, Content-Length framed, without any envelope.
std::string HttpErrorPage();

}  // namespace emrclient::testing
