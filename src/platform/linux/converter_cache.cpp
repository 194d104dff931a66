// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/converter_cache.h"

#include <array>
#include <cstring>
#include <mutex>

#include "platform/ascii_markup_code_page.h"
#include "platform/library_start.h"
#include "platform/object_pool.h"
#include "platform/settings.h"
#include "platform/testing/idle_objects.h"

namespace emrclient::platform {

namespace {

// ICU takes no longer name, so every name it knows fits with its terminator.
constexpr std::size_t kNameBytes = UCNV_MAX_CONVERTER_NAME_LENGTH;

// The comparison is strict because Store also copies the terminating zero: a name of kNameBytes -
// 1 characters is the longest that fits.
bool Fits(const std::string& name) {
    return name.size() < kNameBytes;
}

bool SameName(const char (&stored)[kNameBytes], const std::string& name) {
    return std::strcmp(stored, name.c_str()) == 0;
}

// The name must have passed Fits first, since size() + 1 bytes are copied with no check here.
void Store(char (&stored)[kNameBytes], const std::string& name) {
    std::memcpy(stored, name.c_str(), name.size() + 1);
}

// A converter is released as ICU made it.
struct CloseConverter {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};

// Idle converters of any names, each under its name.
using ConverterPool =
    ObjectPool<UConverter, settings::kConverterPoolSlots, CloseConverter, kNameBytes>;
ConverterPool idleConverters;

void CloseIdleConverters() noexcept {
    idleConverters.Empty();
}

// The comma expression registers the hook during static initialisation and yields true; the
// variable exists only to make that call happen.
[[maybe_unused]] const bool closedAtStop = (RegisterStopHook(&CloseIdleConverters), true);

// The traits found so far, by name; full, it takes no more.
class TraitsTable {
  public:
    // Being constexpr, it lets knownTraits be initialised before any dynamic initialiser runs, so
    // a lookup made during static initialisation finds a usable table.
    constexpr TraitsTable() = default;

    // Copies the traits out under the lock; on a miss, the caller's object is left as it was.
    bool Find(const std::string& name, ConverterTraits& traits) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) {
            if (SameName(entries_[i].name, name)) {
                traits = entries_[i].traits;
                return true;
            }
        }
        return false;
    }

    void Add(const std::string& name, const ConverterTraits& traits) {
        if (!Fits(name)) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Searched again because TraitsOf does not hold the lock between Find and Add: two threads
        // can miss the same name and both probe it. The first entry stays and the second is
        // dropped.
        for (std::size_t i = 0; i < count_; ++i) {
            if (SameName(entries_[i].name, name)) {
                return;
            }
        }
        if (count_ < entries_.size()) {
            Store(entries_[count_].name, name);
            entries_[count_++].traits = traits;
        }
    }

  private:
    struct Entry {
        char name[kNameBytes];
        ConverterTraits traits;
    };
    std::mutex mutex_;
    std::array<Entry, settings::kConverterTraitsSlots> entries_{};
    std::size_t count_ = 0;
};

TraitsTable knownTraits;

// A text cut before and after an ASCII run then encodes, piece by piece, to the bytes of the
// whole (no character is cut), and the run needs no converter.
bool WritesAsciiAsItself(UConverter* converter) {
    switch (ucnv_getType(converter)) {
        case UCNV_SBCS:
        case UCNV_MBCS:
        case UCNV_LATIN_1:
        case UCNV_UTF8:
        case UCNV_US_ASCII:
            break;
        default:
            return false;
    }
    // Units 1 to 127, so ascii[0] is 1 and ascii[126] is 127; zero is not tested.
    char16_t ascii[127];
    for (std::size_t i = 0; i < 127; ++i) {
        ascii[i] = static_cast<char16_t>(i + 1);
    }
    char bytes[2 * 127];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter, bytes, sizeof bytes, ascii, 127, &status);
    // A count other than 127 means some character did not become exactly one byte, so the
    // comparison below would not line up.
    if (U_FAILURE(status) || written != 127) {
        return false;
    }
    for (std::size_t i = 0; i < 127; ++i) {
        if (bytes[i] != static_cast<char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

// A name that ICU cannot open returns the default traits, and TraitsOf stores those too, so a bad
// name that fits is not opened again on each lookup while the table has room.
ConverterTraits FindTraits(const std::string& name) {
    ConverterTraits traits;
    const PooledConverter converter(name);
    if (converter) {
        traits.known = true;
        traits.type = ucnv_getType(converter.get());
        traits.maxCharSize = static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get()));
        traits.writesAsciiAsItself = WritesAsciiAsItself(converter.get());
        traits.carriesAsciiMarkup = CarriesAsciiMarkup(converter.get());
    }
    return traits;
}

}  // namespace

ConverterTraits TraitsOf(const std::string& name) {
    ConverterTraits traits;
    // A name that is too long, or that comes after the table is full, still gets correct traits,
    // but is probed on every call.
    if (!knownTraits.Find(name, traits)) {
        traits = FindTraits(name);
        knownTraits.Add(name, traits);
    }
    return traits;
}

PooledConverter::PooledConverter(const std::string& name)
    : name_(name), converter_(idleConverters.Take(name).release()) {
    // A pooled converter may still hold state from its last text, such as half a character, which
    // would leak into the next conversion without the reset.
    if (converter_ != nullptr) {
        ucnv_reset(converter_);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    converter_ = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter_);
        converter_ = nullptr;
    }
}

PooledConverter::~PooledConverter() {
    if (converter_ != nullptr) {
        // Ownership taken with release() in the constructor goes back here, under the name the
        // converter was opened with, so that a later Take of that name can find it.
        idleConverters.Give(ConverterPool::Owned(converter_), name_);
    }
}

std::size_t IdleConverters() {
    return idleConverters.idle();
}

}  // namespace emrclient::platform
