// SPDX-License-Identifier: Apache-2.0
// The Linux library's side of the GetXidData2 comparison with the DLL under Wine
// (scripts/bench): the same export over the same file's text, timed as the DLL's side times it
// (bench/wine/wine_calls.c --xid). With --write it first writes the generated record document
// of that size (bench/document_generator.h) to the file, which the Windows side cannot
// generate (it has no ICU), and prints the xid of its last element that carries one.
//
//   xid_file_calls --write SIZE FILE
//   xid_file_calls FILE XID RUNS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document_generator.h"
#include "support/host_library.h"

namespace {

int WriteDocument(const char* size, const char* path) {
    const emrclient::bench::GeneratedDocument& document =
        emrclient::bench::CachedRecordDocument(std::strtoull(size, nullptr, 10));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(document.text.data(), static_cast<std::streamsize>(document.text.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "xid_file_calls: cannot write %s\n", path);
        return 1;
    }
    std::printf("xid: %s\n", document.lastXid.c_str());
    return 0;
}

// One untimed run first, as the DLL's side does.
int TimeRuns(const char* path, const char* xid, int runs) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const emrclient::testing::HostLibrary library;
    auto getXidData2 = library.GetXidData2();
    std::vector<char> result(2049, '\0');
    if (text.empty() || getXidData2(text.c_str(), xid, result.data()) != 1 || result[0] == '\0') {
        std::fprintf(stderr, "xid_file_calls: GetXidData2 over %s gave no result\n", path);
        return 1;
    }
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        getXidData2(text.c_str(), xid, result.data());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds.push_back(took.count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("median_seconds: %.9f\n", seconds[seconds.size() / 2]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "--write") {
            return WriteDocument(argv[2], argv[3]);
        }
        if (argc == 4) {
            return TimeRuns(argv[1], argv[2], std::max(1, std::atoi(argv[3])));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s --write SIZE FILE | %s FILE XID RUNS\n", argv[0], argv[0]);
    return 2;
}
