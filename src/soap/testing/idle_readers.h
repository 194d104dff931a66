// SPDX-License-Identifier: Apache-2.0
// For tests only: the pool of reply envelope readers itself (soap/envelope_reader_pool.h).
#pragma once

#include "soap/envelope_reader_pool.h"

namespace emrclient {

EnvelopeReaderPool& IdleEnvelopeReaders();

}  // namespace emrclient
