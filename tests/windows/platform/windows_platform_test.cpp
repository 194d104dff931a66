// SPDX-License-Identifier: Apache-2.0
// The Windows platform layer under Wine with the ANSI code page 936: what only Windows has (the
// system code page, exact budgets, the thread code-page lookups, the environment). The
// conversion rules run from tests/text/conversion_rules_test.cpp, as on Linux.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/environment.h"
#include "platform/windows/thread_code_page.h"
#include "text/conversions.h"
#include "text/test_code_pages.h"

namespace emrclient {
namespace {

using testing::kGbk;

TEST(WindowsCodePages, SystemCodePageIs936) {
    ASSERT_EQ(GetACP(), 936u) << "run with LC_ALL=zh_CN.UTF-8 in Wine's environment";
    EXPECT_EQ(platform::SystemAnsiCodePage().number, static_cast<unsigned>(CP_ACP));
    WideString wide = AnsiToWide("\xB4\xED\xCE\xF3");
    EXPECT_EQ(wide, u"错误");
    EXPECT_EQ(WideToAnsi(wide), "\xB4\xED\xCE\xF3");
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
        // The code page is the one the library passes for the standby servers; Windows reads
        // its UTF-16 environment without it.
        return platform::ReadEnvironmentVariable("EMRCLIENT_WINDOWS_TEST_VARIABLE", 1024,
                                                 platform::SystemAnsiCodePage());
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
