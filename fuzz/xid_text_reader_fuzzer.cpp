// SPDX-License-Identifier: Apache-2.0
// The one-pass xid reader against the DOM walk it keeps for the texts it leaves to a tree
// (FindXidTextInTree, exports/xid_tree_text.h) on arbitrary texts and values: both must give
// GetXidData2 the same answer, text for text, and agree on when there is none (no document, or a
// parser exception, which the export turns into 0 as well). The reader runs twice: over the whole
// decoded text, and over the bytes decoded in pieces (text/ansi_text_pieces.h) in a code page and
// with a piece length the input picks.
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "exports/xid_text_reader.h"
#include "exports/xid_tree_text.h"
#include "platform/code_page.h"
#include "platform/code_page_pieces.h"
#include "platform/settings.h"
#include "text/ansi_text_pieces.h"
#include "text/conversions.h"
#include "xid_answers.h"

namespace {

using emrclient::WideString;

using emrclient::fuzz::DescribeAnswer;
using emrclient::fuzz::OnePassAnswer;

std::optional<WideString> Reference(const WideString& text, const WideString& value) {
    return emrclient::fuzz::TreeAnswer(text, value);
}

std::optional<WideString> OnePass(const WideString& text, const WideString& value) {
    return OnePassAnswer(text, value, [&]() -> const WideString& { return text; });
}

// The code pages that decode in pieces in both ways their bytes carry markup: 936 (the
// default, whose second bytes may be ']'), UTF-8 and 1252.
const char* const kPieceCodePages[] = {"windows-936", "UTF-8", "windows-1252"};

[[noreturn]] void Differs(const char* what, const std::optional<WideString>& answer,
                          const std::optional<WideString>& reference) {
    std::fprintf(stderr, "xid text reader: the %s answer (%s) differs from the DOM walk's (%s)\n",
                 what, DescribeAnswer(answer).c_str(), DescribeAnswer(reference).c_str());
    std::abort();
}

// The bytes decoded in pieces against the DOM walk over their whole decoded text (given when it
// is the system ANSI code page's, already read).
void CheckPieces(const std::string& bytes, const WideString& value, std::size_t size,
                 const std::optional<WideString>& referenceIn936) {
    const char* name = kPieceCodePages[size % std::size(kPieceCodePages)];
    const std::size_t pieceBytes = 1 + (size / std::size(kPieceCodePages)) % 23;
    const emrclient::platform::CodePage cp{name};
    std::optional<WideString> reference = referenceIn936;
    if (cp.converterName != emrclient::platform::SystemAnsiCodePage().converterName) {
        reference =
            Reference(emrclient::platform::DecodeAll(cp, bytes.data(), bytes.size()), value);
    }
    emrclient::AnsiTextInPieces text(bytes, cp, emrclient::platform::OpenMarkupPieceDecoder(cp),
                                     pieceBytes);
    const std::optional<WideString> inPieces =
        OnePassAnswer(text, value, [&]() -> const WideString& { return text.Whole(); });
    if (inPieces != reference) {
        std::fprintf(stderr, "in %s, pieces of %zu bytes\n", name, pieceBytes);
        Differs("in-pieces", inPieces, reference);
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
    const std::optional<WideString> onePass = OnePass(text, value);
    const std::optional<WideString> reference = Reference(text, value);
    if (onePass != reference) {
        Differs("one-pass", onePass, reference);
    }
    CheckPieces(bytes, value, size, reference);
    return 0;
}
