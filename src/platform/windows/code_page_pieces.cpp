// SPDX-License-Identifier: Apache-2.0
// Windows' MultiByteToWideChar converts whole texts only: it keeps nothing of a character cut
// by the end of its input, so a text cannot be decoded in pieces and every code page keeps
// the whole conversion.
#include "platform/code_page_pieces.h"

namespace emrclient::platform {

std::unique_ptr<PieceDecoder> OpenMarkupPieceDecoder(const CodePage&) {
    return nullptr;
}

}  // namespace emrclient::platform
