// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <stdexcept>
#include <string_view>
#include <vector>

namespace exportname {

// Why a file cannot be changed safely; the file is then left as it was.
class ElfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class RenameResult { kRenamed, kAlreadyRenamed };

// Gives dynamic symbol `old_name` the name `new_name` (same length) in the ELF shared object held
// in `image`, and rebuilds its SysV hash table. kAlreadyRenamed, with `image` untouched, when
// `new_name` is exported and `old_name` is not. Throws ElfError, with `image` untouched, when the
// rename is not safe.
RenameResult RenameDynamicSymbol(std::vector<unsigned char>& image, std::string_view old_name,
                                 std::string_view new_name);

}  // namespace exportname
