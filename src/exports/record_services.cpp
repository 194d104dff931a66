// SPDX-License-Identifier: Apache-2.0
#include "exports/record_services.h"

#include "platform/settings.h"
#include "platform/tls_setting.h"

namespace emrclient {

// Picks the endpoint's scheme from the server text and joins server and path with nothing put
// between them.
WebServiceClient ServiceClient(const WideString& server, const char16_t* path) {
    if (settings::StartsWithScheme(server, settings::kHttpsScheme)) {
        return WebServiceClient(u"https://" + server.substr(settings::kHttpsScheme.size()) + path,
                                settings::kServiceNamespace);
    }
    return WebServiceClient(u"http://" + server + path, settings::kServiceNamespace);
}

}  // namespace emrclient
