// SPDX-License-Identifier: Apache-2.0
// The library as a Windows host loads it: LoadLibraryW, then GetProcAddress by name.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "exit_status.h"
#include "library_loader.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

constexpr const char* kDllName = "emrclient.dll";

// Texts of this program are in the ANSI code page, as its arguments are.
std::wstring Wide(const std::string& path) {
    return windows::ToWide(path, CP_ACP, false).value_or(std::wstring());
}

std::string Narrow(const std::wstring& path) {
    return windows::FromWide(path, CP_ACP, false).value_or(std::string());
}

// The full name of a module's file; the program's own for nullptr.
std::wstring ModuleFile(HMODULE module) {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return std::wstring();
        }
        // A name that does not fit is cut and fills the buffer.
        if (length < name.size()) {
            return std::wstring(name.data(), length);
        }
        name.resize(name.size() * 2);
    }
}

HMODULE Module(void* handle) {
    return static_cast<HMODULE>(handle);
}

}  // namespace

// The DLL beside the program, where the zip puts it and where a host keeps it.
std::vector<std::string> DefaultLibraryCandidates() {
    const std::string program = Narrow(ModuleFile(nullptr));
    const std::string::size_type slash = program.find_last_of("\\/");
    const std::string dir = slash == std::string::npos ? "." : program.substr(0, slash);
    return {dir + "\\" + kDllName};
}

bool LibraryFileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

LoadedLibrary::LoadedLibrary(const std::string& path)
    : path_(path), handle_(LoadLibraryW(Wide(path).c_str())) {
    if (handle_ == nullptr) {
        throw CliError(kExitLibraryNotLoadable, "cannot load the library " + path + ": " +
                                                    windows::SystemErrorText(GetLastError()));
    }
}

LoadedLibrary::~LoadedLibrary() {
    FreeLibrary(Module(handle_));
}

std::string LoadedLibrary::LoadedFile() const {
    const std::wstring file = ModuleFile(Module(handle_));
    return file.empty() ? path_ : Narrow(file);
}

// VS_FIXEDFILEINFO's file version, the one Explorer shows, as four numbers.
std::optional<std::string> LoadedLibrary::FileVersion() const {
    const std::wstring file = ModuleFile(Module(handle_));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> block(size);
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), L"\\", &fixed, &fixedSize) ||
        fixedSize < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u",
                  static_cast<unsigned>(HIWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(HIWORD(info->dwFileVersionLS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionLS)));
    return std::string(text);
}

void* LoadedLibrary::FindSymbol(const char* name) const {
    const FARPROC symbol = GetProcAddress(Module(handle_), name);
    if (symbol == nullptr) {
        throw CliError(kExitMissingExport,
                       "the library has no export " + std::string(name) + " (" + path_ + ")");
    }
    return reinterpret_cast<void*>(symbol);
}

}  // namespace emrclient::cli
