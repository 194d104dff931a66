// SPDX-License-Identifier: Apache-2.0
// emrclient: a command-line host of libemrclient.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "check_command.h"
#include "exit_status.h"
#include "fetch_command.h"
#include "io.h"
#include "options.h"
#include "terminal_stream.h"
#include "usage.h"
#include "version.h"
#include "xid_command.h"

namespace emrclient::cli {
namespace {

// Options before the command name; "--library" takes the next argument as its value.
std::size_t LeadingOptionsEnd(const std::vector<std::string>& args) {
    std::size_t i = 0;
    while (i < args.size() && args[i].size() > 1 && args[i][0] == '-') {
        i += args[i] == "--library" ? 2 : 1;
    }
    return std::min(i, args.size());
}

int Run(const std::vector<std::string>& args) {
    const std::size_t commandAt = LeadingOptionsEnd(args);
    CommonOptions common;
    TakeCommonOptions(ParseOptions({args.begin(), args.begin() + static_cast<long>(commandAt)},
                                   CommonOptionSpecs()),
                      common);
    if (common.help) {
        std::cout << UsageText();
        return kExitOk;
    }
    if (common.version) {
        return RunVersionCommand(common);
    }
    if (commandAt == args.size()) {
        throw UsageError("no command given");
    }
    const std::string& command = args[commandAt];
    const std::vector<std::string> rest(args.begin() + static_cast<long>(commandAt) + 1,
                                        args.end());
    if (command == "xid") {
        return RunXidCommand(common, rest);
    }
    if (command == "check") {
        return RunCheckCommand(common, rest);
    }
    if (IsFetchCommand(command)) {
        return RunFetchCommand(command, common, rest);
    }
    throw UsageError("unknown command " + command);
}

}  // namespace
}  // namespace emrclient::cli

int main(int argc, char** argv) {
    using namespace emrclient::cli;
    PrepareStandardStreams();
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const CliError& error) {
        std::string message = error.what();
        if (error.status() == kExitUsage) {
            message += " (see emrclient --help)";
        }
        Report(message);
        return error.status();
    } catch (const std::exception& error) {
        Report(error.what());
        return kExitInputOutput;
    }
}
