// SPDX-License-Identifier: Apache-2.0
// The envelope written as text against the request writer's DOM path, the way every request was
// written first (soap/dom_envelope.h), for the names and values the text writer takes and for
// those it hands to the DOM.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include <xercesc/dom/DOMException.hpp>

#include "soap/dom_envelope.h"
#include "soap/envelope_text.h"
#include "soap/soap_protocol11.h"
#include "soap/unwritable_parameter.h"
#include "text/conversions.h"

namespace emrclient {
namespace {

// The request writer's DOM path alone: the envelope it writes, or the DOM's exception.
std::string DomBody(const WideString& method, const WideString& methodNamespace,
                    const ParamMap& params) {
    // Starts empty because the DOM path appends to what it is given. When that path throws,
    // whatever it had appended is lost with this local, and the caller sees only the exception.
    std::string body;
    emrclient::AppendEnvelopeByDom(method, methodNamespace, params, body);
    return body;
}

using xercesc::DOMException;

// What a writer gives: the body bytes, or the DOM's exception code.
struct Outcome {
    // Empty when the writer returned. When it is set, body is empty, because the exception came
    // before the assignment in Capture.
    std::optional<short> exceptionCode;
    std::string body;

    bool operator==(const Outcome& other) const {
        return exceptionCode == other.exceptionCode && body == other.body;
    }
};

// Turns a DOMException into a value, so that a refusal can be compared between writers like a
// body. Exceptions of unrelated types pass through to the test.
template <typename Write>
Outcome Capture(Write write) {
    Outcome outcome;
    try {
        outcome.body = write();
    } catch (const DOMException& e) {
        outcome.exceptionCode = e.code;
    }
    return outcome;
}

// Keeps printable ASCII and writes other bytes as \x and two hex digits, so a mismatch in line
// ends or UTF-8 can be read in the test output: CR becomes \x0D, and the three bytes of U+5F20
// become \xE5\xBC\xA0.
std::string Printable(const std::string& bytes) {
    std::string text;
    // The loop variable has to be unsigned: as a signed char, 0xE5 would be negative, and the
    // shift below would index in front of the digit table.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            text.append("\\x").push_back(kHex[c >> 4]);
            text.push_back(kHex[c & 15]);
        }
    }
    return text;
}

// The namespace as it reaches the method element: narrowed by SetNamespace, widened again by
// BuildRequest, both in the thread's code page.
WideString NamespaceOnTheWire(const WideString& serviceNamespace) {
    // Fetched once so that both conversions use the same code page. Characters it cannot represent
    // may not survive the round trip, so the reference for BuildRequest has to start from this
    // result and not from the namespace in the case. A failed conversion counts as an empty
    // namespace.
    const platform::CodePage cp = GetThreadAnsiCodePage();
    std::string narrow = WideToThreadAnsi(serviceNamespace.c_str(), cp).value_or(std::string());
    return ThreadAnsiToWide(narrow.c_str(), cp).value_or(WideString());
}

ParamMap ManyParams(int count) {
    ParamMap params;
    for (int i = 0; i < count; ++i) {
        // The letter repeats after 26 names and the number of underscores then grows by one, which
        // keeps the names distinct: 0 gives "pa_", 25 gives "pz_", 26 gives "pa__". A repeated
        // name would overwrite an earlier entry and shrink the map. Values run from zero to six
        // ampersands, so one in seven is empty.
        params[u"p" + WideString(1, static_cast<char16_t>(u'a' + i % 26)) +
               WideString(i / 26 + 1, u'_')] = WideString(i % 7, u'&');
    }
    return params;
}

WideString LongMixed() {
    WideString value;
    for (int i = 0; i < 5000; ++i) {
        // Each round adds 15 UTF-16 units, 75,000 in all, mixing markup, line ends and characters
        // of one, three and four UTF-8 bytes. As 15 is odd, the special characters keep shifting
        // against blocks whose size is a power of two.
        value += u"ab<c>&\"d\r\n\t張\U0001F600 ";
    }
    return value;
}

// One row drives both table tests: the first calls the two writers directly, the second goes
// through SoapProtocol11.
struct Case {
    const char* what;
    WideString method;
    WideString methodNamespace;
    ParamMap params;
    // Whether the text writer takes it; otherwise the DOM writes it.
    bool asText;
};

const Case kCases[] = {
    // Taken by the text writer.
    {"a record request",
     u"GetEntireRecord",
     u"urn:wsORDO",
     {{u"bstrResidenceNo", u"ZY0001"}, {u"lngType", u"6"}},
     true},
    {"no parameters", u"Ping", u"urn:wsORDO", {}, true},
    {"empty value", u"M", u"urn:wsORDO", {{u"a", u""}}, true},
    {"empty namespace", u"M", u"", {{u"a", u"1"}}, true},
    {"CR, CRLF, LF and tab", u"M", u"urn:x", {{u"v", u"a\rb\r\nc\nd\te\r"}}, true},
    {"the five markup characters", u"M", u"urn:x", {{u"v", u"<>&\"'"}}, true},
    {"CDATA end", u"M", u"urn:x", {{u"v", u"]]>"}, {u"w", u"]]"}}, true},
    {"escaped text stays escaped", u"M", u"urn:x", {{u"v", u"&amp;&lt;&#xD;"}}, true},
    {"markup and white space in the namespace", u"M", u"n<&>\"'\r\n\tx", {}, true},
    {"non-ASCII namespace", u"M", u"urn:\u75c5\u5386/", {{u"a", u"1"}}, true},
    {"non-ASCII BMP",
     u"M",
     u"urn:x",
     {{u"a", u"\u5f20\u4e09 \u75c5\u5386"}, {u"b", u"\u00e9\u00a0\u07ff\u0800\ud7ff\ue000\ufffd"}},
     true},
    {"surrogate pairs",
     u"M",
     u"urn:x",
     {{u"a", u"\U0001D11E"}, {u"b", u"x\U00010000y\U0010FFFF\U0001F600z"}},
     true},
    {"long value", u"M", u"urn:x", {{u"v", WideString(100000, u'x')}}, true},
    {"long mixed value", u"M", u"urn:x", {{u"v", LongMixed()}}, true},
    {"many parameters", u"M", u"urn:x", ManyParams(300), true},
    {"names with - . _ and digits",
     u"Get-Record.v2_x",
     u"urn:x",
     {{u"_a", u"1"}, {u"a-b.c_d9", u"2"}, {u"x.", u"3"}, {u"X-1", u"4"}},
     true},
    {"names starting with xml", u"xmlns", u"urn:x", {{u"xml", u"1"}, {u"xmlFoo", u"2"}}, true},
    // Written with the DOM.
    {"non-ASCII method name", u"\u83b7\u53d6", u"urn:x", {{u"a", u"1"}}, false},
    {"non-ASCII parameter name", u"M", u"urn:x", {{u"\u00e9t\u00e9", u"1"}}, false},
    {"name with a colon", u"m:M", u"urn:x", {{u"a:b", u"1"}}, false},
    {"U+0001 in a value", u"M", u"urn:x", {{u"a", u"ok"}, {u"b", u"a\u0001b"}}, false},
    {"NUL in a value", u"M", u"urn:x", {{u"v", WideString(u"a\0b", 3)}}, false},
    {"NUL in a name", u"M", u"urn:x", {{WideString(u"a\0b", 3), u"1"}}, false},
    {"DEL", u"M", u"urn:x", {{u"v", u"\u007f"}}, false},
    {"C1 control", u"M", u"urn:x", {{u"v", u"a\u0085b"}}, false},
    {"U+FFFE", u"M", u"urn:x", {{u"v", u"\ufffe"}}, false},
    {"U+FFFF", u"M", u"urn:x", {{u"v", u"a\uffff"}}, false},
    {"lone high surrogate at the end", u"M", u"urn:x", {{u"v", u"a\xd800"}}, false},
    {"lone high surrogate before a letter", u"M", u"urn:x", {{u"v", u"\xd834x"}}, false},
    {"lone low surrogate", u"M", u"urn:x", {{u"v", u"\xdc00"}}, false},
    {"pair in the wrong order", u"M", u"urn:x", {{u"v", u"\xdd1e\xd834"}}, false},
    {"control character in the namespace", u"M", u"urn:\u0001", {{u"a", u"1"}}, false},
    {"method starting with a digit", u"1Get", u"urn:x", {}, false},
    {"empty method", u"", u"urn:x", {}, false},
    {"method with a space", u"Get Xml", u"urn:x", {{u"v", u"1"}}, false},
    {"method starting with -", u"-M", u"urn:x", {}, false},
    {"parameter starting with .", u"M", u"urn:x", {{u".a", u"1"}}, false},
    {"empty parameter name", u"M", u"urn:x", {{u"", u"1"}}, false},
    {"parameter with markup", u"M", u"urn:x", {{u"a", u"1"}, {u"a<b", u"2"}}, false},
};

TEST(RequestTextTest, TextWriterWritesTheSerializersBytes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Runs for rows the text writer refuses as well; there the DOM may throw, and Capture
        // keeps that from ending the loop.
        const Outcome reference =
            Capture([&] { return DomBody(c.method, c.methodNamespace, c.params); });
        std::string text;
        const bool written = AppendEnvelopeText(c.method, c.methodNamespace, c.params, text);
        // Compared in both directions: taking a row meant for the DOM is as much a failure as
        // refusing one meant for text.
        EXPECT_EQ(c.asText, written);
        if (written) {
            // An assertion that ends the test, since after a DOM exception the reference body is
            // empty and comparing bytes would say nothing.
            ASSERT_FALSE(reference.exceptionCode) << "the DOM refuses what the text writer took";
            EXPECT_EQ(Printable(reference.body), Printable(text));
        }
    }
}

// Looks at values only. A name with a NUL therefore passes and goes on to the writers, and an
// empty map gives true.
bool ValuesAreXmlText(const ParamMap& params) {
    for (const auto& [name, value] : params) {
        if (!IsXmlText(value)) {
            return false;
        }
    }
    return true;
}

// The whole request path: the text writer where it can, the DOM with its exception or partial
// bytes where it cannot; Content-Length counts what is sent. A value XML cannot carry is
// refused before either writes.
TEST(RequestTextTest, BuildRequestSendsTheSerializersBytes) {
    // One object serves all rows, so a request is also built after an earlier one was refused. The
    // namespace is set anew for each row because it would otherwise carry over.
    SoapProtocol11 protocol;
    protocol.SetServer(u"127.0.0.1", u"/p", 8080);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        protocol.SetNamespace(c.methodNamespace);
        if (!ValuesAreXmlText(c.params)) {
            // Zeroed, so a null base afterwards shows that the refused request left the body
            // buffer, number 6, unset.
            RequestBuffers buffers{};
            EXPECT_THROW(protocol.BuildRequest(c.method, c.params, buffers), UnwritableParameter);
            EXPECT_EQ(nullptr, buffers[6].iov_base);
            continue;
        }
        const Outcome reference = Capture(
            [&] { return DomBody(c.method, NamespaceOnTheWire(c.methodNamespace), c.params); });
        RequestBuffers buffers{};
        // The body is copied out at once, because the buffers hold only pointers and lengths. If
        // BuildRequest throws, the copy is not reached and the captured body stays empty, like
        // that of a reference that threw.
        const Outcome built = Capture([&] {
            protocol.BuildRequest(c.method, c.params, buffers);
            return std::string(static_cast<const char*>(buffers[6].iov_base), buffers[6].iov_len);
        });
        EXPECT_EQ(reference.exceptionCode, built.exceptionCode);
        EXPECT_EQ(Printable(reference.body), Printable(built.body));
        if (built.exceptionCode) {
            EXPECT_EQ(nullptr, buffers[6].iov_base);
        } else {
            // Buffer 3 must be the whole header line, CR LF included. The size is in UTF-8 bytes,
            // not characters: one U+5F35 adds 3.
            EXPECT_EQ(
                "Content-Length: " + std::to_string(built.body.size()) + "\r\n",
                std::string(static_cast<const char*>(buffers[3].iov_base), buffers[3].iov_len));
        }
    }
}

// The exact bytes of one request, so that the reference itself cannot drift unnoticed.
TEST(RequestTextTest, RecordRequestBytes) {
    std::string text;
    // The values cover what is easily lost: a bare CR must go out as a character reference, since
    // an XML parser would turn it into LF, and an empty value is written as a start and an end
    // tag, not as a self-closing one.
    ASSERT_TRUE(AppendEnvelopeText(u"GetXml", u"urn:wsORDO",
                                   {{u"bstrResidenceNo", u"Z<1>&\r"}, {u"lngType", u""}}, text));
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>"
        "<GetXml xmlns=\"urn:wsORDO\"><bstrResidenceNo>Z&lt;1&gt;&amp;&#xD;</bstrResidenceNo>"
        "<lngType></lngType></GetXml></soap:Body></soap:Envelope>",
        text);
}

}  // namespace
}  // namespace emrclient
