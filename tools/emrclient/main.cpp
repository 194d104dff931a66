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
#include "terminal_text.h"
#include "usage.h"
#include "version.h"
#include "xid_command.h"

namespace emrclient::cli {
namespace {

// The options that take a value, of every command: an option may stand before the command
// name, so the name is the first word that is neither an option nor an option's value.
bool TakesValue(const std::string& arg) {
    // An option that takes a value must be listed here, or its value would be mistaken for the
    // command name. Only whole words match: "--server=x" does not, and rightly counts as one word.
    static const char* const kWithValue[] = {
        "--library",  "--server",   "--patient", "--residence", "--type",
        "--raw-type", "--template", "--unused",  "--out",       "--buffer-size"};
    for (const char* name : kWithValue) {
        if (arg == name) {
            return true;
        }
    }
    return false;
}

// Index of the command name, or args.size() when there is none. "--library x.so --raw check" steps
// 0, 2, 3 and returns 3. A lone "-" or "--" stops the scan and so stands as the command name.
std::size_t CommandPosition(const std::vector<std::string>& args) {
    std::size_t i = 0;
    while (i < args.size() && args[i].size() > 1 && args[i][0] == '-' && args[i] != "--") {
        i += TakesValue(args[i]) ? 2 : 1;
    }
    // A last option without its value steps one past the end: "--library" alone gives i = 2 for
    // one argument. The clamp keeps the iterators that Run builds from this index in range.
    return std::min(i, args.size());
}

int ShowHelp(const std::string& command) {
    if (command.empty()) {
        std::cout << UsageText();
        return kExitOk;
    }
    const std::string text = CommandUsageText(command);
    if (text.empty()) {
        throw UsageError("unknown command " + command);
    }
    std::cout << text;
    return kExitOk;
}

int Run(const std::vector<std::string>& args) {
    const std::size_t commandAt = CommandPosition(args);
    const std::vector<std::string> leading(args.begin(),
                                           args.begin() + static_cast<long>(commandAt));
    // With no command, all the words are in `leading` and only the common options are known, so an
    // option such as --patient is refused as unknown. Help wins over version when both are given.
    if (commandAt == args.size()) {
        CommonOptions common;
        TakeCommonOptions(ParseOptions(leading, CommonOptionSpecs()), common);
        if (common.help) {
            return ShowHelp("");
        }
        if (common.version) {
            return RunVersionCommand(common);
        }
        throw UsageError("no command given");
    }
    const std::string& command = args[commandAt];
    // The options before the command are the command's own, as if they stood after it.
    std::vector<std::string> rest = leading;
    // "--utf8 check --raw" becomes the command "check" with rest {"--utf8", "--raw"}.
    rest.insert(rest.end(), args.begin() + static_cast<long>(commandAt) + 1, args.end());
    if (command == "help") {
        if (rest.size() > 1) {
            throw UsageError("help takes at most one COMMAND");
        }
        return ShowHelp(rest.empty() ? "" : rest.front());
    }
    // Still at its defaults when handed on: the common options are among the unparsed words of
    // `rest`.
    CommonOptions common;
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
        const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
        ReportReplacedCharacters();
        return status;
    } catch (const CliError& error) {
        // The error's own status becomes the exit status; the pointer to --help is added for
        // kExitUsage alone.
        std::string message = error.what();
        if (error.status() == kExitUsage) {
            message += " (see emrclient --help)";
        }
        Report(message);
        ReportReplacedCharacters();
        return error.status();
    } catch (const std::exception& error) {
        // Other exceptions, std::bad_alloc for one, carry no exit status, so they share this one.
        Report(error.what());
        return kExitInputOutput;
    }
}
