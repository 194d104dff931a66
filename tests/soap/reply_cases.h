// SPDX-License-Identifier: Apache-2.0
// Replies and what the reader makes of each: the table the reader's own tests, its
// differential test against the DOM reference and the reuse test of a pooled reader share.
#pragma once

#include <string>
#include <vector>

#include "platform/wide_string.h"

namespace emrclient::testing {

// Status line, one header and the XML declaration, with no Content-Length to keep in step with
// what is appended. The declaration says utf-8, so the Chinese text in the narrow literals below
// has to be compiled to UTF-8 bytes. These strings must stay above the two tables: inline
// variables of this header are initialized in the order of their definitions, and the tables
// concatenate them while being built.
inline const std::string kHead =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/xml; charset=utf-8\r\n"
    "\r\n"
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Declares the soap prefix itself, so the case with an unbound prefix writes its own root tag
// instead. The element is left open; cases that cut the envelope short simply stop before adding
// kClose.
inline const std::string kOpen =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
// Fits a lower-case root tag only. XML names are case-sensitive, so an envelope begun with
// kUpperOpen needs an end tag of its own.
inline const std::string kClose = "</soap:Envelope>";

// A whole reply whose envelope holds the given header and body content.
inline std::string Reply(const std::string& inside) {
    // The content goes in unescaped and unchecked, which lets a case pass broken markup such as a
    // mismatched end tag. An empty string gives an envelope with no Body at all.
    return kHead + kOpen + inside + kClose;
}

// What is passed becomes the direct content of the Body, so white space, a comment or a second
// element given here stands beside the response element and makes the reply a failure.
inline std::string Body(const std::string& content) {
    return "<soap:Body>" + content + "</soap:Body>";
}

// The argument may hold elements as well as plain text: the reader is expected to look at the
// joined text, so "error:00000:" in one child and "no" in the next report "no".
inline std::string Header(const std::string& text) {
    return "<soap:Header>" + text + "</soap:Header>";
}

// The content becomes the child nodes of the response element, and those are what the success
// cases expect as values: elements a, b and c holding 1, 2 and nothing give "1", "2" and "".
inline std::string Response(const std::string& content) {
    return Body("<GetXmlResponse xmlns=\"urn:wsORDO\">" + content + "</GetXmlResponse>");
}

// The expected message is the text of the three children joined with nothing between them:
// "soap:Server", "boom" and "no record" give "soap:Serverboomno record". White space added between
// the elements here would become part of the fault's text.
inline const std::string kStandardFault =
    "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>boom</faultstring>"
    "<detail>no record</detail></soap:Fault>";

// Same namespace as kOpen under an upper-case prefix. The tables tell the two apart by prefix: a
// fault in this envelope is reported, but its Body does not count as the lower-case one.
inline const std::string kUpperOpen =
    "<SOAP:Envelope xmlns:SOAP=\"http://schemas.xmlsoap.org/soap/envelope/\">";

// A reply that must end in an error, with the exact text of that error.
struct FailureCase {
    const char* what;
    // The raw bytes as received, HTTP header block included. A string rather than a pointer,
    // because most rows are put together at start-up from the pieces above.
    std::string reply;
    WideString message;
};

// In the order of the checks: a case that meets two conditions reports the earlier one.
inline const FailureCase kFailures[] = {
    {"empty reply", "", u"WebService调用错误: GetXml"},
    {"HTTP error page",
     "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n<html>down</html>",
     u"WebService调用错误: GetXml"},
    {"cut off before the envelope",
     "HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n<?xml version=\"1.0\"?><soap:Env",
     u"WebService调用错误: GetXml"},
    {"other prefix",
     kHead + "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
         "<env:Body><r/></env:Body></env:Envelope>",
     u"WebService调用错误: GetXml"},
    {"no prefix", kHead + "<Envelope><Body><r/></Body></Envelope>", u"WebService调用错误: GetXml"},
    {"prefix in mixed case", kHead + "<Soap:Envelope xmlns:Soap=\"u\"><Soap:Body/></Soap:Envelope>",
     u"WebService调用错误: GetXml"},

    // An envelope that is not well-formed gives no reply, whatever the tree built before the
    // error holds.
    {"truncated envelope", kHead + kOpen + "<soap:Bo", u"解析SOAP XML错误."},
    {"envelope cut after a whole Body", kHead + kOpen + Response("<r>1</r>"), u"解析SOAP XML错误."},
    {"envelope cut inside a value", kHead + kOpen + Response("<r>12"), u"解析SOAP XML错误."},
    {"fault in a cut envelope", kHead + kOpen + Body(kStandardFault), u"解析SOAP XML错误."},
    {"error header in a cut envelope", kHead + kOpen + Header("error:00000:x") + "<soap:Bo",
     u"解析SOAP XML错误."},
    {"unbound prefix", kHead + "<soap:Envelope><soap:Body><r/></soap:Body>" + kClose,
     u"解析SOAP XML错误."},
    {"mismatched end tag", Reply(Response("<r>1</q>")), u"解析SOAP XML错误."},
    {"undeclared entity", Reply(Response("<r>&nbsp;</r>")), u"解析SOAP XML错误."},
    {"text after the envelope", Reply(Response("<r>1</r>")) + "junk", u"解析SOAP XML错误."},

    {"standard fault", Reply(Body(kStandardFault)),
     u"WebService函数调用返回错误: soap:Serverboomno record"},
    {"upper-case fault wins over an earlier lower-case one",
     Reply(Body("<soap:Fault>lower</soap:Fault><SOAP:Fault xmlns:SOAP=\"u\">upper</SOAP:Fault>")),
     u"WebService函数调用返回错误: upper"},
    {"first of several faults",
     Reply(Body("<soap:Fault>one</soap:Fault><soap:Fault>two</soap:Fault>")),
     u"WebService函数调用返回错误: one"},
    {"fault below the Body",
     Reply(Response("<GetXmlResult><soap:Fault>deep</soap:Fault></GetXmlResult>")),
     u"WebService函数调用返回错误: deep"},
    {"fault in the header", Reply(Header("<soap:Fault>hdr</soap:Fault>") + Response("<r>1</r>")),
     u"WebService函数调用返回错误: hdr"},
    {"fault before an error header", Reply(Header("error:00000:header") + Body(kStandardFault)),
     u"WebService函数调用返回错误: soap:Serverboomno record"},
    {"fault of an upper-case envelope",
     kHead + kUpperOpen + "<SOAP:Body><SOAP:Fault>up</SOAP:Fault></SOAP:Body></SOAP:Envelope>",
     u"WebService函数调用返回错误: up"},
    {"fault inside an HTTP 500 reply",
     "HTTP/1.1 500 Internal Server Error\r\n\r\n" + kOpen + Body(kStandardFault) + kClose,
     u"WebService函数调用返回错误: soap:Serverboomno record"},

    {"error header", Reply(Header("error:00000:病历不存在") + Response("<r>1</r>")), u"病历不存在"},
    {"error header one character past the prefix", Reply(Header("error:00000:X") + Response("")),
     u"X"},
    {"error header of elements' text",
     Reply(Header("<a>error:00000:</a><b>no</b>") + Response("<r>1</r>")), u"no"},
    {"error header before a missing Body", Reply(Header("error:00000:first")), u"first"},

    {"no Body", Reply(""), u"WebService解析返回值错误."},
    {"two Bodies", Reply(Body("<r/>") + Body("<r/>")), u"WebService解析返回值错误."},
    {"upper-case envelope has no lower-case Body",
     kHead + kUpperOpen + "<SOAP:Body><R>1</R></SOAP:Body></SOAP:Envelope>",
     u"WebService解析返回值错误."},

    {"empty Body", Reply("<soap:Body/>"), u"获取函数返回值错误."},
    {"whitespace beside the response", Reply(Body("\r\n  <r>1</r>")), u"获取函数返回值错误."},
    {"comment beside the response", Reply(Body("<r>1</r><!-- served -->")), u"获取函数返回值错误."},
    {"two response elements", Reply(Body("<r>1</r><r>2</r>")), u"获取函数返回值错误."},
};

// A reply that must be read without an error, with the complete list of results.
struct SuccessCase {
    const char* what;
    std::string reply;
    // One entry per child node of the response element, in document order; white space, comments
    // and processing instructions count too. An empty element gives an empty string, whereas a
    // response without children gives an empty list, so the two must not be swapped in a row.
    std::vector<WideString> values;
};

// Many rows are near misses of kFailures. The header prefix "error:00000:" is 12 characters: with
// nothing behind it the reply succeeds, with one X behind it the failure table expects "X". Two
// rows show that bytes before the envelope are ignored: one declares ISO-8859-1 over UTF-8 text,
// and one has a second HTTP header block, since Reply brings its own.
inline const SuccessCase kSuccesses[] = {
    {"escaped document",
     Reply(Response("<GetXmlResult>&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;&lt;root&gt;"
                    "&lt;a x=\"1\"&gt;张&amp;三&lt;/a&gt;&lt;/root&gt;</GetXmlResult>")),
     {u"<?xml version=\"1.0\" encoding=\"utf-16\"?><root><a x=\"1\">张&三</a></root>"}},
    {"values in document order", Reply(Response("<a>1</a><b>2</b><c/>")), {u"1", u"2", u""}},
    {"text of an element joined",
     Reply(Response("<a>1<b>2</b><!--c-->3<![CDATA[<4>]]></a>")),
     {u"123<4>"}},
    {"text node as the only value", Reply(Response("plain")), {u"plain"}},
    {"every kind of child node is a value",
     Reply(Response("t<!--c--><?pi data?><![CDATA[<x>]]><e>v</e>")),
     {u"t", u"c", u"data", u"<x>", u"v"}},
    {"whitespace between values", Reply(Response("\n<a>1</a>\n")), {u"\n", u"1", u"\n"}},
    {"response without children", Reply(Response("")), {}},
    {"response name and namespace not compared",
     Reply(Body("<Anything xmlns=\"urn:other\"><v>1</v></Anything>")),
     {u"1"}},

    {"header of exactly the prefix", Reply(Header("error:00000:") + Response("<r>1</r>")), {u"1"}},
    {"header with other digits", Reply(Header("error:00001:abc") + Response("<r>1</r>")), {u"1"}},
    {"header prefix in other case",
     Reply(Header("Error:00000:abc") + Response("<r>1</r>")),
     {u"1"}},
    {"header prefix not at the start",
     Reply(Header(" error:00000:abc") + Response("<r>1</r>")),
     {u"1"}},
    {"two headers skip the header check",
     Reply(Header("error:00000:a") + Header("error:00000:b") + Response("<r>1</r>")),
     {u"1"}},

    {"trailing CR LF", Reply(Response("<r>1</r>")) + "\r\n", {u"1"}},
    {"comment after the envelope", Reply(Response("<r>1</r>")) + "<!-- end -->\r\n", {u"1"}},
    {"lower-case envelope wins over an earlier upper-case one",
     "HTTP/1.1 200 OK\r\nX-Note: <SOAP:Envelope\r\n\r\n" + kOpen + Response("<r>1</r>") + kClose,
     {u"1"}},
    {"declaration before the envelope is cut off",
     "HTTP/1.1 200 OK\r\n\r\n<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + kOpen +
         Response("<r>张三</r>") + kClose,
     {u"张三"}},
    {"HTTP error status with a normal envelope",
     "HTTP/1.1 500 Internal Server Error\r\n\r\n" + Reply(Response("<r>1</r>")),
     {u"1"}},
    {"character references",
     Reply(Response("<r>&#x5F20;&#19977;&#x1D11E;</r>")),
     {u"张三\U0001D11E"}},
};

// Elements nested depth deep around text, every hundredth of them with an "x" of its own.
inline std::string Nested(int depth, const char* text) {
    // Built with loops, so a large depth costs no stack here. A depth of 0 returns the text alone,
    // and the text is inserted without escaping.
    std::string nested;
    for (int i = 0; i < depth; ++i) {
        nested += "<a>";
    }
    nested += text;
    for (int i = 0; i < depth; ++i) {
        // End tags are written from the innermost element outwards, so i counts from the inside. A
        // depth of 250 puts an x before the end tags at i = 0, 100 and 200; the text of the
        // outermost element is then the given text followed by "xxx".
        nested += i % 100 == 0 ? "x</a>" : "</a>";
    }
    return nested;
}

}  // namespace emrclient::testing
