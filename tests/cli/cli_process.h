// SPDX-License-Identifier: Apache-2.0
// Runs the built emrclient program as a user would: arguments, standard input and the
// environment in; exit status, standard output and standard error out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace emrclient::testing {

// Set by the build.
inline const char* CliPath() {
    return EMRCLIENT_CLI_PATH;
}
inline const char* StubLibraryPath() {
    return EMRCLIENT_CLI_STUB_PATH;
}
inline const char* RealLibraryPath() {
    return EMRCLIENT_LIBRARY_PATH;
}

struct CliResult {
    int status = -1;  // exit status; 128 + signal number when a signal ended the program
    std::string out;
    std::string err;
};

// Variables to set in the program's environment. The variables that steer the program and
// the library (EMRCLIENT_LIBRARY, SOAPCLIENT_*) and the locale's (LANG, LANGUAGE, LC_*) are
// removed from the inherited environment first, so only these count; LC_ALL=C is set unless
// these name the locale.
using Environment = std::map<std::string, std::string>;

// Standard output and standard error are pipes.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = "",
                 const Environment& environment = {}, const std::string& program = CliPath());

// Standard output and standard error are one pseudo-terminal in raw mode (so "\n" stays
// "\n"), as in a terminal window; `out` holds everything shown on it, `err` stays empty.
CliResult RunCliOnTerminal(const std::vector<std::string>& args, const std::string& input = "",
                           const Environment& environment = {},
                           const std::string& program = CliPath());

// A file in the test's temporary directory, removed at the end of the scope.
class TempFile {
  public:
    explicit TempFile(const std::string& content);
    TempFile();  // a name only; nothing is created
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    std::string Read() const;

  private:
    std::string path_;
};

}  // namespace emrclient::testing
