// SPDX-License-Identifier: Apache-2.0
// A JSON text read into a tree: the call log's lines, which --verbose shows in a readable
// form (RFC 8259; numbers as doubles, strings as UTF-8). nlohmann-json reads the text, so the
// tests that read the library's lines with it do not share the library's hand-written writer.
//
//   std::optional<JsonValue> line = ParseJson(R"({"export":"InitParser","code":1})");
//   line->Get("export").text   // "InitParser"
//   line->Get("nonesuch")      // a null value
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace emrclient::cli {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    bool IsNull() const { return type == Type::Null; }
    // The member named key; a null value when there is none.
    const JsonValue& Get(std::string_view key) const;
    bool Has(std::string_view key) const;
};

// UTF-8 text as a JSON string, quotes included: '"', '\\' and control characters escaped.
std::string JsonQuoted(std::string_view utf8);

// The one JSON value the text holds, white space around it allowed; nothing when the text is
// no JSON (a string that is not UTF-8 included), holds more than one value, or nests deeper
// than 64 levels.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace emrclient::cli
