// SPDX-License-Identifier: Apache-2.0
// JsonWriter: what a call log line may hold, escaped so that the line stays one valid UTF-8
// JSON text whatever a server or host puts in a status line, host name or failure text.
#include "text/json_writer.h"

#include <gtest/gtest.h>

namespace emrclient {
namespace {

// Compares the text a JsonWriter has gathered with the exact JSON expected, first for strings
// given as bytes or UTF-16, then for nested containers and numbers. The table-driven tests make a
// new writer for each case, because everything written to one writer ends up in the same text.
struct BytesCase {
    std::string bytes;
    std::string json;
};

// Each byte of a broken sequence gets its own U+FFFD: the three bytes of the encoded surrogate
// become three, the two of the character cut short become two. The control bytes are given with a
// length because the first is a zero, which would otherwise end the string.
TEST(JsonWriter, BytesAreEscapedAndInvalidUtf8Replaced) {
    const BytesCase cases[] = {
        {"HTTP/1.1 200 OK", "\"HTTP/1.1 200 OK\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\r\nnext\ttab", "\"line\\r\\nnext\\ttab\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"\xe7\x97\x85\xe5\x8e\x86", "\"\xe7\x97\x85\xe5\x8e\x86\""},  // 病历 stays
        {"\xb2\xa1", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                  // GBK bytes: U+FFFD
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                  // overlong "/"
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},  // a surrogate
        {"\xe7\x97", "\"\xef\xbf\xbd\xef\xbf\xbd\""},                  // cut short
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},                  // U+1F600
    };
    for (const BytesCase& c : cases) {
        JsonWriter json;
        json.Bytes(c.bytes);
        EXPECT_EQ(json.text(), c.json) << c.bytes;
    }
}

TEST(JsonWriter, Utf16BecomesUtf8WithLoneSurrogatesReplaced) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"链接WebService服务器错误.", "\"链接WebService服务器错误.\""},
        {u"\U0001F600", "\"\xf0\x9f\x98\x80\""},
        {std::u16string(1, u'\xD800') + u"a",
         "\"\xef\xbf\xbd"
         "a\""},
        {std::u16string(1, u'\xDC00'), "\"\xef\xbf\xbd\""},
        {u"<\"\n>", "\"<\\\"\\n>\""},
    };
    for (const auto& [text, expected] : cases) {
        JsonWriter json;
        json.String(text);
        EXPECT_EQ(json.text(), expected);
    }
}

// The empty object inside the array checks that closing a container restores the comma state of
// the one around it: null still gets its comma.
TEST(JsonWriter, MembersAndItemsAreSeparatedByCommas) {
    JsonWriter json;
    json.BeginObject();
    json.Key("a");
    json.BeginArray();
    json.Number(-1);
    json.BeginObject();
    json.EndObject();
    json.Null();
    json.EndArray();
    json.Key("b");
    json.Bool(false);
    json.Key("ms");
    json.Milliseconds(1.2345);
    json.Key("u");
    // The largest 64-bit value, which neither a signed integer nor a double could carry exactly.
    json.UnsignedNumber(18446744073709551615u);
    json.EndObject();
    EXPECT_EQ(json.text(), R"({"a":[-1,{},null],"b":false,"ms":1.235,"u":18446744073709551615})");
}

// Three decimals, rounded: 0.0004 gives 0.000 and 0.0005 gives 0.001. A negative duration is
// written as zero.
TEST(JsonWriter, MillisecondsAreGivenToTheMicrosecond) {
    const std::pair<double, const char*> cases[] = {{0, "0.000"},      {0.0004, "0.000"},
                                                    {0.0005, "0.001"}, {12.5, "12.500"},
                                                    {-3, "0.000"},     {30000, "30000.000"}};
    for (const auto& [milliseconds, expected] : cases) {
        JsonWriter json;
        json.Milliseconds(milliseconds);
        EXPECT_EQ(json.text(), expected) << milliseconds;
    }
}

}  // namespace
}  // namespace emrclient
