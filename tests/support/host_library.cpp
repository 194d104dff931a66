/*
 * Gives HostLibrary its default path, compiled in through the EMRCLIENT_LIBRARY_PATH macro.
 */
#include "support/host_library.h"

namespace emrclient::testing {

const char* LibraryPath() {
    return EMRCLIENT_LIBRARY_PATH;
}

}  // namespace emrclient::testing
