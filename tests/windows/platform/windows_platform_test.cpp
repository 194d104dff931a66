// The Windows platform layer under Wine with the ANSI code page 936: Windows' own conversions
// behind the library's conversion rules, the thread code-page lookups and the environment.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/environment.h"
#include "platform/windows/thread_code_page.h"
#include "text/conversions.h"

namespace emrclient {
namespace {

const platform::CodePage kUtf8{CP_UTF8};
const platform::CodePage kGbk{936};

TEST(WindowsCodePages, SystemCodePageIs936) {
    ASSERT_EQ(GetACP(), 936u) << "run with LC_ALL=zh_CN.UTF-8 in Wine's environment";
    EXPECT_EQ(platform::SystemAnsiCodePage().number, static_cast<unsigned>(CP_ACP));
    WideString wide = AnsiToWide("\xB4\xED\xCE\xF3");
    EXPECT_EQ(wide, u"错误");
    EXPECT_EQ(WideToAnsi(wide), "\xB4\xED\xCE\xF3");
}

TEST(WindowsCodePages, EmptyAndStopsAtNul) {
    EXPECT_EQ(AnsiToWide(""), u"");
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide("ab\0cd"), u"ab");
    EXPECT_EQ(WideToAnsi(u"ab\0cd"), "ab");
    EXPECT_EQ(WideToThreadAnsi(u"ab\0cd", kGbk), "ab");
    EXPECT_EQ(ThreadAnsiToWide("ab\0cd", kGbk), WideString(u"ab"));
}

TEST(WindowsCodePages, SubstitutesWithoutReporting) {
    // U+0E01 (Thai) has no form in code page 936: its default character.
    EXPECT_EQ(WideToAnsi(u"a\u0E01b"), "a?b");
    // A lead byte followed by a byte that cannot trail it.
    WideString wide = AnsiToWide(
        "a\xFF"
        "b");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[2], u'b');
}

struct BudgetCase {
    const char16_t* text;
    bool converts;
};

TEST(WindowsCodePages, TwoBytesPerUnitBudgetWithThreeByteCharacters) {
    const BudgetCase cases[] = {
        {u"\u4E2D", true},          // 3 bytes + terminator against 4
        {u"\u4E2D\u6587", false},   // 7 against 6
        {u"ab\u4E2D\u6587", true},  // 9 against 10
        {u"", true},
    };
    for (const BudgetCase& c : cases) {
        EXPECT_EQ(WideToThreadAnsi(c.text, kUtf8).has_value(), c.converts)
            << std::char_traits<char16_t>::length(c.text);
    }
}

TEST(WindowsCodePages, ThreadConversionsInTheDoubleByteCodePage) {
    EXPECT_EQ(WideToThreadAnsi(u"错误ab", kGbk),
              "\xB4\xED\xCE\xF3"
              "ab");
    EXPECT_EQ(ThreadAnsiToWide("\xB4\xED\xCE\xF3", kGbk), WideString(u"错误"));
    EXPECT_EQ(ThreadAnsiToWide("\xE4\xB8\xAD"
                               "a",
                               kUtf8),
              WideString(u"\u4E2Da"));
}

TEST(WindowsCodePages, UnknownCodePageGivesNoText) {
    const platform::CodePage bogus{12345};
    EXPECT_FALSE(WideToThreadAnsi(u"a", bogus).has_value());
    EXPECT_FALSE(ThreadAnsiToWide("a", bogus).has_value());
}

TEST(WindowsCodePages, BudgetsAreExact) {
    EXPECT_EQ(platform::EncodeWithin(kGbk, u"错", 1, 2), "\xB4\xED");
    EXPECT_FALSE(platform::EncodeWithin(kGbk, u"错", 1, 1).has_value());
    EXPECT_EQ(platform::DecodeWithin(kGbk,
                                     "\xB4\xED"
                                     "a",
                                     3, 2),
              WideString(u"错a"));
    EXPECT_FALSE(platform::DecodeWithin(kGbk, "abc", 3, 2).has_value());
}

TEST(ThreadCodePage, NtFiveAndLaterConvertWithTheThreadCodePage) {
    // Wine reports an NT system of major version 5 or later.
    ASSERT_TRUE(platform::windows::KnowsThreadAnsiCodePage());
    EXPECT_EQ(platform::ChooseThreadCodePageLookup(),
              &platform::windows::ThreadAnsiCodePageConstant);
    EXPECT_EQ(GetThreadAnsiCodePage().number, static_cast<unsigned>(CP_THREAD_ACP));
    EXPECT_EQ(WideToThreadAnsi(u"错误", GetThreadAnsiCodePage()), "\xB4\xED\xCE\xF3");
}

TEST(ThreadCodePage, LocaleLookupReadsTheThreadLocalesDefault) {
    EXPECT_EQ(platform::windows::ThreadLocaleDefaultCodePage().number, 936u);
    LCID previous = GetThreadLocale();
    ASSERT_TRUE(
        SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT)));
    EXPECT_EQ(platform::windows::ThreadLocaleDefaultCodePage().number, 1252u);
    SetThreadLocale(previous);
}

// Environment: read as UTF-16 into 1024 units with the terminator.
class WindowsEnvironment : public ::testing::Test {
  protected:
    static constexpr const wchar_t* kName = L"EMRCLIENT_WINDOWS_TEST_VARIABLE";
    void TearDown() override { SetEnvironmentVariableW(kName, nullptr); }
    std::optional<WideString> Read() {
        return platform::ReadEnvironmentVariable("EMRCLIENT_WINDOWS_TEST_VARIABLE", 1024);
    }
};

TEST_F(WindowsEnvironment, MissingOrEmptyGivesNothing) {
    EXPECT_FALSE(Read().has_value());
    SetEnvironmentVariableW(kName, L"");
    EXPECT_FALSE(Read().has_value());
}

TEST_F(WindowsEnvironment, ValueMustFitTheBuffer) {
    std::wstring fits(1023, L'a');
    SetEnvironmentVariableW(kName, fits.c_str());
    ASSERT_TRUE(Read().has_value());
    EXPECT_EQ(Read()->size(), 1023u);
    std::wstring tooLong(1024, L'a');
    SetEnvironmentVariableW(kName, tooLong.c_str());
    EXPECT_FALSE(Read().has_value());
}

TEST_F(WindowsEnvironment, ReadsUtf16Directly) {
    // U+0E01 has no form in code page 936, so only a UTF-16 read keeps it.
    SetEnvironmentVariableW(kName, L"a\u0E01;\u9519");
    EXPECT_EQ(Read(), WideString(u"a\u0E01;\u9519"));
}

}  // namespace
}  // namespace emrclient
