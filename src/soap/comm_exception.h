// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wide_string.h"

namespace emrclient {

// The library's one exception type: every failure the library itself detects.
class CCommException : public std::exception {
  public:
    // A message of the library's own (messages.h), written by the library alone.
    explicit CCommException(WideString message) : message_(std::move(message)) {}
    // A message that ends with what a server wrote (a fault's text, an error header): the
    // library's fixed part, then the server's text.
    CCommException(std::u16string_view fixedPart, std::u16string_view serverText)
        : message_(WideString(fixedPart) + WideString(serverText)),
          serverTextUnits_(serverText.size()) {}
    ~CCommException() override = default;

    // The message in the code page of the calling thread's locale, or null when it has no such
    // form. The text is kept by the exception and stays valid while the exception lives.
    virtual const char* GetErrorMessageA() const;
    // The message itself, owned by the exception.
    virtual const char16_t* GetErrorMessageW() const { return message_.c_str(); }

    const WideString& message() const { return message_; }
    // The message without what a server wrote, and the UTF-16 units the server's text took:
    // nothing for a message of the library's own.
    std::u16string_view fixedPart() const {
        return std::u16string_view(message_).substr(0,
                                                    message_.size() - serverTextUnits_.value_or(0));
    }
    std::optional<std::size_t> serverTextUnits() const { return serverTextUnits_; }

  private:
    WideString message_;
    std::optional<std::size_t> serverTextUnits_;
    mutable std::string narrowed_;
};

}  // namespace emrclient
