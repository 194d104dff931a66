// Small helpers shared by the exchange and client tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/wide_string.h"
#include "soap/comm_exception.h"

namespace emrclient::testing {

inline constexpr std::chrono::milliseconds kWaitLimit{10000};

// ASCII to UTF-16, for addresses and paths.
inline WideString Wide(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

// The message of the CCommException that call throws; "(no exception)" when it returns.
template <typename Call>
WideString MessageOf(Call call) {
    try {
        call();
    } catch (const CCommException& e) {
        return e.message();
    }
    return u"(no exception)";
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() { ::unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
};

}  // namespace emrclient::testing
