// SPDX-License-Identifier: Apache-2.0
// The plain xid scanner (exports/plain_xid_reader.h) against the one-pass reader and the DOM
// walk it stands in front of, on arbitrary texts and values: where the scanner answers, both
// must give the same text; where it gives up, nothing is checked, as the chain behind it then
// reads the text. The scanner runs twice: over the whole decoded text, and over the bytes
// decoded in pieces (text/ansi_text_pieces.h) in a code page and with a piece length the input
// picks, which must answer as over the whole text of that code page; and over the bytes taken
// as UTF-16 units.
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "exports/plain_xid_reader.h"
#include "platform/code_page.h"
#include "platform/code_page_pieces.h"
#include "text/ansi_text_pieces.h"
#include "text/conversions.h"
#include "xid_answers.h"

namespace {

using emrclient::WideString;

using emrclient::fuzz::DescribeAnswer;

std::optional<WideString> Tree(const WideString& text, const WideString& value) {
    return emrclient::fuzz::TreeAnswer(text, value);
}

// The chain behind the scanner, as GetXidData2 runs it.
std::optional<WideString> OnePass(const WideString& text, const WideString& value) {
    return emrclient::fuzz::OnePassAnswer(text, value, [&]() -> const WideString& { return text; });
}

[[noreturn]] void Differs(const char* what, const std::optional<WideString>& answer,
                          const std::optional<WideString>& other) {
    std::fprintf(stderr, "plain xid reader: its answer (%s) differs from the %s (%s)\n",
                 DescribeAnswer(answer).c_str(), what, DescribeAnswer(other).c_str());
    std::abort();
}

// Where the scanner answers over text, the answer of the one-pass chain and of the tree.
void CheckAgainstChain(const std::optional<WideString>& plain, const WideString& text,
                       const WideString& value) {
    if (!plain) {
        return;
    }
    const std::optional<WideString> tree = Tree(text, value);
    if (plain != tree) {
        Differs("DOM walk's", plain, tree);
    }
    const std::optional<WideString> onePass = OnePass(text, value);
    if (plain != onePass) {
        Differs("one-pass reader's", plain, onePass);
    }
}

// The code pages that decode in pieces in both ways their bytes carry markup: 936 (the
// default, whose second bytes may be ']'), UTF-8 and 1252.
const char* const kPieceCodePages[] = {"windows-936", "UTF-8", "windows-1252"};

// The bytes decoded in pieces against the scanner over their whole decoded text, and where it
// answers, against the chain over that text.
void CheckPieces(const std::string& bytes, const WideString& value, std::size_t size) {
    const char* name = kPieceCodePages[size % std::size(kPieceCodePages)];
    const std::size_t pieceBytes = 1 + (size / std::size(kPieceCodePages)) % 23;
    const emrclient::platform::CodePage cp{name};
    const WideString whole = emrclient::platform::DecodeAll(cp, bytes.data(), bytes.size());
    const std::optional<WideString> wholeAnswer = emrclient::ReadPlainXidText(whole, value);
    emrclient::AnsiTextInPieces text(bytes, cp, emrclient::platform::OpenMarkupPieceDecoder(cp),
                                     pieceBytes);
    const std::optional<WideString> inPieces = emrclient::ReadPlainXidText(text, value);
    if (inPieces != wholeAnswer) {
        std::fprintf(stderr, "in %s, pieces of %zu bytes\n", name, pieceBytes);
        Differs("answer over the whole text", inPieces, wholeAnswer);
    }
    if (cp.converterName != emrclient::platform::SystemAnsiCodePage().converterName) {
        CheckAgainstChain(wholeAnswer, whole, value);
    }
}

}  // namespace

// The fuzzer links the library's objects without its load hook, so it starts Xerces-C itself,
// once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<emrclient::fuzz::DecodedXidInput> input =
        emrclient::fuzz::DecodeXidInput(data, size);
    if (!input) {
        return 0;
    }
    const auto& [bytes, text, value] = *input;
    CheckAgainstChain(emrclient::ReadPlainXidText(text, value), text, value);
    CheckPieces(bytes, value, size);
    // The same bytes taken as UTF-16 units two by two, so the scanner meets what no code page
    // decodes to: lone surrogates, U+FFFE and U+FFFF, every control.
    WideString units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    CheckAgainstChain(emrclient::ReadPlainXidText(units, value), units, value);
    return 0;
}
