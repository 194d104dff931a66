// SPDX-License-Identifier: Apache-2.0
#include "exports/record_services.h"

#include "platform/settings.h"

namespace emrclient {

WebServiceClient ServiceClient(const WideString& server, const char16_t* path) {
    return WebServiceClient(u"http://" + server + path, settings::kServiceNamespace);
}

}  // namespace emrclient
