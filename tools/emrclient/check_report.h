// SPDX-License-Identifier: Apache-2.0
// `emrclient check`'s report: the settings, then each server's steps and the verdict, for a
// person (check_report_text.cpp) or for tools with --json (check_report_json.cpp).
#pragma once

#include <string>
#include <vector>

#include "check_probe.h"
#include "check_settings.h"
#include "report_text.h"

namespace emrclient::cli {

// The library's bytes (host names, the standby value) as UTF-8, for the report. The log's
// path is a file name, bytes as the file system takes them, and is shown as it stands.
class Shown {
  public:
    explicit Shown(const CheckSettings& settings) : settings_(settings) {}
    std::string operator()(const std::string& bytes) const {
        return Printable(settings_.codePage.ToUtf8(bytes));
    }

  private:
    const CheckSettings& settings_;
};

// The settings block of ReportText (check_report_settings.cpp).
std::string SettingsText(const CheckSettings& settings);

std::string ReportText(const CheckSettings& settings, const std::vector<ServerProbe>& probes);
std::string ReportJson(const CheckSettings& settings, const std::vector<ServerProbe>& probes);

}  // namespace emrclient::cli
