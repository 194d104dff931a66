// SPDX-License-Identifier: Apache-2.0
#include "xid_command.h"

#include <cstring>
#include <iostream>

#include "emrclient/emrclient.h"
#include "exit_status.h"
#include "guarded_buffer.h"
#include "io.h"
#include "library_loader.h"
#include "overrun_trap.h"
#include "terminal_text.h"
#include "usage.h"

namespace emrclient::cli {

namespace {

using XidFunction = decltype(&::GetXidData);

// GetXidData2 cuts its result at 2048 bytes and adds the terminator.
constexpr std::size_t kDomResultBound = 2049;

// Ties a return code of the library to the exit status and the message that the command ends with.
struct CodeMeaning {
    int32_t code;
    ExitStatus status;
    const char* meaning;
};

// These codes belong to GetXidData alone; Outcome does not consult the table for --dom.
constexpr CodeMeaning kXidCodes[] = {
    {101, kExitEmptyText, "the document is empty (after removing spaces and <SUP>/<SUB> tags)"},
    {102, kExitEmptyXid, "the xid is empty (after removing spaces)"},
    {103, kExitNotFound, "no element carries the xid"},
    {104, kExitSelfClosing, "the element with the xid is self-closing"},
    {105, kExitNoContent, "the element with the xid has no content"},
};

// GetXidData may write the content and one more byte per apostrophe: at most twice the text.
std::size_t ResultBound(bool dom, const std::string& document) {
    // strlen, not size(), because the library receives c_str() and sees the text only up to its
    // first zero byte. A document of 10 bytes gives 2 * 10 + 1 = 21, the last byte being for the
    // terminator.
    return dom ? kDomResultBound : 2 * std::strlen(document.c_str()) + 1;
}

CliError Fault(const std::string& exportName, const std::string& what) {
    return CliError(kExitLibraryFault, "library fault: " + exportName + " " + what);
}

// Shared by the trap's message and the check after the call, so both report an overrun in the same
// words.
std::string PastBound(std::size_t bound) {
    return "wrote past the " + std::to_string(bound) + " bytes it may write";
}

// Watches for an overrun twice: the trap covers the call itself, and the guard is checked once the
// call has returned.
int32_t CallGuarded(XidFunction extract, const std::string& exportName, const std::string& document,
                    const std::string& xid, GuardedBuffer& buffer) {
    int32_t code;
    {
        // The message is put together before the library runs, and the inner block ends the trap's
        // life right after the call.
        OverrunTrap trap(
            buffer, kExitLibraryFault,
            "emrclient: library fault: " + exportName + " " + PastBound(buffer.capacity()) + "\n");
        code = extract(document.c_str(), xid.c_str(), buffer.data());
    }
    if (!buffer.GuardIntact()) {
        throw Fault(exportName, PastBound(buffer.capacity()));
    }
    return code;
}

// Handles every code but 1 and leaves by an exception on each path; the int result only lets the
// caller write "return Outcome(...)". The buffer is tested first, since a write on failure is a
// library fault whatever the code says.
int Outcome(int32_t code, bool dom, const std::string& exportName, const GuardedBuffer& buffer) {
    if (!buffer.Untouched()) {
        throw Fault(exportName, "wrote the buffer although it returned " + std::to_string(code));
    }
    if (code == 0) {
        throw CliError(kExitFailure,
                       dom ? "the text gives no XML document, or the document has no element"
                           : exportName + " failed inside the library");
    }
    for (const CodeMeaning& known : kXidCodes) {
        if (!dom && known.code == code) {
            throw CliError(known.status, known.meaning);
        }
    }
    throw CliError(kExitUnexpectedCode,
                   exportName + " returned " + std::to_string(code) + ", a code it does not have");
}

}  // namespace

// Settles options, arguments and the library path before it reads the document, so a mistake there
// is reported without waiting for input. The xid and the document are then converted for the
// library, the chosen export is called on a guarded buffer, and only code 1 leads to output.
int RunXidCommand(CommonOptions common, const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = CommonOptionSpecs();
    specs.push_back({"--dom", false});
    ParsedOptions parsed = ParseOptions(args, specs);
    TakeCommonOptions(parsed, common);
    if (common.help) {
        std::cout << CommandUsageText("xid");
        return kExitOk;
    }
    const std::vector<std::string>& positionals = parsed.Positionals();
    if (positionals.empty() || positionals.size() > 2) {
        throw UsageError("xid takes XID and at most one FILE");
    }
    const bool dom = parsed.Flag("--dom");
    // Without a FILE the path is "-", which is passed to ReadInput like a given one.
    const std::string path = positionals.size() == 2 ? positionals[1] : "-";
    const std::string libraryPath = ResolveLibraryPath(common.library);

    TerminalText terminal(common.utf8, common.raw);
    const std::string xid = terminal.ArgumentToLibrary(positionals[0], "the xid");
    const std::string document = terminal.DocumentToLibrary(ReadInput(path));

    LoadedLibrary library(libraryPath);
    const std::string exportName = dom ? "GetXidData2" : "GetXidData";
    auto extract = library.Find<XidFunction>(exportName.c_str());

    // The size comes from the converted document, the very text the library reads, not from the
    // bytes of the input.
    GuardedBuffer buffer(ResultBound(dom, document), GuardedBuffer::Fill::kWhole);
    int32_t code = CallGuarded(extract, exportName, document, xid, buffer);
    if (code != 1) {
        return Outcome(code, dom, exportName, buffer);
    }
    // Code 1 promises terminated text, so a missing terminator is a library fault and nothing is
    // printed.
    auto value = buffer.Text();
    if (!value) {
        throw Fault(exportName, "left no terminator in the buffer");
    }
    WriteOutput(std::nullopt, terminal.Output(*value) + "\n");
    return kExitOk;
}

}  // namespace emrclient::cli
