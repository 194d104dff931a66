// SPDX-License-Identifier: Apache-2.0
// What a person sees in a terminal: a text the terminal's charset cannot show comes with one
// line that says how to see it, and a document ends with a newline on a terminal only.
#include <gtest/gtest.h>

#include "cli_process.h"

namespace emrclient::testing {
namespace {

const std::string kHint =
    "emrclient: some characters cannot be shown in the charset of this locale "
    "(ANSI_X3.4-1968) and show as \"?\" or U+FFFD; to see them, run with LANG=C.UTF-8 or add "
    "--utf8\n";

std::vector<std::string> Record(const std::string& server, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--library", StubLibraryPath(), "record", "--patient",
                                  "P",         "--residence",     "R",      "--type",
                                  "6",         "--server",        server};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct HintCase {
    std::vector<std::string> args;
    Environment environment;
    bool onTerminal;
    bool hint;
};

TEST(ReplacedCharacters, OneLineSaysHowToSeeThem) {
    const HintCase cases[] = {
        // The failure text 连接失败 in the C locale: "????" and the hint after it.
        {Record("fail"), {{"LANG", "C"}}, false, true},
        {Record("fail"), {{"LC_ALL", "C"}}, true, true},
        // The chart's name on a C-locale terminal.
        {Record("gbk"), {{"LANG", "C"}}, true, true},
        // Nothing replaced: no hint.
        {Record("fail", {"--utf8"}), {{"LANG", "C"}}, false, false},
        {Record("fail"), {{"LC_ALL", "C.UTF-8"}}, false, false},
        {Record("S"), {{"LANG", "C"}}, true, false},
        // A pipe gets the library's bytes: nothing is converted, nothing replaced.
        {Record("gbk"), {{"LANG", "C"}}, false, false},
    };
    for (const HintCase& c : cases) {
        const CliResult result = c.onTerminal ? RunCliOnTerminal(c.args, "", c.environment)
                                              : RunCli(c.args, "", c.environment);
        const std::string& shown = c.onTerminal ? result.out : result.err;
        const std::size_t at = shown.find(kHint);
        EXPECT_EQ(at != std::string::npos, c.hint) << c.args[10] << ": " << shown;
        if (c.hint && at != std::string::npos) {
            // Once, and last.
            EXPECT_EQ(at + kHint.size(), shown.size()) << shown;
        }
    }
    const CliResult failure = RunCli(Record("fail"), "", {{"LANG", "C"}});
    EXPECT_EQ(failure.err, "emrclient: request failed: ????\n" + kHint);
}

TEST(TerminalOutput, ADocumentEndsWithANewlineOnATerminalOnly) {
    EXPECT_EQ(RunCliOnTerminal(Record("S")).out, "S|P|R|6\n");
    EXPECT_EQ(RunCliOnTerminal(Record("S", {"--raw"})).out, "S|P|R|6\n");
    EXPECT_EQ(RunCli(Record("S")).out, "S|P|R|6");
    TempFile out;
    EXPECT_EQ(RunCliOnTerminal(Record("S", {"--out", out.path()})).out, "");
    EXPECT_EQ(out.Read(), "S|P|R|6");
}

}  // namespace
}  // namespace emrclient::testing
