// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "platform/code_page.h"
#include "scoped_thread_locale.h"
#include "soap/soap_protocol11.h"
#include "soap/unwritable_parameter.h"
#include "text/xml_buffer_document.h"

namespace emrclient {
namespace {

using namespace xercesc;
using testing::kUtf8Locale;
using testing::ScopedThreadLocale;

// Checks the HTTP request that SoapProtocol11 writes for one method call. A test sets server and
// namespace, lets BuildRequest fill eight iovec entries, and usually copies these into strings
// before the object is used again. Entries 0 to 5 are the header lines and are compared byte for
// byte; entry 6 is the envelope, which is parsed back into a DOM and walked by element; entry 7 is
// a closing CRLF. Further tests cover what happens to the buffers when a name or value is refused,
// and whether objects disturb one another.
constexpr char16_t kBasePath[] = u"/wsORDO/wsORDO.dll?Handler=BaseEMRService";

// The eight entries as bytes, copied while they are valid.
using Request = std::array<std::string, kRequestBufferCount>;

// Takes each entry by its iov_len and not up to a terminating zero, so a wrong length shows up as
// a wrong string.
Request Copy(const RequestBuffers& buffers) {
    Request request;
    for (int i = 0; i < kRequestBufferCount; ++i) {
        request[i].assign(static_cast<const char*>(buffers[i].iov_base), buffers[i].iov_len);
    }
    return request;
}

// The buffers start out zeroed, and an exception from BuildRequest passes straight to the caller.
// As the result owns its bytes, the requests of two calls on one object can be compared.
Request Build(SoapProtocol11& protocol, const WideString& method, const ParamMap& params) {
    RequestBuffers buffers{};
    protocol.BuildRequest(method, params, buffers);
    return Copy(buffers);
}

// A protocol object as the client sets it up.
class RequestWriterTest : public ::testing::Test {
  protected:
    // The header expectations below depend on these values: a port that must be printed, and a
    // namespace without a closing slash. GoogleTest constructs a new fixture for each test, so a
    // test may change them freely.
    RequestWriterTest() {
        protocol_.SetServer(u"10.1.2.3", kBasePath, 8080);
        protocol_.SetNamespace(u"urn:wsORDO");
    }

    // Hides the free function of the same name inside the fixture's tests, hence the qualified
    // call here and wherever a test builds with another object.
    Request Build(const WideString& method, const ParamMap& params) {
        return emrclient::Build(protocol_, method, params);
    }

    SoapProtocol11 protocol_;
};

// The envelope parsed back, with helpers to walk it by element.
class Envelope {
  public:
    explicit Envelope(const std::string& bytes)
        : bytes_(bytes),
          holder_(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()),
                  XmlBufferDocument::Encoding::Detect) {}

    // Null when the bytes gave no document.
    DOMElement* Root() {
        DOMDocument* document = holder_.GetDocument();
        return document != nullptr ? document->getDocumentElement() : nullptr;
    }

    // The method element: the envelope's only child, the Body, holds it as its only child.
    DOMElement* Method() {
        std::vector<DOMElement*> body = Children(Root());
        // Expectations and not assertions, since the fatal ASSERT macros need a function returning
        // void. A wrong count is recorded and the walk goes on, so callers still have to test the
        // result for null.
        EXPECT_EQ(1u, body.size());
        // With no Body the empty list is reused, so body[0] is not read and the result becomes
        // null.
        std::vector<DOMElement*> method = body.empty() ? body : Children(body[0]);
        EXPECT_EQ(1u, method.size());
        return method.empty() ? nullptr : method[0];
    }

    // Gives the direct child elements in document order and passes over text, comments and other
    // nodes. The parent is dereferenced at once and must not be null.
    static std::vector<DOMElement*> Children(DOMNode* parent) {
        std::vector<DOMElement*> elements;
        for (DOMNode* node = parent->getFirstChild(); node != nullptr;
             node = node->getNextSibling()) {
            if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
                elements.push_back(static_cast<DOMElement*>(node));
            }
        }
        return elements;
    }

  private:
    // Must stay declared before holder_: members are initialised in declaration order, and the
    // holder is constructed from a pointer into this string. It is also destroyed after the
    // holder.
    std::string bytes_;
    XmlBufferDocument holder_;
};

// The tag name includes the prefix, as in soap:Body. Returning a string makes the expectations
// compare text and not pointers.
WideString Name(const DOMElement* element) {
    return element->getTagName();
}

// Joins the request line through the blank line that ends the headers, leaving out the envelope
// and the CRLF after it.
std::string HeaderBlock(const Request& request) {
    std::string block;
    for (int i = 0; i <= 5; ++i) {
        block += request[i];
    }
    return block;
}

TEST_F(RequestWriterTest, HeaderBlockIsExact) {
    Request request = Build(u"GetXml", {{u"bstrResidenceNo", u"123"}});
    EXPECT_EQ(
        "POST /wsORDO/wsORDO.dll?Handler=BaseEMRService HTTP/1.1\r\n"
        "Host: 10.1.2.3:8080\r\n"
        "Content-Type: text/xml; charset=utf-8\r\n"
        "Content-Length: " +
            std::to_string(request[6].size()) +
            "\r\n"
            "SOAPAction: \"urn:wsORDO/GetXml\"\r\n"
            "\r\n",
        HeaderBlock(request));
    // The joined block cannot show where one entry ends and the next begins, so some entries are
    // also checked alone.
    EXPECT_EQ("POST /wsORDO/wsORDO.dll?Handler=BaseEMRService HTTP/1.1\r\n", request[0]);
    EXPECT_EQ("Content-Type: text/xml; charset=utf-8\r\n", request[2]);
    // 37 characters and the CRLF; a terminating zero counted by mistake would make 40.
    EXPECT_EQ(39u, request[2].size());
    EXPECT_EQ("\r\n", request[5]);
    // This CRLF follows the envelope and is not part of Content-Length, which is the size of entry
    // 6 alone.
    EXPECT_EQ("\r\n", request[7]);
    // A search limited to position 0 is a prefix test: an XML declaration is only allowed at the
    // very start of a document.
    EXPECT_EQ(0u, request[6].rfind("<?xml", 0));
}

TEST_F(RequestWriterTest, EnvelopeHasTheServiceTree) {
    Request request =
        Build(u"GetEntireRecord", {{u"bstrResidenceNo", u"ZY0001"}, {u"lngType", u"6"}});
    Envelope envelope(request[6]);
    DOMElement* root = envelope.Root();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(u"soap:Envelope", Name(root));
    EXPECT_EQ(WideString(u"http://www.w3.org/2001/XMLSchema-instance"),
              root->getAttribute(u"xmlns:xsi"));
    EXPECT_EQ(WideString(u"http://www.w3.org/2001/XMLSchema"), root->getAttribute(u"xmlns:xsd"));
    EXPECT_EQ(WideString(u"http://schemas.xmlsoap.org/soap/envelope/"),
              root->getAttribute(u"xmlns:soap"));
    // Namespace declarations are attributes in the DOM, so the exact count rules out any beyond
    // the three checked above.
    EXPECT_EQ(3u, root->getAttributes()->getLength());

    std::vector<DOMElement*> body = Envelope::Children(root);
    ASSERT_EQ(1u, body.size());
    EXPECT_EQ(u"soap:Body", Name(body[0]));
    EXPECT_EQ(0u, body[0]->getAttributes()->getLength());

    DOMElement* method = envelope.Method();
    ASSERT_NE(nullptr, method);
    EXPECT_EQ(u"GetEntireRecord", Name(method));
    EXPECT_EQ(WideString(u"urn:wsORDO"), method->getAttribute(u"xmlns"));
    EXPECT_EQ(1u, method->getAttributes()->getLength());

    std::vector<DOMElement*> params = Envelope::Children(method);
    ASSERT_EQ(2u, params.size());
    EXPECT_EQ(u"bstrResidenceNo", Name(params[0]));
    EXPECT_EQ(WideString(u"ZY0001"), params[0]->getTextContent());
    EXPECT_EQ(u"lngType", Name(params[1]));
    EXPECT_EQ(WideString(u"6"), params[1]->getTextContent());
    // Unprefixed parameters fall under the method element's default namespace.
    EXPECT_EQ(WideString(u"urn:wsORDO"), params[1]->getNamespaceURI());
    EXPECT_EQ(0u, params[1]->getAttributes()->getLength());
}

// The order is by code unit value and not by the order given or by dictionary: Z is 0x5A, a 0x61,
// b 0x62, l 0x6C and é 0xE9, so the upper-case name comes first and the accented one last.
TEST_F(RequestWriterTest, ParametersGoInUtf16CodeUnitOrder) {
    Request request = Build(u"M", {{u"lngType", u"1"},
                                   {u"bstrResidenceNo", u"2"},
                                   {u"alpha", u"3"},
                                   {u"Zeta", u"4"},
                                   {u"\u00e9t\u00e9", u"5"}});
    Envelope envelope(request[6]);
    DOMElement* method = envelope.Method();
    ASSERT_NE(nullptr, method);
    std::vector<WideString> names;
    for (DOMElement* param : Envelope::Children(method)) {
        names.push_back(Name(param));
    }
    EXPECT_EQ((std::vector<WideString>{u"Zeta", u"alpha", u"bstrResidenceNo", u"lngType",
                                       u"\u00e9t\u00e9"}),
              names);
}

TEST_F(RequestWriterTest, EmptyParamMapGivesMethodWithoutChildren) {
    Request request = Build(u"Ping", {});
    Envelope envelope(request[6]);
    DOMElement* method = envelope.Method();
    ASSERT_NE(nullptr, method);
    EXPECT_EQ(u"Ping", Name(method));
    // Looks at the first node of any kind, so stray white space inside the element would fail as
    // well.
    EXPECT_EQ(nullptr, method->getFirstChild());
}

// Each value must reach the server as exactly that text, held as one text node.
TEST_F(RequestWriterTest, ValuesArriveAsTheirText) {
    // Some of these only survive with the right escaping. A parser turns a literal CR LF into a
    // single LF, so the carriage return has to be written as a character reference, and text that
    // already looks escaped needs its ampersands escaped again.
    const WideString values[] = {
        u"a&b",       u"<root><a x=\"1\">t</a></root>",
        u"]]>",       u"'\"",
        u"张三 病历", u"\U0001D11E",
        u"  two  ",   u"cr\r\nlf\ttab",
        u"&amp;&lt;", u"",
    };
    for (const WideString& value : values) {
        // Cuts each code unit down to one char, which is good enough for a trace label but garbles
        // the non-ASCII values.
        SCOPED_TRACE(std::string(value.begin(), value.end()));
        Request request = Build(u"M", {{u"v", value}});
        EXPECT_EQ("Content-Length: " + std::to_string(request[6].size()) + "\r\n", request[3]);
        Envelope envelope(request[6]);
        DOMElement* method = envelope.Method();
        ASSERT_NE(nullptr, method);
        std::vector<DOMElement*> params = Envelope::Children(method);
        ASSERT_EQ(1u, params.size());
        // Markup in a value has to come back as text; if it were written raw, root would appear
        // here as a child element.
        EXPECT_TRUE(Envelope::Children(params[0]).empty());
        EXPECT_EQ(value, WideString(params[0]->getTextContent()));
    }
}

// Both values are two code units long, so a Content-Length counted in characters would be equal
// for the two requests and 4 too small for the second.
TEST_F(RequestWriterTest, NonAsciiIsUtf8AndCountedInBytes) {
    Request small = Build(u"M", {{u"v", u"ab"}});
    Request wide = Build(u"M", {{u"v", u"张三"}});
    EXPECT_NE(std::string::npos, wide[6].find("<v>\xE5\xBC\xA0\xE4\xB8\x89</v>"));
    // Two characters of three bytes each in place of two of one byte.
    EXPECT_EQ(small[6].size() + 4, wide[6].size());
    EXPECT_EQ("Content-Length: " + std::to_string(wide[6].size()) + "\r\n", wide[3]);
}

// A slash is added only if the namespace does not end in one. Slashes already there are kept, so
// urn:a// stays as it is, and an empty namespace gives /GetXml.
TEST_F(RequestWriterTest, SoapActionJoinsNamespaceAndMethodWithOneSlash) {
    struct Case {
        const char16_t* serviceNamespace;
        const char* line;
    };
    const Case cases[] = {
        {u"urn:wsORDO", "SOAPAction: \"urn:wsORDO/GetXml\"\r\n"},
        {u"http://tempuri.org/", "SOAPAction: \"http://tempuri.org/GetXml\"\r\n"},
        {u"urn:a//", "SOAPAction: \"urn:a//GetXml\"\r\n"},
        {u"", "SOAPAction: \"/GetXml\"\r\n"},
    };
    for (const Case& c : cases) {
        protocol_.SetNamespace(c.serviceNamespace);
        Request request = Build(u"GetXml", {});
        EXPECT_EQ(c.line, request[4]);
        Envelope envelope(request[6]);
        DOMElement* method = envelope.Method();
        ASSERT_NE(nullptr, method);
        // getAttribute returns an empty string for a missing attribute too, so only this check
        // proves that the empty namespace is still declared.
        EXPECT_TRUE(method->hasAttribute(u"xmlns"));
        EXPECT_EQ(WideString(c.serviceNamespace), method->getAttribute(u"xmlns"));
    }
}

// The port is printed as an unsigned 32-bit number without a range check: -1 becomes 4294967295,
// which is 2^32 - 1, and INT32_MIN becomes 2^31. The HTTP default of 80 is not left out.
TEST_F(RequestWriterTest, HostLineAlwaysCarriesThePortUnsigned) {
    struct Case {
        std::int32_t port;
        const char* line;
    };
    const Case cases[] = {
        {80, "Host: 10.1.2.3:80\r\n"},
        {0, "Host: 10.1.2.3:0\r\n"},
        {65535, "Host: 10.1.2.3:65535\r\n"},
        {-1, "Host: 10.1.2.3:4294967295\r\n"},
        {INT32_MIN, "Host: 10.1.2.3:2147483648\r\n"},
    };
    for (const Case& c : cases) {
        protocol_.SetServer(u"10.1.2.3", kBasePath, c.port);
        EXPECT_EQ(c.line, Build(u"GetXml", {})[1]);
    }
}

TEST_F(RequestWriterTest, StandbySwitchChangesOnlyTheHostLine) {
    const ParamMap params = {{u"bstrResidenceNo", u"ZY0001"}, {u"lngType", u"6"}};
    Request first = Build(u"GetXml", params);
    protocol_.SetServer(u"127.0.0.2", kBasePath, 8080);
    Request second = Build(u"GetXml", params);
    EXPECT_EQ("Host: 127.0.0.2:8080\r\n", second[1]);
    for (int i = 0; i < kRequestBufferCount; ++i) {
        if (i != 1) {
            EXPECT_EQ(first[i], second[i]) << "entry " << i;
        }
    }
}

TEST_F(RequestWriterTest, RebuildClearsTheEarlierBody) {
    // A long first body with two parameters, so that anything left over would show in the length,
    // the text or the number of children of the short second one.
    Build(u"GetXml", {{u"a", std::u16string(5000, u'x')}, {u"b", u"2"}});
    Request request = Build(u"GetXml", {{u"c", u"3"}});
    EXPECT_EQ("Content-Length: " + std::to_string(request[6].size()) + "\r\n", request[3]);
    EXPECT_EQ(std::string::npos, request[6].find("xxx"));
    Envelope envelope(request[6]);
    DOMElement* method = envelope.Method();
    ASSERT_NE(nullptr, method);
    ASSERT_EQ(1u, Envelope::Children(method).size());
    EXPECT_EQ(u"c", Name(Envelope::Children(method)[0]));
}

// The entries are not copied out before the second object builds, and are then read again through
// the same pointers. Request storage shared between objects, even on one thread, would break this.
TEST_F(RequestWriterTest, EntriesOfOneObjectSurviveAnotherObjectsRequest) {
    RequestBuffers buffers{};
    protocol_.BuildRequest(u"GetXml", {{u"v", u"first"}}, buffers);
    const Request before = Copy(buffers);

    SoapProtocol11 other;
    other.SetServer(u"127.0.0.9", u"/other", 9);
    emrclient::Build(other, u"Other", {{u"w", std::u16string(4000, u'y')}});

    EXPECT_EQ(before, Copy(buffers));
}

TEST(RequestWriterThreadsTest, ObjectsOnSeveralThreadsBuildAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    // One slot for each thread, so the counts need no lock; they are read only after every thread
    // has been joined.
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. Host, port,
        // and the length and letter of the value all depend on it, so bytes from another thread's
        // request would not match.
        threads.emplace_back([t, &mismatches] {
            SoapProtocol11 protocol;
            protocol.SetServer(u"127.0.0." + WideString(1, static_cast<char16_t>(u'1' + t)), u"/p",
                               80 + t);
            const ParamMap params = {
                {u"v", WideString(100 * (t + 1), static_cast<char16_t>(u'a' + t))}};
            const Request expected = Build(protocol, u"M", params);
            for (int round = 0; round < kRounds; ++round) {
                if (Build(protocol, u"M", params) != expected) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::vector<int>(kThreads, 0), mismatches);
}

TEST_F(RequestWriterTest, InvalidElementNameLetsTheDomExceptionPass) {
    struct Case {
        const char* what;
        WideString method;
        ParamMap params;
    };
    // The fourth case has a valid parameter that sorts before the bad name, so the failure comes
    // after part of the envelope could have been built.
    const Case cases[] = {
        {"method starting with a digit", u"1Get", {}},
        {"empty method", u"", {}},
        {"method with a space", u"Get Xml", {{u"v", u"1"}}},
        {"parameter with a space", u"GetXml", {{u"a", u"1"}, {u"bad name", u"2"}}},
        {"empty parameter name", u"GetXml", {{u"", u"1"}}},
        {"parameter with markup", u"GetXml", {{u"a<b", u"1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestBuffers buffers{};
        // Caught by hand and not with EXPECT_THROW, because the exception's code is checked too.
        try {
            protocol_.BuildRequest(c.method, c.params, buffers);
            ADD_FAILURE() << "no exception";
        } catch (const DOMException& e) {
            EXPECT_EQ(DOMException::INVALID_CHARACTER_ERR, e.code);
        }
        // The array was zeroed before the call, so null entries show that a failed build leaves
        // the caller's buffers untouched.
        for (const iovec& entry : buffers) {
            EXPECT_EQ(nullptr, entry.iov_base);
            EXPECT_EQ(0u, entry.iov_len);
        }
    }
    // The object stays usable.
    Request request = Build(u"GetXml", {{u"v", u"1"}});
    EXPECT_EQ("SOAPAction: \"urn:wsORDO/GetXml\"\r\n", request[4]);
    EXPECT_NE(nullptr, Envelope(request[6]).Method());
}

// XML 1.0 cannot carry these: no envelope could hold the value, so none is written and the
// buffers stay as they were, where a writer that stopped part way would have sent a cut
// envelope. Tab, line feed and carriage return, the C1 controls and U+FFFD are characters.
TEST_F(RequestWriterTest, AValueXmlCannotCarryIsNotWritten) {
    // The two noncharacters, then surrogates without a partner: a high one at the end, a high one
    // before an ordinary letter, a low one alone, and a pair in the wrong order.
    std::vector<WideString> refused = {u"\ufffe",  u"a\uffff", u"a\xd800",
                                       u"\xd834x", u"\xdc00",  u"\xdd1e\xd834"};
    for (char16_t c = 0; c < 0x20; ++c) {
        if (c != u'\t' && c != u'\n' && c != u'\r') {
            // The character is appended as a single code unit, so that zero stays in the middle of
            // the value and does not end it as it would in a literal. The loop adds 29 values, 32
            // less the three allowed.
            refused.push_back(WideString(u"P") + c + u"D");
        }
    }
    for (const WideString& value : refused) {
        RequestBuffers buffers{};
        // The valid parameter a sorts before v, so the refusal must also hold once an earlier
        // parameter has been accepted. On failure the second code unit is printed, or the only
        // one, which for the control characters is the one under test.
        EXPECT_THROW(protocol_.BuildRequest(u"GetXml", {{u"a", u"1"}, {u"v", value}}, buffers),
                     UnwritableParameter)
            << static_cast<unsigned>(value[value.size() > 1 ? 1 : 0]);
        for (const iovec& buffer : buffers) {
            EXPECT_EQ(nullptr, buffer.iov_base);
        }
    }
    // The last value puts U+FFFD, just below the refused U+FFFE, next to a proper surrogate pair,
    // whose halves would be refused alone.
    for (const WideString value : {u"\t\n\r", u"\u0085\u009f\u007f", u"\ufffd\U0001F600"}) {
        RequestBuffers buffers{};
        EXPECT_NO_THROW(protocol_.BuildRequest(u"GetXml", {{u"v", value}}, buffers));
        EXPECT_NE(nullptr, Envelope(Copy(buffers)[6]).Method());
    }
}

TEST_F(RequestWriterTest, HeaderTextInThreadCodePageBodyInUtf8) {
    // The expected SOAPAction bytes below are those of code page 936, two for each character, and
    // hold for no other narrow encoding. The body has three bytes for each in UTF-8.
    if (platform::SystemAnsiCodePage().converterName != "windows-936") {
        GTEST_SKIP() << "needs the default system code page 936";
    }
    protocol_.SetNamespace(u"urn:病历/");
    Request request = Build(u"获取", {});
    EXPECT_EQ("SOAPAction: \"urn:\xB2\xA1\xC0\xFA/\xBB\xF1\xC8\xA1\"\r\n", request[4]);
    EXPECT_NE(std::string::npos,
              request[6].find("<\xE8\x8E\xB7\xE5\x8F\x96 xmlns=\"urn:\xE7\x97\x85"
                              "\xE5\x8E\x86/\""));
    Envelope envelope(request[6]);
    DOMElement* method = envelope.Method();
    ASSERT_NE(nullptr, method);
    EXPECT_EQ(u"获取", Name(method));
    EXPECT_EQ(WideString(u"urn:病历/"), method->getAttribute(u"xmlns"));
}

// Two CJK characters have no UTF-8 form within the conversion's budget: the SOAPAction then
// names no method, while the body still carries the element.
TEST_F(RequestWriterTest, MethodWithoutNarrowFormLeavesSoapActionWithoutMethod) {
    ScopedThreadLocale utf8(kUtf8Locale);
    // Without this locale the method name would be converted by another encoding, and the
    // expectation below would not apply.
    ASSERT_TRUE(utf8.active());
    Request request = Build(u"病历", {});
    EXPECT_EQ("SOAPAction: \"urn:wsORDO/\"\r\n", request[4]);
    Envelope envelope(request[6]);
    DOMElement* method = envelope.Method();
    ASSERT_NE(nullptr, method);
    EXPECT_EQ(u"病历", Name(method));

    // One of the same characters, three bytes in UTF-8, does fit, so the length and not the
    // character decides whether the name is dropped.
    EXPECT_EQ("SOAPAction: \"urn:wsORDO/\xE7\x97\x85\"\r\n", Build(u"病", {})[4]);
}

}  // namespace
}  // namespace emrclient
