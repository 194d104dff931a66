// SPDX-License-Identifier: Apache-2.0
// A document saved from the command is one an XML parser reads: with --utf8 its declaration
// names UTF-8, the bytes it holds; the library's own bytes (a pipe, --out, --raw) stay as the
// library writes them, declaration and all.
#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "cli/cli_process.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient::testing {
namespace {

using namespace xercesc;

// The text of the document's first <a>, read back by Xerces-C from the bytes as they stand
// (the encoding taken from the declaration, as for a file); nothing when it does not parse.
std::optional<std::u16string> ParsedText(const std::string& bytes) {
    XMLPlatformUtils::Initialize();
    std::optional<std::u16string> text;
    {
        XercesDOMParser parser;
        HandlerBase errors;
        parser.setErrorHandler(&errors);
        MemBufInputSource input(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                "document");
        try {
            parser.parse(input);
            const DOMNodeList* found =
                parser.getDocument()->getElementsByTagName(reinterpret_cast<const XMLCh*>(u"a"));
            if (parser.getErrorCount() == 0 && found->getLength() == 1) {
                text = reinterpret_cast<const char16_t*>(found->item(0)->getTextContent());
            }
        } catch (...) {
        }
    }
    XMLPlatformUtils::Terminate();
    return text;
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>";

TEST(SavedDocument, Utf8OutputDeclaresUtf8AndParses) {
    // The temperature chart: the day's record, parsed and written anew by the library with its
    // serializer's declaration. Four runs, two calls each.
    std::vector<ConnectionScript> scripts;
    for (int run = 0; run < 4; ++run) {
        scripts.push_back(Answer(HttpResponse(
            SoapResponse("R", "<root><week><intime>2026-12-01</intime></week></root>"))));
        scripts.push_back(Answer(HttpResponse(SoapResponse("R", "<root><a>体温 36.8</a></root>"))));
    }
    ScriptedServer server(scripts);
    const std::string endpoint = server.address() + ":" + std::to_string(server.port());
    const std::vector<std::string> args{"--library", RealLibraryPath(), "record", "--server",
                                        endpoint,    "--patient",       "P",      "--residence",
                                        "R",         "--type",          "6"};
    std::vector<std::string> utf8 = args;
    utf8.push_back("--utf8");
    const CliResult converted = RunCli(utf8);
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(
        converted.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>", 0), 0u)
        << converted.out << converted.err;
    EXPECT_EQ(ParsedText(converted.out), u"体温 36.8");

    // The library's bytes: code page 936 behind the serializer's UTF-16 declaration.
    const std::string gbk =
        kDeclaration + "<root xid=\"root\"><a xid=\"a\">\xCC\xE5\xCE\xC2 36.8</a></root>";
    EXPECT_EQ(RunCli(args).out, gbk);
    std::vector<std::string> raw = args;
    raw.push_back("--raw");
    EXPECT_EQ(RunCli(raw).out, gbk);
    TempFile out;
    utf8.insert(utf8.end(), {"--out", out.path()});
    ASSERT_EQ(RunCli(utf8).status, 0);
    EXPECT_EQ(out.Read(), gbk);
}

}  // namespace
}  // namespace emrclient::testing
