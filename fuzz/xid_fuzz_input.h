// SPDX-License-Identifier: Apache-2.0
// What the two xid fuzzers share: splitting the fuzzer's bytes into the two text arguments and
// an output buffer that lets AddressSanitizer see any write past the guaranteed bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace emrclient::fuzz {

// A zero-terminated copy in a heap block of exactly its length plus one, so a read past the
// terminator is a heap overflow.
class ExactText {
  public:
    ExactText(const std::uint8_t* data, std::size_t size) : bytes_(new char[size + 1]) {
        if (size > 0) {
            std::memcpy(bytes_.get(), data, size);
        }
        bytes_[size] = '\0';
    }
    const char* c_str() const { return bytes_.get(); }

  private:
    std::unique_ptr<char[]> bytes_;
};

// The XML text runs up to the first zero byte, the xid value is everything after it (read by
// the exports up to its own first zero byte). Without a zero byte the value is empty.
struct XidArguments {
    XidArguments(const std::uint8_t* data, std::size_t size)
        : xmlLength(XmlLength(data, size)),
          xml(data, xmlLength),
          xid(data + Skip(xmlLength, size), size - Skip(xmlLength, size)) {}

    std::size_t xmlLength;
    ExactText xml;
    ExactText xid;

  private:
    static std::size_t XmlLength(const std::uint8_t* data, std::size_t size) {
        const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
        return zero != nullptr
                   ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data)
                   : size;
    }
    static std::size_t Skip(std::size_t xmlLength, std::size_t size) {
        return xmlLength < size ? xmlLength + 1 : size;
    }
};

// The caller's buffer: exactly the bound the export guarantees, prefilled with a marker so an
// export that must leave it alone can be checked.
class OutputBuffer {
  public:
    explicit OutputBuffer(std::size_t size) : size_(size), bytes_(new char[size]) {
        std::memset(bytes_.get(), kMarker, size_);
    }
    char* data() { return bytes_.get(); }
    bool Untouched() const {
        for (std::size_t i = 0; i < size_; ++i) {
            if (bytes_[i] != kMarker) {
                return false;
            }
        }
        return true;
    }
    bool Terminated() const { return std::memchr(bytes_.get(), 0, size_) != nullptr; }

  private:
    static constexpr char kMarker = '\x5A';
    std::size_t size_;
    std::unique_ptr<char[]> bytes_;
};

[[noreturn]] inline void Fail(const char* what, std::int32_t code) {
    std::fprintf(stderr, "xid fuzzer: %s (return code %d)\n", what, static_cast<int>(code));
    std::abort();
}

// Every outcome must be a documented code; the buffer holds a terminated text after success
// and is left as it was after any other code.
inline void CheckOutcome(std::int32_t code, std::initializer_list<std::int32_t> documented,
                         const OutputBuffer& buffer) {
    bool known = false;
    for (std::int32_t allowed : documented) {
        known = known || code == allowed;
    }
    if (!known) {
        Fail("undocumented return code", code);
    }
    if (code == 1 && !buffer.Terminated()) {
        Fail("result without terminator inside the bound", code);
    }
    if (code != 1 && !buffer.Untouched()) {
        Fail("buffer written although the call did not succeed", code);
    }
}

}  // namespace emrclient::fuzz
