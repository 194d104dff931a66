// SPDX-License-Identifier: Apache-2.0
// The small call, timed: one untimed call that must succeed, then InitParser once per
// iteration. Every call-cost comparison of the small record times the library this way.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "record_service.h"
#include "small_record.h"

namespace emrclient::bench {

template <typename InitParser>
void TimeSmallCalls(benchmark::State& state, InitParser initParser, const std::string& server) {
    std::vector<char> buffer(SmallResultBytes(), '\0');
    if (initParser(server.c_str(), kResidenceNo, kSmallRecordType, buffer.data()) != 1) {
        state.SkipWithError("InitParser failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            initParser(server.c_str(), kResidenceNo, kSmallRecordType, buffer.data()));
        benchmark::ClobberMemory();
    }
}

}  // namespace emrclient::bench
