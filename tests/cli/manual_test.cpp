// SPDX-License-Identifier: Apache-2.0
// The manual page is the program's: every command, option, setting and exit status that
// --help names is in emrclient.1, the exit statuses in its table; every setting of the
// README's settings table is in both; and every failure text the library can write is
// explained in the README's failure table and in the manual page.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli_process.h"

namespace emrclient::testing {
namespace {

std::string ReadSource(const std::string& path) {
    std::ifstream file(std::string(EMRCLIENT_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The manual page as a reader sees the words: font changes gone, "\-" a hyphen.
std::string ManualWords() {
    std::string page = ReadSource("tools/emrclient/emrclient.1");
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    page = std::regex_replace(page, std::regex(R"(\\(e|\\))"), "\\");
    return page;
}

std::set<std::string> Matches(const std::string& text, const std::string& pattern, int group = 0) {
    std::set<std::string> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[group].str());
    }
    return found;
}

std::string Section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    const std::size_t end = text.find(to, start == std::string::npos ? 0 : start + from.size());
    return start == std::string::npos ? "" : text.substr(start, end - start);
}

TEST(ManualPage, HoldsEveryCommandOptionSettingAndExitStatusOfHelp) {
    const std::string help = RunCli({"--help"}).out;
    const std::string page = ManualWords();
    ASSERT_FALSE(page.empty());
    const std::set<std::string> commands =
        Matches(Section(help, "\nCommands:\n", "\n\n"), R"(\n  ([a-z]+)( |\n))", 1);
    EXPECT_EQ(commands,
              (std::set<std::string>{"check", "help", "record", "template", "xid", "xml"}));
    for (const std::string& command : commands) {
        EXPECT_TRUE(std::regex_search(page, std::regex("\\n\\.TP\\n(\\.B )?" + command + "\\b")))
            << "command " << command;
    }
    const std::set<std::string> options = Matches(help, R"(--[a-z0-9][a-z0-9-]*|\B-h\b)");
    EXPECT_GE(options.size(), 16u);
    for (const std::string& option : options) {
        EXPECT_NE(page.find(option), std::string::npos) << "option " << option;
    }
    const std::set<std::string> settings = Matches(help, R"((SOAPCLIENT|EMRCLIENT)_[A-Z_]+)");
    for (const std::string& setting : settings) {
        EXPECT_NE(page.find("\n.B " + setting + "\n"), std::string::npos) << "setting " << setting;
    }
    // The library's settings, as the README's table lists them, are in --help too.
    for (const std::string& setting :
         Matches(ReadSource("README.md"), R"(\n\| `(SOAPCLIENT_[A-Z_]+)` \| environment)", 1)) {
        EXPECT_EQ(settings.count(setting), 1u) << "setting missing in --help: " << setting;
    }
    // Each exit status a row of the table in EXIT STATUS.
    const std::string table =
        Section(Section(page, "\n.SH EXIT STATUS", "\n.SH "), "\n.TS", "\n.TE");
    const std::set<std::string> statuses =
        Matches(Section(help, "\nExit status:\n", "\n\n"), R"(\n +([0-9]+)  )", 1);
    EXPECT_EQ(statuses.size(), 16u);
    for (const std::string& status : statuses) {
        EXPECT_NE(table.find("\n" + status + "\t"), std::string::npos) << "exit status " << status;
    }
}

// Every text of src/soap/messages.h, and "未知错误", has its row in the README's failure table
// and its entry in the manual page.
TEST(FailureTexts, EachIsExplainedInTheReadmeAndTheManualPage) {
    std::set<std::string> texts =
        Matches(ReadSource("src/soap/messages.h"), R"re(u"([^"]+)")re", 1);
    texts.insert("未知错误");
    EXPECT_EQ(texts.size(), 11u);
    const std::string readme = Section(ReadSource("README.md"), "\n### Failure texts", "\n## ");
    const std::string page = Section(ManualWords(), "\n.SH FAILURE TEXTS", "\n.SH ");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(page.empty());
    for (const std::string& text : texts) {
        // The prefixes end with a space a table cell would lose: the text up to it.
        const std::string shown = text.substr(0, text.find_last_not_of(' ') + 1);
        EXPECT_NE(readme.find("\n| \"" + shown), std::string::npos) << "README: " << text;
        EXPECT_NE(page.find(shown), std::string::npos) << "manual page: " << text;
    }
}

}  // namespace
}  // namespace emrclient::testing
