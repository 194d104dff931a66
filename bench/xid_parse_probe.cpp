// One side of the GetXidData2 comparison in a process of its own, so neither side inherits the
// other's Xerces-C initialisation or heap: xid_bench runs it for every mode in turn.
//
//   xid_parse_probe MODE SIZE ITERATIONS
//
// Times ITERATIONS runs (after untimed warm-up runs) over the generated record document of
// SIZE bytes (bench/document_generator.h) and prints "median_seconds: S". The modes:
//   export               GetXidData2 through the loaded library, as a host calls it: the
//                        library's load hook is the process's first Xerces-C initialisation,
//                        so its DOM heap sizes apply; the ANSI-to-UTF-16 conversion is timed.
//   export-default-heap  the same after a default XMLPlatformUtils::Initialize() of the host,
//                        so the library's heap sizes do not apply.
//   bare                 a bare DOMLSParser parse of the UTF-16 text prepared outside the
//                        timing, default XMLPlatformUtils::Initialize().
//   bare-library-heap    the same with the library's DOM heap sizes.
//   library-parse        the library's own parse of the prepared UTF-16 text (its safety
//                        settings and depth filter), default initialisation.
//   convert              the ANSI-to-UTF-16 conversion alone.
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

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

namespace {

using namespace xercesc;
using Run = std::function<bool()>;

double MedianSeconds(const Run& run, int iterations) {
    const int warmUps = std::max(1, iterations / 4);
    for (int index = 0; index < warmUps; ++index) {
        run();
    }
    std::vector<double> seconds;
    for (int index = 0; index < iterations; ++index) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            return -1;
        }
        seconds.push_back(took.count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

void InitializeWithLibraryHeap() {
    XMLPlatformUtils::Initialize(emrclient::settings::kDomHeapInitialBlock,
                                 emrclient::settings::kDomHeapMaxBlock,
                                 emrclient::settings::kDomHeapMaxPiece);
}

// The measurement of one mode; the objects it needs live as long as the process.
struct Probe {
    std::unique_ptr<emrclient::testing::HostLibrary> library;
    emrclient::WideString wide;
    std::vector<char> buffer;
    Run run;
};

bool MakeProbe(const std::string& mode, const emrclient::bench::GeneratedDocument& document,
               Probe& probe) {
    if (mode == "export" || mode == "export-default-heap") {
        if (mode == "export-default-heap") {
            XMLPlatformUtils::Initialize();
        }
        probe.library = std::make_unique<emrclient::testing::HostLibrary>();
        auto getXidData2 = probe.library->GetXidData2();
        probe.buffer.assign(2049, '\0');
        probe.run = [&document, &probe, getXidData2] {
            return getXidData2(document.text.c_str(), document.lastXid.c_str(),
                               probe.buffer.data()) == 1 &&
                   probe.buffer[0] != '\0';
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MODE SIZE ITERATIONS\n", argv[0]);
        return 2;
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
        const double seconds = MedianSeconds(probe.run, std::max(1, iterations));
        if (seconds < 0) {
            std::fprintf(stderr, "%s: %s gave no result\n", argv[0], mode.c_str());
            return 1;
        }
        std::printf("median_seconds: %.9f\n", seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    // The process ends without terminating Xerces-C: nothing after the measurement counts.
    return 0;
}
