// SPDX-License-Identifier: Apache-2.0
#include "elf_image.h"

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sysv_hash.h"

namespace exportname {
namespace {

// Renames one dynamic symbol in an ELF image held in memory without moving anything: the name is
// overwritten in .dynstr and the SysV hash table is rebuilt in its old place. RenameDynamicSymbol
// checks the names and the identification bytes, then picks the 32-bit or 64-bit form of
// DynamicSymbols. Its constructor reads and checks the tables, and its Rename makes the change.
// Problems are reported by throwing ElfError, and since the work is done on a copy, the caller's
// image changes only on success.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "ELF fields are read in host byte order");

// Bundles the record types of one ELF class, so that DynamicSymbols is written once and
// instantiated for both.
template <class EhdrT, class ShdrT, class SymT, class DynT, class VerdefT, class VerdauxT,
          class VerneedT, class VernauxT>
struct ElfTypes {
    using Ehdr = EhdrT;
    using Shdr = ShdrT;
    using Sym = SymT;
    using Dyn = DynT;
    using Verdef = VerdefT;
    using Verdaux = VerdauxT;
    using Verneed = VerneedT;
    using Vernaux = VernauxT;
};
using Elf32Types = ElfTypes<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Elf32_Dyn, Elf32_Verdef,
                            Elf32_Verdaux, Elf32_Verneed, Elf32_Vernaux>;
using Elf64Types = ElfTypes<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Elf64_Dyn, Elf64_Verdef,
                            Elf64_Verdaux, Elf64_Verneed, Elf64_Vernaux>;

// A reference into .dynstr other than the renamed symbol's own name.
struct StringRef {
    // Counted from the start of .dynstr, not of the file.
    std::uint64_t offset;
    // Says who uses the string; it appears only in the error message of CheckNotShared.
    std::string owner;
};

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Works directly on the caller's byte vector, which must outlive the object and must not be
// resized, because names_ points into it.
template <class T>
class DynamicSymbols {
  public:
    // The order matters: the sections are needed to find the tables, the table indices to check
    // .dynamic and read names, and the number of names to check the hash header.
    explicit DynamicSymbols(std::vector<unsigned char>& bytes) : bytes_(bytes) {
        LoadSections();
        FindTables();
        CheckDynamicSection();
        LoadSymbolNames();
        CheckHashHeader();
    }

    // Exactly one symbol may have the old name and none the new one. If only the new name is
    // present, an earlier run has done the work and nothing is written. The names must be of equal
    // length, which RenameDynamicSymbol ensures.
    RenameResult Rename(std::string_view old_name, std::string_view new_name) {
        const std::vector<std::size_t> old_hits = SymbolsNamed(old_name);
        const std::vector<std::size_t> new_hits = SymbolsNamed(new_name);
        if (old_hits.empty() && !new_hits.empty()) {
            return RenameResult::kAlreadyRenamed;
        }
        if (old_hits.empty()) {
            throw ElfError("no dynamic symbol is named " + Quoted(old_name));
        }
        if (old_hits.size() > 1) {
            throw ElfError(std::to_string(old_hits.size()) + " dynamic symbols are named " +
                           Quoted(old_name));
        }
        if (!new_hits.empty()) {
            throw ElfError("both " + Quoted(old_name) + " and " + Quoted(new_name) +
                           " are dynamic symbols");
        }
        const std::size_t index = old_hits.front();
        // Has to come before the write: once the bytes have changed, anything else that shares
        // them is renamed too.
        CheckNotShared(index, name_offsets_[index], old_name.size());
        // Only the characters are replaced; the terminator stays where it is because the lengths
        // are equal.
        Write(sections_[dynstr_], name_offsets_[index], new_name.data(), new_name.size());
        // A symbol's bucket depends on its name, so with the old table a lookup of the new name
        // could search the wrong chain.
        RewriteHash();
        return RenameResult::kRenamed;
    }

  private:
    using Shdr = typename T::Shdr;

    // Copies the record out instead of casting a pointer, as an offset from the file need not be
    // aligned for V. The caller passes sizeof(V) as the size, so the range checked is the range
    // copied.
    template <class V>
    V ReadAt(std::uint64_t offset, std::uint64_t size, const char* what) const {
        RequireInFile(offset, size, what);
        V value;
        std::memcpy(&value, bytes_.data() + offset, sizeof(V));
        return value;
    }

    // Reads a V at `offset` inside the data of `section`.
    template <class V>
    V ReadIn(const Shdr& section, std::uint64_t offset, const char* what) const {
        // Written with a subtraction because offset + sizeof(V) could wrap around; the first test
        // keeps the subtraction from going below zero. In a section of 16 bytes, an 8-byte record
        // at offset 12 is refused, as only 4 bytes remain.
        if (offset > section.sh_size || sizeof(V) > section.sh_size - offset) {
            throw ElfError(std::string(what) + " runs past the end of its section");
        }
        return ReadAt<V>(section.sh_offset + offset, sizeof(V), what);
    }

    // Checks the range against the section only. That the section itself lies in the file was
    // established by RequireSectionData for both tables written here, .dynstr and .hash.
    void Write(const Shdr& section, std::uint64_t offset, const void* data, std::size_t size) {
        if (offset > section.sh_size || size > section.sh_size - offset) {
            throw ElfError("write runs past the end of its section");
        }
        std::memcpy(bytes_.data() + section.sh_offset + offset, data, size);
    }

    void RequireInFile(std::uint64_t offset, std::uint64_t size, const char* what) const {
        if (offset > bytes_.size() || size > bytes_.size() - offset) {
            throw ElfError(std::string(what) + " lies outside the file");
        }
    }

    void LoadSections() {
        const auto header = ReadAt<typename T::Ehdr>(0, sizeof(typename T::Ehdr), "ELF header");
        // The headers are read at a stride of sizeof(Shdr), so a file that states another entry
        // size cannot be read correctly.
        if (header.e_shoff == 0 || header.e_shentsize != sizeof(Shdr)) {
            throw ElfError("the file has no usable section header table");
        }
        const auto first = ReadAt<Shdr>(header.e_shoff, sizeof(Shdr), "section header table");
        // With 0xff00 sections or more, e_shnum is 0 and the count sits in section 0.
        const std::uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
        // Bounds the count before it is multiplied, so the product below cannot overflow. With
        // 64-byte headers, a file of 6400 bytes can hold at most 100.
        if (count > bytes_.size() / sizeof(Shdr)) {
            throw ElfError("section header table lies outside the file");
        }
        RequireInFile(header.e_shoff, count * sizeof(Shdr), "section header table");
        for (std::uint64_t i = 0; i < count; ++i) {
            sections_.push_back(
                ReadAt<Shdr>(header.e_shoff + i * sizeof(Shdr), sizeof(Shdr), "section header"));
        }
    }

    void RequireSectionData(const Shdr& section, const char* what) const {
        // A NOBITS section has a size but takes no bytes in the file, so its offset and size say
        // nothing about readable data.
        if (section.sh_type == SHT_NOBITS) {
            throw ElfError(std::string(what) + " has no data in the file");
        }
        RequireInFile(section.sh_offset, section.sh_size, what);
    }

    // Section 0 is reserved in ELF, so the search starts at 1 and 0 can stand for "not found". A
    // link of 0 accepts a section whatever it links to. The section returned is known to have its
    // data inside the file.
    std::size_t FindUnique(std::uint32_t type, std::uint64_t link, const char* what) const {
        std::size_t found = 0;
        for (std::size_t i = 1; i < sections_.size(); ++i) {
            if (sections_[i].sh_type != type || (link != 0 && sections_[i].sh_link != link)) {
                continue;
            }
            if (found != 0) {
                throw ElfError(std::string("more than one ") + what + " section");
            }
            found = i;
        }
        if (found == 0) {
            throw ElfError(std::string("no ") + what + " section");
        }
        RequireSectionData(sections_[found], what);
        return found;
    }

    void FindTables() {
        // A .gnu.hash table would keep the hash of the old name, so the file is refused before
        // anything is changed.
        for (const Shdr& section : sections_) {
            if (section.sh_type == SHT_GNU_HASH) {
                throw ElfError(
                    "the file has a .gnu.hash section, which this tool does not rebuild; "
                    "link with -Wl,--hash-style=sysv");
            }
        }
        // .dynsym is found first because the rest hangs on it: its sh_link names the string table,
        // and .hash is recognised by its link to .dynsym.
        dynsym_ = FindUnique(SHT_DYNSYM, 0, ".dynsym");
        dynstr_ = sections_[dynsym_].sh_link;
        if (dynstr_ == 0 || dynstr_ >= sections_.size() ||
            sections_[dynstr_].sh_type != SHT_STRTAB) {
            throw ElfError(".dynsym does not link to a string table");
        }
        RequireSectionData(sections_[dynstr_], ".dynstr");
        hash_ = FindUnique(SHT_HASH, dynsym_, ".hash");
        dynamic_ = FindUnique(SHT_DYNAMIC, 0, ".dynamic");
        // CheckNotShared can only protect strings whose users are known. A section of another type
        // linked to .dynstr might refer to the name unseen, so the file is refused.
        for (std::size_t i = 1; i < sections_.size(); ++i) {
            const std::uint32_t type = sections_[i].sh_type;
            if (sections_[i].sh_link == dynstr_ && type != SHT_DYNSYM && type != SHT_DYNAMIC &&
                type != SHT_GNU_verdef && type != SHT_GNU_verneed) {
                throw ElfError("section " + std::to_string(i) + " of type " + std::to_string(type) +
                               " refers to .dynstr in an unknown way");
            }
        }
    }

    // Picks the tags whose value is an offset into .dynstr; these strings must not share bytes
    // with the renamed symbol.
    bool IsStringTag(std::int64_t tag) const {
        switch (tag) {
            case DT_NEEDED:
            case DT_SONAME:
            case DT_RPATH:
            case DT_RUNPATH:
            case DT_AUXILIARY:
            case DT_FILTER:
            case DT_CONFIG:
            case DT_DEPAUDIT:
            case DT_AUDIT:
                return true;
            default:
                return false;
        }
    }

    // The loader finds the tables through .dynamic, the tool through the section headers; both
    // must name the same bytes.
    void CheckAddress(const char* tag_name, std::uint64_t value, std::size_t section) const {
        if (value != sections_[section].sh_addr) {
            throw ElfError(std::string(tag_name) +
                           " in .dynamic does not match the section headers");
        }
    }

    void CheckDynamicSection() {
        const Shdr& dynamic = sections_[dynamic_];
        // The array ends at DT_NULL or at the end of the section, and a last piece too short for a
        // whole entry is not read.
        for (std::uint64_t offset = 0; offset + sizeof(typename T::Dyn) <= dynamic.sh_size;
             offset += sizeof(typename T::Dyn)) {
            const auto entry = ReadIn<typename T::Dyn>(dynamic, offset, ".dynamic entry");
            const std::int64_t tag = entry.d_tag;
            if (tag == DT_NULL) {
                break;
            }
            // Tested here as well as by section type, because the loader goes by this tag and not
            // by the section headers.
            if (tag == DT_GNU_HASH) {
                throw ElfError(".dynamic has a DT_GNU_HASH entry; link with -Wl,--hash-style=sysv");
            }
            if (tag == DT_HASH) {
                CheckAddress("DT_HASH", entry.d_un.d_ptr, hash_);
            } else if (tag == DT_SYMTAB) {
                CheckAddress("DT_SYMTAB", entry.d_un.d_ptr, dynsym_);
            } else if (tag == DT_STRTAB) {
                CheckAddress("DT_STRTAB", entry.d_un.d_ptr, dynstr_);
            } else if (IsStringTag(tag)) {
                other_refs_.push_back({entry.d_un.d_val, "dynamic tag " + std::to_string(tag)});
            }
        }
    }

    // The view points into the image and leaves out the terminator. The search for the zero byte
    // stops at the end of .dynstr, so an unterminated last string is an error and not a read
    // beyond the table.
    std::string_view StringAt(std::uint64_t offset) const {
        const Shdr& strtab = sections_[dynstr_];
        if (offset >= strtab.sh_size) {
            throw ElfError("a name offset lies outside .dynstr");
        }
        const char* begin = reinterpret_cast<const char*>(bytes_.data() + strtab.sh_offset);
        const void* end = std::memchr(begin + offset, '\0', strtab.sh_size - offset);
        if (end == nullptr) {
            throw ElfError("a name in .dynstr has no terminating zero");
        }
        return std::string_view(begin + offset, static_cast<const char*>(end) - (begin + offset));
    }

    // Keeps entry 0 as well, so that a position in names_ and name_offsets_ is the symbol's index,
    // which the hash chains use too. With 24-byte entries, a .dynsym of 240 bytes gives 10 names.
    void LoadSymbolNames() {
        const Shdr& symtab = sections_[dynsym_];
        if (symtab.sh_entsize != sizeof(typename T::Sym) ||
            symtab.sh_size % sizeof(typename T::Sym) != 0) {
            throw ElfError(".dynsym has an unexpected entry size");
        }
        const std::uint64_t count = symtab.sh_size / sizeof(typename T::Sym);
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto symbol =
                ReadIn<typename T::Sym>(symtab, i * sizeof(typename T::Sym), ".dynsym entry");
            name_offsets_.push_back(symbol.st_name);
            names_.push_back(StringAt(symbol.st_name));
        }
        LoadVersionNames();
    }

    void LoadVersionNames() {
        // Goes through the version sections linked to .dynstr, whose names may share bytes with a
        // symbol's name.
        for (const Shdr& section : sections_) {
            if (section.sh_link != dynstr_) {
                continue;
            }
            if (section.sh_type == SHT_GNU_verdef) {
                LoadVerdefNames(section);
            } else if (section.sh_type == SHT_GNU_verneed) {
                LoadVerneedNames(section);
            }
        }
    }

    // Walks a list of definitions, each with its own list of names. vd_aux and vd_next count from
    // the start of the definition, vda_next from the current name entry. A definition at 28 with
    // vd_aux 20 has its first name entry at 48. The counts sh_info and vd_cnt bound both loops,
    // and ReadIn refuses an entry beyond the section.
    void LoadVerdefNames(const Shdr& section) {
        RequireSectionData(section, ".gnu.version_d");
        std::uint64_t offset = 0;
        for (std::uint64_t n = 0; n < section.sh_info; ++n) {
            const auto def = ReadIn<typename T::Verdef>(section, offset, "version definition");
            std::uint64_t aux = offset + def.vd_aux;
            for (std::uint64_t k = 0; k < def.vd_cnt; ++k) {
                const auto name = ReadIn<typename T::Verdaux>(section, aux, "version name");
                other_refs_.push_back({name.vda_name, "a version definition"});
                aux += name.vda_next;
            }
            if (def.vd_next == 0) {
                break;
            }
            offset += def.vd_next;
        }
    }

    // Laid out like the definitions, with offsets relative to the current entry, but each need
    // also refers to a file name through vn_file, which is recorded too.
    void LoadVerneedNames(const Shdr& section) {
        RequireSectionData(section, ".gnu.version_r");
        std::uint64_t offset = 0;
        for (std::uint64_t n = 0; n < section.sh_info; ++n) {
            const auto need = ReadIn<typename T::Verneed>(section, offset, "version need");
            other_refs_.push_back({need.vn_file, "a version need"});
            std::uint64_t aux = offset + need.vn_aux;
            for (std::uint64_t k = 0; k < need.vn_cnt; ++k) {
                const auto name = ReadIn<typename T::Vernaux>(section, aux, "needed version");
                other_refs_.push_back({name.vna_name, "a needed version"});
                aux += name.vna_next;
            }
            if (need.vn_next == 0) {
                break;
            }
            offset += need.vn_next;
        }
    }

    void CheckHashHeader() {
        const Shdr& hash = sections_[hash_];
        if (hash.sh_entsize != sizeof(std::uint32_t)) {
            throw ElfError(".hash has an unexpected entry size");
        }
        // The table consists of 32-bit words: the bucket count, the chain count, the buckets, then
        // the chains.
        nbucket_ = ReadIn<std::uint32_t>(hash, 0, ".hash header");
        const auto nchain = ReadIn<std::uint32_t>(hash, 4, ".hash header");
        // There is one chain word per symbol, so nchain must equal the number of names. With 3
        // buckets and 10 symbols the table needs (2 + 3 + 10) * 4 = 60 bytes. The 2ull makes the
        // sum 64 bits wide, so large counts from the file cannot wrap it. RewriteHash relies on
        // this room.
        if (nbucket_ == 0 || nchain != names_.size() ||
            (2ull + nbucket_ + nchain) * sizeof(std::uint32_t) > hash.sh_size) {
            throw ElfError(".hash does not match .dynsym");
        }
    }

    // Skips the reserved symbol 0 and returns every match, so that Rename can tell a missing name
    // from an ambiguous one.
    std::vector<std::size_t> SymbolsNamed(std::string_view name) const {
        std::vector<std::size_t> hits;
        for (std::size_t i = 1; i < names_.size(); ++i) {
            if (names_[i] == name) {
                hits.push_back(i);
            }
        }
        return hits;
    }

    // The linker merges a name that is the tail of another into it; rewriting the shared bytes
    // would rename both.
    void CheckNotShared(std::size_t index, std::uint64_t begin, std::uint64_t size) const {
        std::vector<StringRef> refs = other_refs_;
        for (std::size_t i = 1; i < names_.size(); ++i) {
            if (i != index) {
                refs.push_back({name_offsets_[i], "dynamic symbol " + Quoted(names_[i])});
            }
        }
        for (const StringRef& ref : refs) {
            const std::uint64_t ref_end = ref.offset + StringAt(ref.offset).size();
            // Two ranges overlap if each starts before the other ends. With "GetData" at 10 to 17,
            // a symbol "Data" at 13 also ends at 17 and is refused, while a string that ends at 9,
            // its zero byte there, is not.
            if (ref.offset < begin + size && ref_end > begin) {
                throw ElfError("the name's bytes in .dynstr are shared with " + ref.owner);
            }
        }
    }

    void RewriteHash() {
        // names_ views the image, so it already holds the new name.
        names_.clear();
        for (std::uint64_t offset : name_offsets_) {
            names_.push_back(StringAt(offset));
        }
        // Keeps the old bucket count, and the number of names is unchanged, so the new table has
        // the size of the old one.
        const SysvHashTable table = BuildSysvHash(names_, nbucket_);
        // Looks each name up in the new table before it is written. The result 0, the reserved
        // symbol, stands for "not found".
        for (std::size_t i = 1; i < names_.size(); ++i) {
            if (LookupSysvHash(table, names_, names_[i]) == 0) {
                throw ElfError("rebuilt .hash does not find " + Quoted(names_[i]));
            }
        }
        const Shdr& hash = sections_[hash_];
        const std::size_t word = sizeof(std::uint32_t);
        // The two count words at the front stay as they are. With 3 buckets, the buckets start at
        // byte 8 and the chains at (2 + 3) * 4 = 20.
        Write(hash, 2 * word, table.buckets.data(), table.buckets.size() * word);
        Write(hash, (2 + table.buckets.size()) * word, table.chains.data(),
              table.chains.size() * word);
    }

    std::vector<unsigned char>& bytes_;
    std::vector<Shdr> sections_;
    // This and the next three are indices into sections_; 0 means not yet found.
    std::size_t dynsym_ = 0;
    std::size_t dynstr_ = 0;
    std::size_t hash_ = 0;
    std::size_t dynamic_ = 0;
    std::uint32_t nbucket_ = 0;
    // Runs parallel to names_ and stays valid through a rename, which changes the bytes at an
    // offset but not the offset.
    std::vector<std::uint64_t> name_offsets_;
    // Views into bytes_, not copies, so a write to .dynstr shows through them.
    std::vector<std::string_view> names_;
    // Filled from .dynamic and the version sections while the object is constructed; the symbols'
    // own names are added in CheckNotShared.
    std::vector<StringRef> other_refs_;
};

template <class T>
RenameResult RenameIn(std::vector<unsigned char>& image, std::string_view old_name,
                      std::string_view new_name) {
    // Work on a copy so that a failure half-way leaves the caller's image as it was.
    std::vector<unsigned char> work = image;
    DynamicSymbols<T> symbols(work);
    const RenameResult result = symbols.Rename(old_name, new_name);
    // When the symbol already has the new name, nothing was written and the image is left alone.
    if (result == RenameResult::kRenamed) {
        image.swap(work);
    }
    return result;
}

}  // namespace

RenameResult RenameDynamicSymbol(std::vector<unsigned char>& image, std::string_view old_name,
                                 std::string_view new_name) {
    // The new name goes into the old one's bytes, so a longer one would run over the terminator
    // into the next string. An empty name would match symbols that have no name.
    if (old_name.empty() || old_name.size() != new_name.size()) {
        throw ElfError("old and new name must be non-empty and of the same length");
    }
    // With equal names, Rename would find the symbol under both and wrongly report two different
    // symbols.
    if (old_name == new_name) {
        throw ElfError("old and new name are the same");
    }
    // The size is tested first, so that the identification bytes read here and below are known to
    // exist.
    if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
        throw ElfError("not an ELF file");
    }
    if (image[EI_DATA] != ELFDATA2LSB || image[EI_VERSION] != EV_CURRENT) {
        throw ElfError("only little-endian ELF files of the current version are supported");
    }
    // The class byte decides the layout of every record read afterwards, so it has to be settled
    // before any table is touched.
    switch (image[EI_CLASS]) {
        case ELFCLASS64:
            return RenameIn<Elf64Types>(image, old_name, new_name);
        case ELFCLASS32:
            return RenameIn<Elf32Types>(image, old_name, new_name);
        default:
            throw ElfError("unknown ELF class");
    }
}

}  // namespace exportname
