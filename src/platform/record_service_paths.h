// SPDX-License-Identifier: Apache-2.0
// Where the record system's three web services are served on a server.
//
// This header is shared on purpose with the command-line host, whose `check` asks each of
// these paths for its service description: it must ask exactly where the library sends its
// requests. So it stays header-only and depends on the standard library alone. The library's
// table of methods (exports/record_services.h) takes its paths from here.
#pragma once

#include <array>

namespace emrclient::settings {

inline constexpr char kBaseRecordServicePath[] = "/wsORDO/wsORDO.dll?Handler=BaseEMRService";
inline constexpr char kTemperatureServicePath[] = "/wsORDO/wsORDO.dll?Handler=wstemperatureService";
inline constexpr char kLisPacsServicePath[] = "/wsORDO/wsORDO.dll?Handler=LisPacsService";

// Every record service, in the order the record types use them.
inline constexpr std::array<const char*, 3> kRecordServicePaths = {
    kBaseRecordServicePath, kTemperatureServicePath, kLisPacsServicePath};

}  // namespace emrclient::settings
