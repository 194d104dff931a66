// SPDX-License-Identifier: Apache-2.0
// An environment variable set for one scope. The variable gets back the value it had before
// (or is unset again) however the scope ends, whatever the test set it to in between, so a
// setting never reaches the next test that runs in the same process.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace emrclient::testing {

class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value)
        : name_(name), previous_(Read(name)) {
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (previous_) {
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    static std::optional<std::string> Read(const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    }

    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace emrclient::testing
