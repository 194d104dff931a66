// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/converter_cache.h"
#include "platform/testing/idle_objects.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/library_start.h"
#include "platform/settings.h"

namespace emrclient::platform {
namespace {

// A use gives its converter back, and the next use of the name takes that one; converters in
// use at once are distinct, and the pool keeps at most its cap of them.
TEST(ConverterCache, KeepsConvertersAcrossUsesUpToItsCap) {
    StopLibrary();
    UConverter* first = nullptr;
    {
        const PooledConverter converter("windows-936");
        ASSERT_TRUE(converter);
        first = converter.get();
    }
    EXPECT_EQ(1u, IdleConverters());
    {
        const PooledConverter other("UTF-8");
        const PooledConverter same("windows-936");
        EXPECT_EQ(same.get(), first);
        EXPECT_NE(other.get(), first);
    }
    {
        std::vector<std::unique_ptr<PooledConverter>> inUse;
        for (std::size_t i = 0; i < settings::kConverterPoolSlots + 3; ++i) {
            inUse.push_back(std::make_unique<PooledConverter>("windows-1252"));
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_NE(inUse[i]->get(), inUse[j]->get());
            }
        }
    }
    EXPECT_EQ(settings::kConverterPoolSlots, IdleConverters());
    // This process started none of the library's steps, so only the hooks run.
    StopLibrary();
    EXPECT_EQ(0u, IdleConverters());
    EXPECT_FALSE(PooledConverter("no-such-charset"));
    EXPECT_EQ(0u, IdleConverters());
}

struct LeftoverCase {
    const char* codePage;
    // What a conversion left half done leaves in the converter.
    std::u16string unfinishedText;
    std::string unfinishedBytes;
    std::u16string text;
    std::string bytes;
};

// A converter given back in the middle of a conversion (shifted, holding a lead byte or a
// high surrogate) converts the next text as a fresh one does.
TEST(ConverterCache, ReusedConverterStartsAfresh) {
    const std::vector<LeftoverCase> cases = {
        {"ISO-2022-JP", u"\u65E5", "\x1B$BF", u"a", "a"},
        {"windows-936", u"\xD83D", "\xB4", u"A", "A"},
        {"UTF-8", u"\xD83D", "\xE4\xB8", u"z", "z"},
    };
    for (const LeftoverCase& c : cases) {
        StopLibrary();
        {
            const PooledConverter converter(c.codePage);
            ASSERT_TRUE(converter) << c.codePage;
            char bytes[32];
            char* target = bytes;
            const UChar* source = c.unfinishedText.data();
            UErrorCode status = U_ZERO_ERROR;
            ucnv_fromUnicode(converter.get(), &target, bytes + sizeof bytes, &source,
                             source + c.unfinishedText.size(), nullptr, false, &status);
            UChar units[32];
            UChar* unitTarget = units;
            const char* byteSource = c.unfinishedBytes.data();
            status = U_ZERO_ERROR;
            ucnv_toUnicode(converter.get(), &unitTarget, units + 32, &byteSource,
                           byteSource + c.unfinishedBytes.size(), nullptr, false, &status);
        }
        ASSERT_EQ(1u, IdleConverters()) << c.codePage;
        const CodePage cp{c.codePage};
        char out[32] = {};
        EXPECT_EQ(EncodeAllInto(cp, c.text.data(), c.text.size(), out), c.bytes.size())
            << c.codePage;
        EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes) << c.codePage;
        EXPECT_EQ(EncodeWithin(cp, c.text.data(), c.text.size(), 16), c.bytes) << c.codePage;
        EXPECT_EQ(DecodeWithin(cp, c.bytes.data(), c.bytes.size(), 16), c.text) << c.codePage;
    }
}

// What a code page's converter is like, found once per name.
TEST(ConverterCache, TraitsOfCodePages) {
    const ConverterTraits gbk = TraitsOf("windows-936");
    EXPECT_TRUE(gbk.known);
    EXPECT_EQ(gbk.maxCharSize, 2u);
    EXPECT_TRUE(gbk.writesAsciiAsItself);
    const ConverterTraits jis = TraitsOf("ISO-2022-JP");
    EXPECT_TRUE(jis.known);
    EXPECT_FALSE(jis.writesAsciiAsItself);
    EXPECT_FALSE(EncodesPieceByPiece(CodePage{"ISO-2022-JP"}));
    EXPECT_EQ(TraitsOf("ibm-37").writesAsciiAsItself, false);
    EXPECT_FALSE(TraitsOf("no-such-charset").known);
    EXPECT_FALSE(TraitsOf(std::string(200, 'x')).known);
}

// Latin-1, under any of its names, decodes every byte to the unit of the same value, as ICU's
// converter does, within the same budget, and takes no converter for it.
TEST(ConverterCache, Latin1DecodesWithoutAConverter) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    std::u16string expected(256, u'\0');
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* icu = ucnv_open("ISO-8859-1", &status);
        ASSERT_TRUE(U_SUCCESS(status));
        status = U_ZERO_ERROR;
        ucnv_toUChars(icu, expected.data(), 256, bytes.data(), 256, &status);
        ucnv_close(icu);
        ASSERT_TRUE(U_SUCCESS(status));
    }
    for (const char* name : {"ISO-8859-1", "latin1", "l1", "cp819"}) {
        ASSERT_EQ(TraitsOf(name).type, UCNV_LATIN_1) << name;
        StopLibrary();
        const CodePage cp{name};
        EXPECT_EQ(DecodeAll(cp, bytes.data(), bytes.size()), expected) << name;
        EXPECT_EQ(DecodeWithin(cp, bytes.data(), bytes.size(), 256), expected) << name;
        EXPECT_EQ(DecodeWithin(cp, bytes.data(), bytes.size(), 255), std::nullopt) << name;
        EXPECT_EQ(DecodeWithin(cp, bytes.data(), 0, 0), std::u16string()) << name;
        EXPECT_EQ(0u, IdleConverters()) << name;
    }
}

}  // namespace
}  // namespace emrclient::platform
