// SPDX-License-Identifier: Apache-2.0
#include "fetch_command.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>

#include "buffer_size.h"
#include "emrclient/emrclient.h"
#include "exit_status.h"
#include "guarded_buffer.h"
#include "io.h"
#include "library_loader.h"
#include "locale_text.h"
#include "overrun_trap.h"
#include "platform/timeout_setting.h"
#include "process_environment.h"
#include "record_type_option.h"
#include "server_text.h"
#include "terminal_stream.h"
#include "terminal_text.h"
#include "usage.h"
#include "verbose_log.h"

namespace emrclient::cli {

namespace {

using InitParserFunction = decltype(&::InitParser);
using InitParser2Function = decltype(&::InitParser2);
using InitParser3Function = emrclient_InitParser3_fn;

// Runs the three fetch commands from one table, whose rows give the export, its arguments in order
// and whether it leaves a failure text. RunFetchCommand derives the accepted options from the row,
// turns their values into the library's code page, loads the library and calls the export with a
// guarded buffer. The result code then decides between writing the document and throwing a
// CliError. The receive time-out has to be in the environment before the library is loaded, and
// the log capture has to start before the call.
struct Argument {
    enum class Kind {
        kText,
        // --server: HOST[:PORT] as server_text.h reads it.
        kServer,
        // --type N, or --raw-type TEXT in its place (record_type_option.h).
        kRecordType,
    };
    const char* option;
    // When false, a missing option is passed to the export as an empty string, not left out.
    bool required;
    Kind kind = Kind::kText;
};

using Kind = Argument::Kind;

struct FetchCommand {
    const char* name;
    const char* exportName;
    // InitParser leaves the buffer as it was on failure; the others put their failure text there.
    bool failureText;
    // The export's input arguments, in its order; the buffer follows them.
    std::vector<Argument> arguments;
};

// The order of a row's arguments is the order in which the export receives them, and their number
// selects the signature in BindExport: three for InitParser, four for the others. The table is
// static, so the pointers FindCommand returns stay valid.
const std::vector<FetchCommand>& FetchCommands() {
    static const std::vector<FetchCommand> commands = {
        {"record",
         "InitParser2",
         true,
         {{"--server", true, Kind::kServer},
          {"--patient", true},
          {"--residence", true},
          {"--type", true, Kind::kRecordType}}},
        {"xml",
         "InitParser",
         false,
         {{"--server", true, Kind::kServer},
          {"--residence", true},
          {"--type", true, Kind::kRecordType}}},
        {"template",
         EMRCLIENT_INITPARSER3_SYMBOL,
         true,
         {{"--server", true, Kind::kServer},
          {"--unused", false},
          {"--residence", true},
          {"--template", true}}},
    };
    return commands;
}

// Returns null for a name that is not in the table; IsFetchCommand relies on that.
const FetchCommand* FindCommand(const std::string& name) {
    for (const FetchCommand& command : FetchCommands()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// The flag in each spec says whether the option takes a value, so --verbose alone among those
// added here has false.
std::vector<OptionSpec> SpecsFor(const FetchCommand& command) {
    std::vector<OptionSpec> specs = CommonOptionSpecs();
    for (const Argument& argument : command.arguments) {
        specs.push_back({argument.option, true});
        // Follows from the argument's kind, so record and xml get --raw-type and template does
        // not.
        if (argument.kind == Kind::kRecordType) {
            specs.push_back({"--raw-type", true});
        }
    }
    specs.push_back({"--out", true});
    specs.push_back({"--buffer-size", true});
    specs.push_back({"--verbose", false});
    return specs;
}

// Yields exactly one string for each argument of the row, in the row's order, because BindExport
// passes them on by position.
std::vector<std::string> ExportArguments(const FetchCommand& command, const ParsedOptions& parsed,
                                         const TerminalText& terminal) {
    std::vector<std::string> values;
    for (const Argument& argument : command.arguments) {
        const std::string what = std::string("option ") + argument.option;
        if (argument.kind == Kind::kRecordType) {
            const auto raw = parsed.Value("--raw-type");
            const auto number = parsed.Value(argument.option);
            // Tested before either value is used, so giving both is an error whatever they hold.
            // With neither, Required is asked for --type.
            if (raw && number) {
                throw UsageError("--type and --raw-type exclude each other");
            }
            // Decimal digits are the same bytes in every code page the library takes.
            values.push_back(raw ? terminal.ArgumentToLibrary(*raw, "option --raw-type")
                                 : RecordTypeArgument(parsed.Required(argument.option)));
            continue;
        }
        // The empty string holds the place of an absent option. For template without --unused the
        // values are server, "", residence, template; dropping the second would leave three
        // values, and BindExport would choose InitParser's signature.
        std::string value = argument.required ? parsed.Required(argument.option)
                                              : parsed.Value(argument.option).value_or("");
        if (argument.kind == Kind::kServer) {
            // The text that ParseServerText gives back goes to the library, not the text as typed.
            value = ParseServerText(value).text;
        }
        values.push_back(terminal.ArgumentToLibrary(value, what));
    }
    return values;
}

// Both four-text exports, InitParser2 and InitParser3, share one signature.
std::function<int32_t(char*)> BindExport(const LoadedLibrary& library, const FetchCommand& command,
                                         const std::vector<std::string>& a) {
    if (a.size() == 3) {
        auto fetch = library.Find<InitParserFunction>(command.exportName);
        return [fetch, &a](char* buffer) {
            return fetch(a[0].c_str(), a[1].c_str(), a[2].c_str(), buffer);
        };
    }
    // The cast below uses InitParser2's type for InitParser3 as well; this stops the build should
    // the two signatures ever differ.
    static_assert(std::is_same_v<InitParser2Function, InitParser3Function>);
    auto fetch = library.Find<InitParser2Function>(command.exportName);
    return [fetch, &a](char* buffer) {
        return fetch(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), buffer);
    };
}

// Shared by the trap and the check after the call, so an overflow reads the same whichever of them
// finds it.
std::string OverflowText(const FetchCommand& command, std::size_t capacity) {
    return std::string(command.exportName) + " wrote more than the " + std::to_string(capacity) +
           "-byte buffer holds (overflow); raise --buffer-size";
}

// An overrun shows in one of two ways. A write that gets as far as the inaccessible page faults
// during the call, which is what the trap is for; a shorter one changes marker bytes behind the
// capacity and is found afterwards.
int32_t CallGuarded(const FetchCommand& command, const std::function<int32_t(char*)>& fetch,
                    GuardedBuffer& buffer) {
    int32_t result;
    {
        // The trap gets its exit status and finished message before the call, and the block limits
        // it to the call itself.
        OverrunTrap trap(buffer, kExitOverflow,
                         "emrclient: " + OverflowText(command, buffer.capacity()) + "\n");
        result = fetch(buffer.data());
    }
    // Comes before any look at the result, so an overflow is reported even when the export
    // returned 1.
    if (!buffer.GuardIntact()) {
        throw CliError(kExitOverflow, OverflowText(command, buffer.capacity()));
    }
    return result;
}

// Builds the error and leaves the throwing to the caller.
CliError Failure(const FetchCommand& command, const GuardedBuffer& buffer,
                 const TerminalText& terminal, bool verbose) {
    if (!command.failureText) {
        // InitParser leaves the buffer as it was: the call log is the one place that knows.
        return CliError(kExitFailure,
                        std::string("request failed (") + command.exportName + " gives no reason)" +
                            (verbose ? "; the call log above shows how it ended"
                                     : "; run again with --verbose to see how the call ended"));
    }
    auto text = buffer.Text();
    // Covers both a buffer without a terminator and one that starts with it.
    if (!text || text->empty()) {
        return CliError(kExitFailure, "request failed (the library gave no failure text)");
    }
    return CliError(kExitFailure, "request failed: " + terminal.Message(*text));
}

// The call's log lines, readable, on standard error in the user's charset.
void ShowCallLog(CapturedCallLog& log, const CommonOptions& common) {
    // BoundTheReceiveWait has run by now, so with no setting from the user this reads the 60
    // seconds it put there.
    const std::optional<std::string> wait = ProcessVariable(settings::kReceiveTimeoutVariable);
    const std::string text =
        ReadableCallLog(log.Finish(), wait ? settings::ParseTimeoutSetting(*wait) : std::nullopt);
    // --utf8 takes precedence over the charset of standard error, and --raw skips the conversion
    // altogether.
    const std::string charset = common.utf8 ? "UTF-8" : StreamCharset(Stream::kError);
    const bool asItIs = common.raw || IsUtf8Charset(charset);
    const std::string shown = asItIs ? text : Utf8ToCharset(text, charset);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

// The library's own default is no receive time-out, as hosts have always had it; a person at a
// terminal must not wait for ever on a server that accepts and never answers.
void BoundTheReceiveWait() {
    if (!ProcessVariable(settings::kReceiveTimeoutVariable)) {
        SetProcessVariable(settings::kReceiveTimeoutVariable,
                           std::to_string(kCommandReceiveTimeoutSeconds));
    }
}

}  // namespace

bool IsFetchCommand(const std::string& name) {
    return FindCommand(name) != nullptr;
}

// The name must be one that IsFetchCommand accepts, since the lookup is dereferenced unchecked.
// common is a copy, so options given after the command name do not reach the caller's.
int RunFetchCommand(const std::string& name, CommonOptions common,
                    const std::vector<std::string>& args) {
    const FetchCommand& command = *FindCommand(name);
    ParsedOptions parsed = ParseOptions(args, SpecsFor(command));
    TakeCommonOptions(parsed, common);
    // Answered before the positional and required options are checked, so "record --help" works
    // without --server.
    if (common.help) {
        std::cout << CommandUsageText(name);
        return kExitOk;
    }
    if (!parsed.Positionals().empty()) {
        throw UsageError(name + " takes no argument " + parsed.Positionals().front());
    }
    // Buffer size, library path and arguments are all dealt with before the library is loaded, so
    // a mistake in them ends the command with no request sent.
    const std::size_t capacity =
        ParseBufferSize(parsed.Value("--buffer-size").value_or(kDefaultBufferSize));
    const std::string libraryPath = ResolveLibraryPath(common.library);
    TerminalText terminal(common.utf8, common.raw);
    const std::vector<std::string> values = ExportArguments(command, parsed, terminal);

    BoundTheReceiveWait();
    // Declared ahead of the function bound to it, and so destroyed after it.
    LoadedLibrary library(libraryPath);
    auto fetch = BindExport(library, command, values);
    // Marks just the bytes behind the capacity. The usable part is not written to, so a large
    // --buffer-size costs little memory until the export fills it.
    GuardedBuffer buffer(capacity, GuardedBuffer::Fill::kGuardOnly);
    std::optional<CapturedCallLog> log;
    if (parsed.Flag("--verbose")) {
        log.emplace();
    }
    int32_t result = CallGuarded(command, fetch, buffer);
    // Shown before the result is judged, because Failure's message refers to the call log above
    // it.
    if (log) {
        ShowCallLog(*log, common);
    }
    if (result == 0) {
        throw Failure(command, buffer, terminal, log.has_value());
    }
    if (result != 1) {
        throw CliError(kExitUnexpectedCode, std::string(command.exportName) + " returned " +
                                                std::to_string(result) +
                                                ", a code it does not have");
    }
    // A view into the buffer, not a copy, so the buffer has to live until the output is written.
    auto document = buffer.Text();
    if (!document) {
        throw CliError(kExitLibraryFault, std::string("library fault: ") + command.exportName +
                                              " left no terminator in the buffer");
    }
    auto out = parsed.Value("--out");
    // A file gets the document's bytes as the library left them; terminal.Output is applied to
    // standard output alone.
    if (out) {
        WriteOutput(out, *document);
        return kExitOk;
    }
    std::string shown = terminal.Output(*document);
    // The shell's prompt must not stand behind the document's last tag.
    if (IsTerminal(Stream::kOutput) && !shown.empty() && shown.back() != '\n') {
        shown += '\n';
    }
    WriteOutput(std::nullopt, shown);
    return kExitOk;
}

}  // namespace emrclient::cli
