// SPDX-License-Identifier: Apache-2.0
#include "json_value.h"

#include <nlohmann/json.hpp>

namespace emrclient::cli {

namespace {

constexpr int kMaxDepth = 64;

// Ordered, so that members come back in the order the line has them.
using Json = nlohmann::ordered_json;

// The tree is copied recursively, so the depth is bounded here; nlohmann's own parser and
// destructor need no such bound.
bool Copy(const Json& from, JsonValue& to, int depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    if (from.is_object()) {
        to.type = JsonValue::Type::Object;
        for (auto member = from.begin(); member != from.end(); ++member) {
            to.members.emplace_back(member.key(), JsonValue());
            if (!Copy(member.value(), to.members.back().second, depth + 1)) {
                return false;
            }
        }
    } else if (from.is_array()) {
        to.type = JsonValue::Type::Array;
        for (const Json& item : from) {
            if (!Copy(item, to.items.emplace_back(), depth + 1)) {
                return false;
            }
        }
    } else if (from.is_string()) {
        to.type = JsonValue::Type::String;
        to.text = from.get_ref<const std::string&>();
    } else if (from.is_boolean()) {
        to.type = JsonValue::Type::Bool;
        to.boolean = from.get<bool>();
    } else if (from.is_number()) {
        to.type = JsonValue::Type::Number;
        to.number = from.get<double>();
    } else if (!from.is_null()) {
        return false;
    }
    return true;
}

}  // namespace

const JsonValue& JsonValue::Get(std::string_view key) const {
    static const JsonValue kNull;
    for (const auto& [name, value] : members) {
        if (name == key) {
            return value;
        }
    }
    return kNull;
}

bool JsonValue::Has(std::string_view key) const {
    for (const auto& member : members) {
        if (member.first == key) {
            return true;
        }
    }
    return false;
}

std::string JsonQuoted(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            quoted += "\\u00";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    // nlohmann-json ends its input at a NUL byte and would take "1\0junk" for 1; JSON has no
    // place for a raw NUL, so a text with one is none.
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // Without exceptions, a text that is no JSON comes back as a discarded value.
    const Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    JsonValue value;
    if (parsed.is_discarded() || !Copy(parsed, value, 0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace emrclient::cli
