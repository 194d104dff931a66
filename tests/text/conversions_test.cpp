// The Linux stand-ins for Windows' code pages. The conversion rules themselves are in
// conversion_rules_test.cpp, shared with the Windows build.
#include "text/conversions.h"

#include <gtest/gtest.h>
#include <locale.h>

#include "platform/linux/code_page_names.h"

namespace emrclient {
namespace {

TEST(GetThreadAnsiCodePage, FollowsTheThreadLocale) {
    // The C locale is plain ASCII: the system code page stands in.
    EXPECT_EQ(GetThreadAnsiCodePage().converterName, "windows-936");
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    ASSERT_NE(utf8, static_cast<locale_t>(0));
    locale_t previous = uselocale(utf8);
    EXPECT_EQ(GetThreadAnsiCodePage().converterName, "UTF-8");
    uselocale(previous);
    freelocale(utf8);
    EXPECT_EQ(GetThreadAnsiCodePage().converterName, "windows-936");
}

TEST(ConverterNameFor, NumbersAndNames) {
    EXPECT_EQ(platform::ConverterNameFor("936"), "windows-936");
    EXPECT_EQ(platform::ConverterNameFor("1252"), "windows-1252");
    EXPECT_EQ(platform::ConverterNameFor("65001"), "UTF-8");
    EXPECT_EQ(platform::ConverterNameFor("ISO-8859-1"), "ISO-8859-1");
}

}  // namespace
}  // namespace emrclient
