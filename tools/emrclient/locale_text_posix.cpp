// SPDX-License-Identifier: Apache-2.0
#include "locale_text.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <atomic>
#include <climits>
#include <memory>
#include <type_traits>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

constexpr const char* kAscii = "US-ASCII";

std::atomic<bool> replaced{false};

// ICU's own substitution, noted: the user is told once how to see what was replaced.
void NoteSubstitute(const void* context, UConverterFromUnicodeArgs* arguments, const UChar* units,
                    int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                    UErrorCode* error) {
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        replaced = true;
    }
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(context, arguments, units, length, codePoint, reason, error);
}
constexpr UChar kReplacement = 0xFFFD;
constexpr UChar kQuestionMark = u'?';

struct LocaleFreer {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using Locale = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFreer>;

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

int32_t CheckedLength(std::size_t length) {
    if (length > static_cast<std::size_t>(INT32_MAX)) {
        throw CliError(kExitConversion, "text too long to convert");
    }
    return static_cast<int32_t>(length);
}

Converter OpenUtf8Decoder() {
    UErrorCode error = U_ZERO_ERROR;
    // ICU's UTF-8 converter reads a byte that is no UTF-8 as U+FFFD.
    Converter converter(ucnv_open("UTF-8", &error));
    if (U_FAILURE(error)) {
        throw CliError(kExitConversion,
                       std::string("cannot open ICU's UTF-8 converter: ") + u_errorName(error));
    }
    return converter;
}

// The charset's converter, substituting U+FFFD, or "?" where the charset has no U+FFFD.
Converter OpenEncoder(const std::string& charset) {
    UErrorCode error = U_ZERO_ERROR;
    Converter converter(ucnv_open(charset.c_str(), &error));
    if (U_FAILURE(error)) {
        error = U_ZERO_ERROR;
        converter.reset(ucnv_open(kAscii, &error));
    }
    if (U_SUCCESS(error)) {
        ucnv_setFromUCallBack(converter.get(), NoteSubstitute, nullptr, nullptr, nullptr, &error);
    }
    if (U_SUCCESS(error)) {
        ucnv_setSubstString(converter.get(), &kReplacement, 1, &error);
        if (U_FAILURE(error)) {
            error = U_ZERO_ERROR;
            ucnv_setSubstString(converter.get(), &kQuestionMark, 1, &error);
        }
    }
    if (U_FAILURE(error)) {
        throw CliError(kExitConversion, "cannot open a converter for the locale's charset " +
                                            charset + ": " + u_errorName(error));
    }
    return converter;
}

// Both steps measure first, then convert: ICU reports the needed size on a first pass.
std::u16string Decode(UConverter* converter, std::string_view bytes, UErrorCode& error) {
    const int32_t size = CheckedLength(bytes.size());
    int32_t length = ucnv_toUChars(converter, nullptr, 0, bytes.data(), size, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        error = U_ZERO_ERROR;
    }
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    if (U_SUCCESS(error) && length > 0) {
        ucnv_toUChars(converter, text.data(), length, bytes.data(), size, &error);
    }
    return text;
}

std::string Encode(UConverter* converter, const std::u16string& text, UErrorCode& error) {
    const int32_t size = CheckedLength(text.size());
    int32_t length = ucnv_fromUChars(converter, nullptr, 0, text.data(), size, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        error = U_ZERO_ERROR;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (U_SUCCESS(error) && length > 0) {
        ucnv_fromUChars(converter, bytes.data(), length, text.data(), size, &error);
    }
    return bytes;
}

}  // namespace

// newlocale rather than setlocale: the library takes the charset of the calling thread's
// locale for its HTTP header texts, and the program keeps it the C locale the library has
// always been called in. LC_CTYPE alone decides the charset, as it does for setlocale.
std::string LocaleCharset() {
    Locale locale(newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0)));
    if (!locale) {
        return nl_langinfo(CODESET);  // a locale that is not installed: the C locale's
    }
    return nl_langinfo_l(CODESET, locale.get());
}

bool IsUtf8Charset(const std::string& charset) {
    return ucnv_compareNames(charset.c_str(), "UTF-8") == 0;
}

std::string Utf8ToCharset(std::string_view utf8, const std::string& charset) {
    Converter from = OpenUtf8Decoder();
    Converter to = OpenEncoder(charset);
    UErrorCode error = U_ZERO_ERROR;
    std::string bytes = Encode(to.get(), Decode(from.get(), utf8, error), error);
    if (U_FAILURE(error)) {
        throw CliError(kExitConversion, "cannot convert a text to the locale's charset " + charset +
                                            ": " + u_errorName(error));
    }
    return bytes;
}

bool CharactersWereReplaced() {
    return replaced;
}

}  // namespace emrclient::cli
