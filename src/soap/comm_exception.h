#pragma once

#include <exception>
#include <string>

#include "platform/wide_string.h"

namespace emrclient {

// The library's one exception type: every failure the library itself detects.
class CCommException : public std::exception {
  public:
    explicit CCommException(WideString message) : message_(std::move(message)) {}
    ~CCommException() override = default;

    // The message in the code page of the calling thread's locale, or null when it has no such
    // form. The text is kept by the exception and stays valid while the exception lives.
    virtual const char* GetErrorMessageA() const;
    // The message itself, owned by the exception.
    virtual const char16_t* GetErrorMessageW() const { return message_.c_str(); }

    const WideString& message() const { return message_; }

  private:
    WideString message_;
    mutable std::string narrowed_;
};

}  // namespace emrclient
