// SPDX-License-Identifier: Apache-2.0
#include "soap/envelope_reader_pool.h"

#include <utility>

#include "platform/library_start.h"
#include "soap/testing/idle_readers.h"

namespace emrclient {

namespace {

// Making a reader (a SAX2 reader and its scanner) costs several times what reading a small
// reply does. Made by the static initialisers, before any export can run, and emptied by the
// stop sequence before its own destructor runs at the unload (platform/object_pool.h).
EnvelopeReaderPool idleReaders;

void ReleaseIdleReaders() noexcept {
    idleReaders.Empty();
}

[[maybe_unused]] const bool releasedAtStop =
    (platform::RegisterStopHook(&ReleaseIdleReaders), true);

}  // namespace

EnvelopeReaderPool& IdleEnvelopeReaders() {
    return idleReaders;
}

PooledEnvelopeReader::PooledEnvelopeReader() : reader_(idleReaders.Take()) {
    if (reader_ == nullptr) {
        reader_ = std::make_unique<EnvelopeReader>();
    }
}

PooledEnvelopeReader::~PooledEnvelopeReader() {
    if (reader_->reusable()) {
        idleReaders.Give(std::move(reader_));
    }
}

}  // namespace emrclient
