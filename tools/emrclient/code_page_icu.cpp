// SPDX-License-Identifier: Apache-2.0
#include "code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "exit_status.h"
#include "platform/ansi_code_page_setting.h"
#include "platform/ascii_markup_code_page.h"

namespace emrclient::cli {

namespace {

// Converts text between the library's code page and UTF-8, with UTF-16 as the step between. A
// CodePage holds just two names; both conversions open their own pair of converters and close them
// on return. ToUtf8 opens them lenient, so bytes that do not decode become a visible substitute,
// while FromUtf8 opens them strict, so the same trouble ends in a CliError. Decode and Encode do
// not throw on a conversion error but leave it in the caller's UErrorCode, which has to be checked
// before their result is used.
constexpr const char* kUtf8 = "UTF-8";

// Lets unique_ptr close the converter on each way out of a scope, a thrown CliError included.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Writes U+FFFD for a byte sequence that does not decode. ICU's own substitute is U+001A for
// code pages whose substitution byte is 0x1A (932 among them), a control character that a
// terminal would act on instead of showing.
void SubstituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*,
                                    int32_t, UConverterCallbackReason reason, UErrorCode* error) {
    // ICU also calls this when a converter is reset, closed or cloned; those reasons come after
    // UCNV_IRREGULAR, and nothing may be written for them.
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    *error = U_ZERO_ERROR;
    // Clearing the error above tells ICU that the sequence is dealt with; left set, it would end
    // the conversion here.
    static constexpr UChar kReplacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

// The lenient form replaces just the decoding callback; for encoding, ICU's default substitution
// stays in place.
Converter OpenConverter(const std::string& name, bool strict) {
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.c_str(), &error));
    // A failed ucnv_open returns null, so there is nothing to close when this throws. ICU's
    // warnings do not count as failures.
    if (U_FAILURE(error)) {
        throw CliError(kExitConversion, "unknown code page " + name + " (" +
                                            settings::kAnsiCodePageVariable +
                                            "): " + u_errorName(error));
    }
    if (strict) {
        // With the stop callbacks the first bad sequence or unmappable character stays in the
        // error code instead of being replaced.
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &error);
        ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &error);
    } else {
        ucnv_setToUCallBack(converter.get(), SubstituteReplacementCharacter, nullptr, nullptr,
                            nullptr, &error);
    }
    return converter;
}

// ICU takes lengths as int32_t and reads -1 as "ends at the terminator". Without this check a
// length of 4294967295 would turn into exactly that.
int32_t CheckedLength(std::size_t length) {
    if (length > static_cast<std::size_t>(INT32_MAX)) {
        throw CliError(kExitConversion, "text too long to convert");
    }
    return static_cast<int32_t>(length);
}

// Both steps measure first, then convert: ICU reports the needed size on a first pass.
std::u16string Decode(UConverter* converter, std::string_view bytes, UErrorCode& error) {
    // With no room for output ICU returns the full length and reports an overflow, which is the
    // expected outcome here and is cleared. Any other error stays set and skips the second pass,
    // so the returned string then holds no converted text.
    int32_t length =
        ucnv_toUChars(converter, nullptr, 0, bytes.data(), CheckedLength(bytes.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        error = U_ZERO_ERROR;
    }
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    if (U_SUCCESS(error) && length > 0) {
        ucnv_toUChars(converter, text.data(), length, bytes.data(), CheckedLength(bytes.size()),
                      &error);
    }
    return text;
}

// An error left by Decode makes ICU return 0 at once, so the result is empty and the first error
// survives.
std::string Encode(UConverter* converter, const std::u16string& text, UErrorCode& error) {
    int32_t length =
        ucnv_fromUChars(converter, nullptr, 0, text.data(), CheckedLength(text.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        error = U_ZERO_ERROR;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    // The string has room for exactly the measured bytes and none for ICU's terminator; ICU
    // reports that as a warning, which U_FAILURE ignores.
    if (U_SUCCESS(error) && length > 0) {
        ucnv_fromUChars(converter, bytes.data(), length, text.data(), CheckedLength(text.size()),
                        &error);
    }
    return bytes;
}

}  // namespace

// The library would fall back to its default with a warning; a person at a terminal is better
// served by a stop that names the value before anything is sent.
CodePage CodePage::FromEnvironment() {
    const char* value = std::getenv(settings::kAnsiCodePageVariable);
    const std::string setting =
        value != nullptr && *value != '\0' ? value : settings::kDefaultAnsiCodePage;
    CodePage codePage(setting);
    UErrorCode error = U_ZERO_ERROR;
    // Opened here directly, not through OpenConverter, so that an unknown name is reported below
    // with the quoted setting and its reason.
    Converter converter(ucnv_open(codePage.converterName_.c_str(), &error));
    const bool known = U_SUCCESS(error);
    // The order matters: the converter is null when the name is unknown, and the markup test then
    // does not run.
    if (!known || !platform::CarriesAsciiMarkup(converter.get())) {
        throw CliError(kExitConversion, std::string(settings::kAnsiCodePageVariable) + ' ' +
                                            settings::QuotedSettingValue(setting) + ' ' +
                                            (known ? settings::kCodePageNotAsciiReason
                                                   : settings::kCodePageUnknownReason));
    }
    return codePage;
}

// A number always maps to another name; a charset name maps to itself.
CodePage::CodePage(const std::string& setting)
    : converterName_(settings::ConverterNameFor(setting)),
      displayName_(converterName_ == setting ? setting : "code page " + setting) {}

std::string CodePage::ToUtf8(std::string_view bytes) const {
    Converter from = OpenConverter(converterName_, false);
    Converter to = OpenConverter(kUtf8, false);
    UErrorCode error = U_ZERO_ERROR;
    // One error code runs through both steps, so the single check below covers decoding and
    // encoding.
    std::string utf8 = Encode(to.get(), Decode(from.get(), bytes, error), error);
    if (U_FAILURE(error)) {
        throw CliError(kExitConversion, "cannot convert the library's text from " + displayName_ +
                                            " to UTF-8: " + u_errorName(error));
    }
    return utf8;
}

std::string CodePage::FromUtf8(std::string_view utf8, const std::string& what) const {
    Converter from = OpenConverter(kUtf8, true);
    Converter to = OpenConverter(converterName_, true);
    UErrorCode error = U_ZERO_ERROR;
    // Checked apart from the encoding step, so the message can tell malformed input from a
    // character that the code page lacks.
    std::u16string text = Decode(from.get(), utf8, error);
    if (U_FAILURE(error)) {
        throw CliError(kExitConversion, what + " is not UTF-8 text (" + u_errorName(error) + ")");
    }
    std::string bytes = Encode(to.get(), text, error);
    if (U_FAILURE(error)) {
        throw CliError(kExitConversion, what + " holds a character that " + displayName_ +
                                            " lacks (" + u_errorName(error) + ")");
    }
    return bytes;
}

}  // namespace emrclient::cli
