// SPDX-License-Identifier: Apache-2.0
// Command-line options: "--name value", "--name=value" and flags; "--" ends the options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emrclient::cli {

struct OptionSpec {
    std::string name;  // with the leading "--"
    bool takesValue;
};

class ParsedOptions {
  public:
    std::optional<std::string> Value(const std::string& name) const;
    // Throws a usage error naming the option when it was not given.
    std::string Required(const std::string& name) const;
    bool Flag(const std::string& name) const { return flags_.count(name) != 0; }
    const std::vector<std::string>& Positionals() const { return positionals_; }

  private:
    friend ParsedOptions ParseOptions(const std::vector<std::string>&,
                                      const std::vector<OptionSpec>&);
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> positionals_;
};

// Throws a usage error for an unknown option, a missing value or a repeated option.
ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs);

// Settings every command accepts, before or after the command name.
struct CommonOptions {
    std::optional<std::string> library;
    bool utf8 = false;
    bool raw = false;
    bool help = false;
    bool version = false;
};

const std::vector<OptionSpec>& CommonOptionSpecs();
// Merges the common options found in `parsed` into `common`.
void TakeCommonOptions(const ParsedOptions& parsed, CommonOptions& common);

}  // namespace emrclient::cli
