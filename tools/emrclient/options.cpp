// SPDX-License-Identifier: Apache-2.0
#include "options.h"

#include <algorithm>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

// The result points into `specs` and is valid only as long as that vector is unchanged. Names must
// match exactly; abbreviations are not accepted.
const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name) {
    auto found = std::find_if(specs.begin(), specs.end(),
                              [&](const OptionSpec& option) { return option.name == name; });
    return found == specs.end() ? nullptr : &*found;
}

// A lone "-" is not an option and becomes a positional.
bool LooksLikeOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

}  // namespace

// An option given as "--name=" yields an empty string, not nullopt. Flags are kept apart and are
// not found here.
std::optional<std::string> ParsedOptions::Value(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string ParsedOptions::Required(const std::string& name) const {
    auto value = Value(name);
    if (!value) {
        throw UsageError("missing option " + name);
    }
    return *value;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args,
                           const std::vector<OptionSpec>& specs) {
    ParsedOptions parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Once "--" has been seen, every later word is a positional, a second "--" included.
        if (optionsEnded || !LooksLikeOption(arg)) {
            parsed.positionals_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The split is at the first "=", so "--out=a=b" has the value "a=b". Without one, `equals`
        // is npos and substr returns the whole word.
        std::string::size_type equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        const OptionSpec* option = FindSpec(specs, name);
        if (option == nullptr) {
            throw UsageError("unknown option " + name);
        }
        if (!option->takesValue) {
            if (equals != std::string::npos) {
                throw UsageError("option " + name + " takes no value");
            }
            // A set, so repeating a flag is harmless, unlike repeating an option with a value.
            parsed.flags_.insert(name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, which lets "--type -5" pass a
            // negative number; the increment keeps it from being parsed again.
            value = args[++i];
        } else {
            throw UsageError("option " + name + " needs a value");
        }
        // emplace leaves an existing entry alone and reports false, which is how a repeat is
        // noticed.
        if (!parsed.values_.emplace(name, value).second) {
            throw UsageError("option " + name + " given twice");
        }
    }
    return parsed;
}

const std::vector<OptionSpec>& CommonOptionSpecs() {
    static const std::vector<OptionSpec> specs = {{"--library", true}, {"--utf8", false},
                                                  {"--raw", false},    {"--help", false},
                                                  {"-h", false},       {"--version", false}};
    return specs;
}

// Flags are or-ed, so a later call can set but not clear them. ParseOptions sees repeats only
// within one list; a second --library from another call is caught here.
void TakeCommonOptions(const ParsedOptions& parsed, CommonOptions& common) {
    if (auto library = parsed.Value("--library")) {
        if (common.library) {
            throw UsageError("option --library given twice");
        }
        common.library = library;
    }
    common.utf8 = common.utf8 || parsed.Flag("--utf8");
    common.raw = common.raw || parsed.Flag("--raw");
    common.help = common.help || parsed.Flag("--help") || parsed.Flag("-h");
    common.version = common.version || parsed.Flag("--version");
}

}  // namespace emrclient::cli
