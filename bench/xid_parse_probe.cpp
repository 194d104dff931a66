// SPDX-License-Identifier: Apache-2.0
// One side of the GetXidData2 comparison in a process of its own, so neither side inherits the
// other's Xerces-C initialisation or heap: xid_bench runs it for every mode in turn.
//
//   xid_parse_probe MODE SIZE ITERATIONS [CPU]
//
// Times ITERATIONS runs (after untimed warm-up runs) over the generated record document of
// SIZE bytes (bench/document_generator.h) and prints "median_seconds: WALL CPU", the median
// wall-clock and CPU time (user and system, so page faults count) of one run. On a shared
// machine the CPU time is the steadier figure: it leaves out the time the process waits for a
// processor. With CPU the process runs on that processor only: the virtual processors of a
// shared machine differ in speed by more than the difference measured, so the two sides of a
// ratio run on the same one, one after the other. The modes:
//   export               GetXidData2 through the loaded library, as a host calls it: the
//                        library's load hook is the process's first Xerces-C initialisation,
//                        so its DOM heap sizes apply; the ANSI-to-UTF-16 conversion is timed.
//   export-first         the same, for the first xid whose element holds text: the match
//                        lies near the start of the text.
//   export-1pct          the same, for the first such xid at or after 1% of the text.
//   export-default-heap  the same after a default XMLPlatformUtils::Initialize() of the host,
//                        so the library's heap sizes do not apply.
//   bare                 a bare DOMLSParser parse of the UTF-16 text prepared outside the
//                        timing, default XMLPlatformUtils::Initialize().
//   bare-library-heap    the same with the library's DOM heap sizes.
//   library-parse        the library's own parse of the prepared UTF-16 text (its safety
//                        settings and depth filter), default initialisation.
//   convert              the ANSI-to-UTF-16 conversion alone.
//   icu-convert          one ICU conversion of the same code page 936 bytes to UTF-16
//                        (ucnv_toUChars, windows-936, the converter opened once) into a
//                        buffer of its own per run, as a conversion to a new string takes.
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <sched.h>
#include <time.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bare_xml_call.h"
#include "document_generator.h"
#include "platform/settings.h"
#include "support/host_library.h"
#include "text/conversions.h"
#include "text/xml_buffer_document.h"
#include "xid_position.h"

namespace {

using namespace xercesc;
using Run = std::function<bool()>;

double CpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    double wall = -1;
    double cpu = -1;
};

// Negative times when a run gave no result.
Timing MedianSeconds(const Run& run, int iterations) {
    const int warmUps = std::max(1, iterations / 4);
    for (int index = 0; index < warmUps; ++index) {
        run();
    }
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int index = 0; index < iterations; ++index) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        const bool ok = run();
        const double cpuTook = CpuSeconds() - cpuStart;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            return Timing{};
        }
        wall.push_back(took.count());
        cpu.push_back(cpuTook);
    }
    return Timing{Median(wall), Median(cpu)};
}

void InitializeWithLibraryHeap() {
    XMLPlatformUtils::Initialize(emrclient::settings::kDomHeapInitialBlock,
                                 emrclient::settings::kDomHeapMaxBlock,
                                 emrclient::settings::kDomHeapMaxPiece);
}

struct ConverterClose {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The measurement of one mode; the objects it needs live as long as the process.
struct Probe {
    std::unique_ptr<emrclient::testing::HostLibrary> library;
    emrclient::WideString wide;
    std::vector<char> buffer;
    std::string xid;
    std::unique_ptr<UConverter, ConverterClose> converter;
    Run run;
};

// The xid an export mode searches for.
std::string XidFor(const std::string& mode, const emrclient::bench::GeneratedDocument& document) {
    if (mode == "export-first") {
        return document.firstTextXid;
    }
    if (mode == "export-1pct") {
        return emrclient::bench::TextXidAtOnePercent(document.text).xid;
    }
    return document.lastXid;
}

// One conversion of the whole text into a buffer that holds a unit per byte at most.
bool MakeIcuConversion(const emrclient::bench::GeneratedDocument& document, Probe& probe) {
    UErrorCode status = U_ZERO_ERROR;
    probe.converter.reset(ucnv_open("windows-936", &status));
    if (U_FAILURE(status)) {
        return false;
    }
    probe.run = [&document, &probe] {
        const auto capacity = static_cast<std::int32_t>(document.text.size() + 1);
        const std::unique_ptr<UChar[]> units(new UChar[static_cast<std::size_t>(capacity)]);
        UErrorCode error = U_ZERO_ERROR;
        const std::int32_t length =
            ucnv_toUChars(probe.converter.get(), units.get(), capacity, document.text.data(),
                          static_cast<std::int32_t>(document.text.size()), &error);
        return U_SUCCESS(error) && length > 0 && units[0] == u'<';
    };
    return true;
}

bool MakeProbe(const std::string& mode, const emrclient::bench::GeneratedDocument& document,
               Probe& probe) {
    if (mode == "icu-convert") {
        return MakeIcuConversion(document, probe);
    }
    if (mode == "export" || mode == "export-first" || mode == "export-1pct" ||
        mode == "export-default-heap") {
        if (mode == "export-default-heap") {
            XMLPlatformUtils::Initialize();
        }
        probe.library = std::make_unique<emrclient::testing::HostLibrary>();
        auto getXidData2 = probe.library->GetXidData2();
        probe.buffer.assign(2049, '\0');
        probe.xid = XidFor(mode, document);
        probe.run = [&document, &probe, getXidData2] {
            const bool found =
                getXidData2(document.text.c_str(), probe.xid.c_str(), probe.buffer.data()) == 1;
            return found && probe.buffer[0] != '\0';
        };
        return true;
    }
    if (mode == "bare" || mode == "library-parse" || mode == "convert") {
        XMLPlatformUtils::Initialize();
    } else if (mode == "bare-library-heap") {
        InitializeWithLibraryHeap();
    } else {
        return false;
    }
    probe.wide = emrclient::AnsiToWide(document.text.c_str());
    if (mode == "convert") {
        probe.run = [&document] { return !emrclient::AnsiToWide(document.text.c_str()).empty(); };
    } else if (mode == "library-parse") {
        probe.run = [&probe] {
            emrclient::XmlBufferDocument holder(probe.wide);
            return holder.GetDocument() != nullptr;
        };
    } else {
        probe.run = [&probe] {
            return emrclient::bench::BareParse(probe.wide.data(),
                                               probe.wide.size() * sizeof(char16_t),
                                               XMLUni::fgUTF16LEncodingString);
        };
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s MODE SIZE ITERATIONS [CPU]\n", argv[0]);
        return 2;
    }
    if (argc == 5) {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        CPU_SET(std::atoi(argv[4]), &cpus);
        if (::sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
            std::perror("sched_setaffinity");
            return 1;
        }
    }
    const std::string mode = argv[1];
    const auto size = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    const int iterations = std::atoi(argv[3]);
    try {
        const emrclient::bench::GeneratedDocument& document =
            emrclient::bench::CachedRecordDocument(size);
        Probe probe;
        if (!MakeProbe(mode, document, probe)) {
            std::fprintf(stderr, "%s: unknown mode %s\n", argv[0], mode.c_str());
            return 2;
        }
        const Timing timing = MedianSeconds(probe.run, std::max(1, iterations));
        if (timing.wall < 0) {
            std::fprintf(stderr, "%s: %s gave no result\n", argv[0], mode.c_str());
            return 1;
        }
        std::printf("median_seconds: %.9f %.9f\n", timing.wall, timing.cpu);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    // The process ends without terminating Xerces-C: nothing after the measurement counts.
    return 0;
}
