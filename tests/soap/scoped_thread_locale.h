// SPDX-License-Identifier: Apache-2.0
// Runs the calling thread in another locale for one scope, which changes the thread's code
// page the protocol narrows its header text to.
#pragma once

#include <locale.h>

namespace emrclient::testing {

class ScopedThreadLocale {
  public:
    explicit ScopedThreadLocale(const char* name)
        : locale_(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0))),
          previous_(locale_ != static_cast<locale_t>(0) ? uselocale(locale_) : nullptr) {}
    ~ScopedThreadLocale() {
        if (locale_ != static_cast<locale_t>(0)) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    ScopedThreadLocale(const ScopedThreadLocale&) = delete;
    ScopedThreadLocale& operator=(const ScopedThreadLocale&) = delete;

    bool active() const { return locale_ != static_cast<locale_t>(0); }

  private:
    locale_t locale_;
    locale_t previous_;
};

// A locale whose charset takes three bytes for every CJK character.
inline constexpr const char* kUtf8Locale = "C.UTF-8";

}  // namespace emrclient::testing
