// SPDX-License-Identifier: Apache-2.0
// One JSON text written straight into a string: the call log's lines.
//
//   JsonWriter json;
//   json.BeginObject();
//   json.Key("host");  json.String(u"病区7");
//   json.Key("ms");    json.Milliseconds(1.25);
//   json.EndObject();   // {"host":"病区7","ms":1.250}
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emrclient {

class JsonWriter {
  public:
    // Room for a line of this many bytes is made at once: a log line grows by a few bytes at a
    // time, and growing the string step by step costs more than the writing.
    explicit JsonWriter(std::size_t expectedBytes = 1024) { text_.reserve(expectedBytes); }

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A member's name: ASCII the writer takes as it is.
    void Key(std::string_view name);

    // UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
    void String(std::u16string_view text);
    // Bytes that should be UTF-8 (a status line, a host name in the thread's code page): a
    // sequence that is no UTF-8 becomes U+FFFD, so the line stays valid UTF-8 JSON.
    void Bytes(std::string_view bytes);
    void Number(std::int64_t value);
    void UnsignedNumber(std::uint64_t value);
    // A duration in milliseconds, to the microsecond.
    void Milliseconds(double milliseconds);
    void Bool(bool value);
    void Null();
    // Text that is already a JSON value (a timestamp string written by the caller, say).
    void Raw(std::string_view json);

    const std::string& text() const { return text_; }
    std::string Release() { return std::move(text_); }

  private:
    void BeforeValue();
    void AppendCodePoint(char32_t codePoint);

    std::string text_;
    bool needsComma_ = false;
};

}  // namespace emrclient
