// SPDX-License-Identifier: Apache-2.0
// The reply envelope readers kept across calls: a capped process-wide pool
// (settings::kReplyReaderPoolSlots), emptied by the library's stop sequence before Xerces-C is
// terminated.
#pragma once

#include <memory>

#include "platform/object_pool.h"
#include "platform/settings.h"
#include "soap/envelope_reader.h"

namespace emrclient {

using EnvelopeReaderPool = platform::ObjectPool<EnvelopeReader, settings::kReplyReaderPoolSlots>;

// A reader for one call: an idle one, or a new one; given back afterwards unless it may not
// serve again (EnvelopeReader::reusable).
class PooledEnvelopeReader {
  public:
    PooledEnvelopeReader();
    ~PooledEnvelopeReader();
    PooledEnvelopeReader(const PooledEnvelopeReader&) = delete;
    PooledEnvelopeReader& operator=(const PooledEnvelopeReader&) = delete;

    EnvelopeReader* operator->() const { return reader_.get(); }

  private:
    std::unique_ptr<EnvelopeReader> reader_;
};

}  // namespace emrclient
