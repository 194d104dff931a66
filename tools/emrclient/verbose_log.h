// SPDX-License-Identifier: Apache-2.0
// --verbose on record, xml and template: the call's log line(s) shown on standard error in a
// readable form. The library writes its call log (SOAPCLIENT_LOG) into a file of this
// program's own for the one call; the lines then go to the log the user set as well, if any.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace emrclient::cli {

// Points SOAPCLIENT_LOG at a fresh private file for as long as it lives; the variable gets
// back its value (or is unset again) afterwards, and the file is removed.
class CapturedCallLog {
  public:
    CapturedCallLog();
    ~CapturedCallLog();
    CapturedCallLog(const CapturedCallLog&) = delete;
    CapturedCallLog& operator=(const CapturedCallLog&) = delete;

    // What the library wrote since, as it wrote it. Also appends it to the log the user had
    // set (one write, as the library appends), so --verbose takes nothing from that log.
    std::string Finish();

  private:
    void Restore();
    // The system's parts: the captured file's bytes, the file then removed; and one append to
    // the user's log, opened as the library opens it ("-": standard error).
    static std::string ReadAndRemove(const std::string& path);
    static void AppendTo(const std::string& log, const std::string& bytes);

    std::string path_;
    std::optional<std::string> previous_;
    bool restored_ = false;
};

// The JSON lines of the call log as lines for a person, each ending in "\n": the export and
// its arguments' sizes, each web-service call with its connection attempts, what went and
// came, and the result. A line that is no log line is shown as it stands.
// receiveTimeout: the receive time-out the library was given, if any. The log names no
// time-out; a call that got no whole reply and lasted at least that long is shown as one whose
// receive timed out.
std::string ReadableCallLog(const std::string& lines,
                            std::optional<std::chrono::milliseconds> receiveTimeout = {});

}  // namespace emrclient::cli
