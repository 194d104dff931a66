// SPDX-License-Identifier: Apache-2.0
// Texts whose internal entities would expand to gigabytes, through the exports as a host
// calls them: each call runs in a child process held to 1 GiB more address space and ended
// by an alarm after 60 s, so an unbounded parse fails the case instead of the machine (a
// sanitized build runs them in the test process with the alarm alone; see
// support/bounded_child.h). The parse stops at its bound and the export gives what a text
// without a document gives on its path. Linux only: the Windows host is one process of its
// own, which a child of the test program cannot share.
#include <cstdint>
#include <string>

#include "exports/record_test_support.h"
#include "support/amplifying_texts.h"
#include "support/bounded_child.h"

namespace emrclient::testing {
namespace {

// Bounded, a parse of these texts holds at most 64 MiB; unbounded, 450 MiB to gigabytes.
constexpr std::size_t kBoundedGrowth = std::size_t{256} << 20;

void ExpectBounded(const ChildReport& report, const std::string& expected, const char* name) {
    ASSERT_TRUE(report.finished) << name << ": " << report.failure;
    EXPECT_EQ(report.text, expected) << name;
    if (!kSanitizedBuild) {
        EXPECT_LT(report.residentGrowth, kBoundedGrowth) << name;
    }
}

std::string Held(int32_t code, const std::string& text) {
    return std::to_string(code) + " holds \"" + text + "\"";
}

// The return code and whether the buffer holds exactly the text, as the child reports them.
std::string Outcome(int32_t code, const HostBuffer& buffer, const std::string& text) {
    return buffer.Holds(text) ? Held(code, text) : std::to_string(code) + " other";
}

class EntityAmplificationTest : public RecordExportTest {};

TEST_F(EntityAmplificationTest, GetXidData2GivesNoDocument) {
    const XidFunction getXidData2 = library.GetXidData2();
    for (const AmplifyingText& text : AmplifyingTexts()) {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>" + text.xml;
        ExpectBounded(RunBounded([&] {
                          HostBuffer buffer;
                          const int32_t code = getXidData2(xml.c_str(), "5", buffer.data());
                          return std::to_string(code) +
                                 (buffer.Untouched() ? " untouched" : " written");
                      }),
                      "0 untouched", text.name);
    }
}

TEST_F(EntityAmplificationTest, TemperatureChartGivesNoChart) {
    // Either reply of the chart may carry the text; a reply without a document gives no
    // date, or no chart, and the empty record.
    const std::string entire = Reply("<root><intime>2026-12-01</intime></root>");
    for (const AmplifyingText& text : AmplifyingTexts()) {
        for (int amplified = 0; amplified < 2; ++amplified) {
            ScriptedServer server({Answer(amplified == 0 ? Reply(text.xml) : entire),
                                   Answer(amplified == 1 ? Reply(text.xml) : Reply("<d/>"))});
            const InitParser2Function initParser2 = library.InitParser2();
            const std::string address = ServerText(server);
            ExpectBounded(RunBounded([&] {
                              HostBuffer buffer;
                              const int32_t code =
                                  initParser2(address.c_str(), "P1", "R1", "6", buffer.data());
                              return Outcome(code, buffer, "");
                          }),
                          Held(1, ""), text.name);
        }
    }
}

TEST_F(EntityAmplificationTest, MergedRecordLeavesThePartOut) {
    const std::string merged =
        "<?xml version=\"1.0\" encoding=\"utf-16\"?><root>"
        "<sub_root xid=\"root\"><t xid=\"t\">36</t></sub_root></root>";
    for (const AmplifyingText& text : AmplifyingTexts()) {
        ScriptedServer server({Answer(Reply(text.xml)),
                               Answer(Reply("<root><intime>2026-12-01</intime></root>")),
                               Answer(Reply("<root><t>36</t></root>"))});
        const InitParser2Function initParser2 = library.InitParser2();
        const std::string address = ServerText(server);
        ExpectBounded(RunBounded([&] {
                          HostBuffer buffer;
                          const int32_t code =
                              initParser2(address.c_str(), "P1", "R1", "0", buffer.data());
                          return Outcome(code, buffer, merged);
                      }),
                      Held(1, merged), text.name);
    }
}

}  // namespace
}  // namespace emrclient::testing
