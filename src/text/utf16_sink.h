// SPDX-License-Identifier: Apache-2.0
// Where a writer's UTF-16 text goes as it is made: appended to a UTF-16 string, or encoded
// to the system ANSI code page on the way, so the whole UTF-16 text is never held.
//
//   std::string ansi;
//   AnsiSink sink(ansi);
//   sink.Put(units, count);   // as often as there is text
//   sink.Finish();            // once, at the end
#pragma once

#include <cstddef>
#include <string>

#include "platform/wide_string.h"
#include "text/conversions.h"

namespace emrclient {

class Utf16Sink {
  public:
    virtual void Put(const char16_t* units, std::size_t count) = 0;
    // After the last Put.
    virtual void Finish() {}

  protected:
    ~Utf16Sink() = default;
};

class WideSink final : public Utf16Sink {
  public:
    explicit WideSink(WideString& text) : text_(text) {}
    void Put(const char16_t* units, std::size_t count) override { text_.append(units, count); }

  private:
    WideString& text_;
};

// Encodes what it is given in pieces; a character split between two pieces is encoded whole.
class AnsiSink final : public Utf16Sink {
  public:
    explicit AnsiSink(std::string& text) : encoder_(text) {}
    explicit AnsiSink(EncodedBytesOut& bytes) : encoder_(bytes) {}
    void Put(const char16_t* units, std::size_t count) override { encoder_.Append(units, count); }
    void Finish() override { encoder_.Finish(); }

  private:
    AnsiPieceEncoder encoder_;
};

}  // namespace emrclient
