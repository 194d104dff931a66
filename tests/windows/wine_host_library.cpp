// SPDX-License-Identifier: Apache-2.0
// The host loader's Wine backend: one 32-bit Windows host process (host.c) runs under Wine for
// the whole test program and loads the DLL; the function pointers it hands out pass each call
// to that host, which calls the export through a standard-call pointer and reports the result,
// how far the stack pointer moved and every byte written into its buffer. The bytes are
// written into the caller's buffer here, so the tests check them as they do on Linux.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/host_library.h"
#include "windows/wine_host.h"

// POSIX leaves the declaration of environ to the program. HostEnvironment walks it up to its null
// entry.
extern char** environ;

namespace emrclient::testing {

namespace {

// The settings of the process environment that the DLL reads: the host process gets every
// change the test makes to them before the next call.
const char* const kForwardedVariables[] = {"SOAPCLIENT_STANDBY_SERVER",
                                           "SOAPCLIENT_RECEIVE_TIMEOUT",
                                           "SOAPCLIENT_CONNECT_TIMEOUT",
                                           "SOAPCLIENT_CALL_TIMEOUT",
                                           "SOAPCLIENT_LOG",
                                           "SOAPCLIENT_MAX_REPLY_BYTES",
                                           "SOAPCLIENT_TLS",
                                           "SOAPCLIENT_TLS_CA_FILE",
                                           "SOAPCLIENT_TLS_PIN"};
// Sizes forwarded_ and bounds both loops over the names, so a new name in the table needs no other
// change.
constexpr std::size_t kForwardedCount = sizeof kForwardedVariables / sizeof(const char*);

// Requests and replies are lines of fields split at spaces, so free text travels as hex: "12"
// becomes "3132". Empty text becomes "-", because an empty field would vanish between its spaces
// and shift the ones after it.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    if (bytes.empty()) {
        return "-";
    }
    std::string hex;
    // Unsigned, because a byte such as 0xE9 in a signed char would give a negative index into
    // digits; here it gives 'e' and '9'.
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string Unhex(const std::string& hex) {
    std::string bytes;
    if (hex == "-") {
        return bytes;
    }
    // Comparing i + 1 also keeps an empty string out of the loop, and a last digit without a
    // partner is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// A Unix path as Wine's drive Z: names it.
std::string WindowsPath(std::string path) {
    // "/a/b.dll" becomes "Z:\a\b.dll". The path must be absolute: without the leading slash,
    // Windows would resolve it against the current directory of drive Z:.
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return "Z:" + path;
}

// One host process for the whole test program, ended when the program ends. Requests may come
// from several threads at once: each carries a number, and a reader thread hands every reply
// to the request with its number.
class WineHost {
  public:
    static WineHost& Instance() {
        // The first caller starts the process; other threads arriving meanwhile wait for the
        // constructor. If it throws, the next call tries again.
        static WineHost host;
        return host;
    }

    // Sends one request and waits for its reply.
    std::string Request(const std::string& request) {
        // Blocks the calling thread until its own reply arrives. The request must hold no line
        // break, since a line is one request.
        std::string id;
        {
            // Writing never waits for the reply lock, so the reader can always take replies
            // off the pipe while a long request is being written.
            std::lock_guard<std::mutex> writing(writing_);
            // The number is taken and the line written under one lock, so lines of different
            // threads never mix. "G 2" may go out as "7 G 2"; the reply "7 ok" then comes back to
            // this caller as "ok".
            id = std::to_string(++lastId_);
            const std::string line = id + " " + request + "\n";
            // A pipe is fully buffered by stdio, so without the flush the request could stay in
            // this process and the wait below would never end.
            if (std::fputs(line.c_str(), to_) < 0 || std::fflush(to_) != 0) {
                throw std::runtime_error("the Windows host is gone");
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        replied_.wait(lock, [&] { return replies_.count(id) != 0 || !alive_; });
        auto reply = replies_.find(id);
        // A reply that came before the host ended is still delivered; only a missing one is an
        // error. The message quotes 40 characters, as a request can carry a whole document in hex.
        if (reply == replies_.end()) {
            throw std::runtime_error("no reply from the Windows host to " + request.substr(0, 40));
        }
        std::string text = reply->second;
        replies_.erase(reply);
        return text;
    }

    void ForwardEnvironment() {
        // Held across the requests, so a second caller goes on to its own call only after the
        // changes found here have reached the host.
        std::lock_guard<std::mutex> lock(forwarding_);
        for (std::size_t i = 0; i < kForwardedCount; ++i) {
            const char* value = std::getenv(kForwardedVariables[i]);
            // "!" stands for an unset variable and differs from "-", which Hex gives for one set
            // to the empty string.
            std::string now = value == nullptr ? "!" : Hex(value);
            if (now != forwarded_[i]) {
                std::string name = kForwardedVariables[i];
                if (Request("E " + name + " " + now) != "ok") {
                    throw std::runtime_error("cannot set " + name + " in the Windows host");
                }
                // Recorded only after the host's "ok", so a change that failed is sent again
                // before the next call.
                forwarded_[i] = now;
            }
        }
    }

    // The order matters: closing to_ ends the host's input, the join waits until the reader has
    // seen the end of the host's output, and only then may from_ be closed, since the reader uses
    // it. waitpid then collects the ended process. A host already gone makes Request throw, which
    // must not leave a destructor.
    ~WineHost() {
        try {
            Request("Q");
        } catch (const std::exception&) {
        }
        std::fclose(to_);
        reader_.join();
        std::fclose(from_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

  private:
    WineHost() {
        // A host that dies mid-test shows as a failed request, not as a signal.
        signal(SIGPIPE, SIG_IGN);
        int toHost[2];
        int fromHost[2];
        if (pipe(toHost) != 0 || pipe(fromHost) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The host reads requests on its standard input and answers on its standard output. It
        // must not keep this side's ends: holding the write end of its own input, it would never
        // see that input end.
        posix_spawn_file_actions_adddup2(&actions, toHost[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromHost[1], 1);
        posix_spawn_file_actions_addclose(&actions, toHost[1]);
        posix_spawn_file_actions_addclose(&actions, fromHost[0]);
        std::vector<std::string> environment = HostEnvironment();
        // envp points into the strings of environment, which therefore must stay unchanged until
        // the spawn.
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string wine = EMRCLIENT_WINE;
        std::string host = EMRCLIENT_WINE_HOST_EXE;
        char* argv[] = {wine.data(), host.data(), nullptr};
        // posix_spawn returns its error number instead of setting errno, and it does not search
        // PATH, so EMRCLIENT_WINE has to be a path.
        int spawned = posix_spawn(&pid_, wine.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // These ends now belong to the child. With fromHost[1] still open here, the reader would
        // not see the end of file when the host dies, and waiting requests would hang.
        close(toHost[0]);
        close(fromHost[1]);
        if (spawned != 0) {
            throw std::runtime_error("cannot start wine");
        }
        to_ = fdopen(toHost[1], "w");
        from_ = fdopen(fromHost[0], "r");
        // The host has just inherited these values through envp, so they count as forwarded and
        // only later changes are sent.
        for (std::size_t i = 0; i < kForwardedCount; ++i) {
            const char* value = std::getenv(kForwardedVariables[i]);
            forwarded_[i] = value == nullptr ? "!" : Hex(value);
        }
        // Started last, in the body: the thread uses from_ and also members declared after
        // reader_, which are all constructed by now.
        reader_ = std::thread([this] { ReadReplies(); });
    }

    void ReadReplies() {
        char* line = nullptr;
        std::size_t size = 0;
        ssize_t length = 0;
        while ((length = getline(&line, &size, from_)) > 0) {
            std::string text(line, static_cast<std::size_t>(length));
            // A Windows program's text output ends lines with "\r\n"; a "\r" left behind would
            // make "ok" compare unequal.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            // "12 ok 1" is stored as "ok 1" under "12". A line without a space is all number, with
            // an empty reply.
            std::string::size_type space = text.find(' ');
            std::lock_guard<std::mutex> lock(mutex_);
            replies_[text.substr(0, space)] =
                space == std::string::npos ? "" : text.substr(space + 1);
            // Wakes every waiter, because each looks for its own number and a single wake-up could
            // reach the wrong one.
            replied_.notify_all();
        }
        std::free(line);
        // Reached at the end of the host's output or on a read error. Clearing alive_ lets
        // requests still waiting throw instead of waiting forever.
        std::lock_guard<std::mutex> lock(mutex_);
        alive_ = false;
        replied_.notify_all();
    }

    // This process's environment with Wine's own settings: the build's prefix, no debug
    // output, no prompts for components the tests do not use, and a Chinese locale, which
    // gives the host the ANSI code page 936.
    static std::vector<std::string> HostEnvironment() {
        const std::vector<std::string> settings = {
            std::string("WINEPREFIX=") + EMRCLIENT_WINEPREFIX, "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml=", "LC_ALL=zh_CN.UTF-8"};
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            bool replaced = false;
            for (const std::string& setting : settings) {
                // Compares the name with its '=', 10 characters for "WINEDEBUG=", so a variable
                // whose name merely begins the same way is kept. Dropping the inherited entry
                // leaves one value per name.
                replaced |=
                    text.compare(0, setting.find('=') + 1, setting, 0, setting.find('=') + 1) == 0;
            }
            if (!replaced) {
                environment.push_back(text);
            }
        }
        environment.insert(environment.end(), settings.begin(), settings.end());
        return environment;
    }

    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    std::thread reader_;
    // Guards to_ and lastId_, while mutex_ guards replies_ and alive_. The two are never held
    // together.
    std::mutex writing_;
    std::mutex mutex_;
    std::condition_variable replied_;
    std::map<std::string, std::string> replies_;
    unsigned long lastId_ = 0;
    bool alive_ = true;
    // Guards forwarded_. It is taken before the locks inside Request, never after them.
    std::mutex forwarding_;
    std::string forwarded_[kForwardedCount];
};

// Runs the export with this ordinal in the host and writes what it wrote into buffer.
int32_t Call(unsigned ordinal, const char* name, std::initializer_list<const char*> inputs,
             char* buffer) {
    WineHost& host = WineHost::Instance();
    // Comes before the call, so the export sees the environment as the test has set it by now.
    host.ForwardEnvironment();
    std::string request = "C " + std::to_string(ordinal);
    for (const char* input : inputs) {
        // Inputs must not be null, since each becomes a std::string. Ordinal 2 with "12" and "5"
        // gives "C 2 3132 35".
        request += " " + Hex(input);
    }
    std::istringstream reply(host.Request(request));
    std::string status;
    long result = 0;
    long moved = 0;
    std::string written;
    reply >> status >> result >> moved >> written;
    if (status != "ok") {
        ADD_FAILURE() << name << ": " << reply.str();
        // The caller's buffer stays untouched on this path.
        return -1;
    }
    EXPECT_EQ(moved, 0) << name << " left the caller's stack pointer moved by " << moved
                        << " bytes";
    std::string bytes = Unhex(written);
    // Copies just the bytes the host reported and adds no terminator; the caller's buffer must
    // have room for them all.
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int32_t>(result);
}

// These functions stand in for the exports, so their signatures must match the pointer types the
// tests call through. The ordinal selects the export; the name only labels failures.
int32_t RemoteGetXidData2(const char* xml, const char* xid, char* buffer) {
    return Call(1, "GetXidData2", {xml, xid}, buffer);
}
int32_t RemoteGetXidData(const char* xml, const char* xid, char* buffer) {
    return Call(2, "GetXidData", {xml, xid}, buffer);
}
int32_t RemoteInitParser2(const char* server, const char* patientId, const char* residenceNo,
                          const char* recordType, char* buffer) {
    return Call(3, "InitParser2", {server, patientId, residenceNo, recordType}, buffer);
}
int32_t EMRCLIENT_CALL RemoteInitParser3(const char* server, const char* unused,
                                         const char* residenceNo, const char* templateNo,
                                         char* buffer) {
    // The decorated name carries the size of the arguments: five of 4 bytes make 20.
    return Call(4, "_InitParser3@20", {server, unused, residenceNo, templateNo}, buffer);
}
int32_t RemoteInitParser(const char* server, const char* residenceNo, const char* recordType,
                         char* buffer) {
    return Call(5, "InitParser", {server, residenceNo, recordType}, buffer);
}

}  // namespace

// The DLL of the build, or the one EMRCLIENT_WINDOWS_DLL names at run time (the DLL of an
// unpacked package).
const char* LibraryPath() {
    const char* chosen = std::getenv("EMRCLIENT_WINDOWS_DLL");
    // Built on the first call only, so later changes to the variable have no effect and the
    // returned pointer stays valid. An empty variable counts as unset.
    static const std::string path =
        WindowsPath(chosen != nullptr && *chosen != '\0' ? chosen : EMRCLIENT_WINDOWS_DLL);
    return path.c_str();
}

std::string HostFilePath(const std::string& path) {
    return WindowsPath(path);
}

HostLibrary::HostLibrary(const char* path) {
    // The path goes unencoded. When the load fails the constructor throws, so the destructor does
    // not run and no "U" is sent for it.
    std::string reply = WineHost::Instance().Request(std::string("L ") + path);
    if (reply != "ok") {
        throw std::runtime_error("LoadLibraryA in the Windows host: " + reply);
    }
}

HostLibrary::~HostLibrary() {
    // An exception leaving a destructor would end the test program, so it is turned into a test
    // failure.
    try {
        EXPECT_EQ(WineHost::Instance().Request("U"), "ok");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

void* HostLibrary::Find(const char* name) const {
    // The addresses are functions of this process, not of the DLL. A caller must cast the result
    // back to the function's exact type; an unknown name gives null.
    const struct {
        const char* name;
        void* function;
    } exports[] = {
        {"GetXidData2", reinterpret_cast<void*>(&RemoteGetXidData2)},
        {"GetXidData", reinterpret_cast<void*>(&RemoteGetXidData)},
        {"InitParser2", reinterpret_cast<void*>(&RemoteInitParser2)},
        {EMRCLIENT_INITPARSER3_SYMBOL, reinterpret_cast<void*>(&RemoteInitParser3)},
        {"InitParser", reinterpret_cast<void*>(&RemoteInitParser)},
    };
    for (const auto& entry : exports) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.function;
        }
    }
    return nullptr;
}

unsigned HostAnsiCodePage() {
    std::istringstream reply(WineHost::Instance().Request("A"));
    std::string status;
    unsigned codePage = 0;
    reply >> status >> codePage;
    return status == "ok" ? codePage : 0;
}

StackCheckMoves HostStackCheckMoves() {
    std::istringstream reply(WineHost::Instance().Request("S"));
    std::string status;
    StackCheckMoves moves{-1, -1};
    reply >> status >> moves.standardCall >> moves.cCall;
    return moves;
}

void HostGateNextCalls(int count) {
    // Each call blocks its thread until the reply, so the gated calls must come from count
    // different threads; one thread alone would never get past its first.
    const std::string reply = WineHost::Instance().Request("G " + std::to_string(count));
    if (reply != "ok") {
        throw std::runtime_error("gate in the Windows host: " + reply);
    }
}

void HostCallsOnMainThread(bool onMainThread) {
    // One host serves the whole program, so a test that switches this on has to switch it off
    // again.
    const std::string reply =
        WineHost::Instance().Request(std::string("T ") + (onMainThread ? "1" : "0"));
    if (reply != "ok") {
        throw std::runtime_error("call thread of the Windows host: " + reply);
    }
}

FileVersionInfo HostFileVersion(const char* path) {
    std::istringstream reply(WineHost::Instance().Request(std::string("V ") + path));
    std::string status;
    FileVersionInfo info;
    std::string fields[7];
    // The reply is a status, the plain version and seven hex fields in the order used below; an
    // empty string arrives as "-" and keeps its place.
    reply >> status >> info.fixedFileVersion;
    for (std::string& field : fields) {
        reply >> field;
    }
    if (status != "ok") {
        throw std::runtime_error("version resource in the Windows host: " + reply.str());
    }
    info.fileVersion = Unhex(fields[0]);
    info.productVersion = Unhex(fields[1]);
    info.productName = Unhex(fields[2]);
    info.fileDescription = Unhex(fields[3]);
    info.originalFilename = Unhex(fields[4]);
    info.companyName = Unhex(fields[5]);
    info.legalCopyright = Unhex(fields[6]);
    return info;
}

int HostFreeTlsSlots() {
    const std::string reply = WineHost::Instance().Request("K");
    // Searching backwards from position 0 tests for a prefix. "ok 1000" passes and gives 1000.
    if (reply.rfind("ok ", 0) != 0) {
        throw std::runtime_error("free TLS slots of the Windows host: " + reply);
    }
    return std::stoi(reply.substr(3));
}

bool HostWinsockStarted() {
    const std::string reply = WineHost::Instance().Request("W");
    // Accepts just the two exact answers, so a failed query is not taken for "not started".
    if (reply != "ok 0" && reply != "ok 1") {
        throw std::runtime_error("Winsock state of the Windows host: " + reply);
    }
    return reply == "ok 1";
}

LargeCall HostLargeCall(unsigned ordinal, std::initializer_list<const char*> inputs,
                        std::size_t bufferBytes) {
    WineHost& host = WineHost::Instance();
    // Switches the host to a buffer of this size, and with it "C" to the summed-up reply read
    // below. Call expects the other form, so no other thread may make calls until "B 0".
    if (host.Request("B " + std::to_string(bufferBytes)) != "ok") {
        throw std::runtime_error("output buffer of the Windows host");
    }
    host.ForwardEnvironment();
    std::string request = "C " + std::to_string(ordinal);
    for (const char* input : inputs) {
        request += " " + Hex(input);
    }
    std::istringstream reply(host.Request(request));
    host.Request("B 0");
    std::string status, head, tail;
    long moved = 0;
    int beyond = 0;
    LargeCall call;
    reply >> status >> call.result >> moved >> call.length >> head >> tail >> beyond >>
        call.peakCommitBytes >> call.peakWorkingSetBytes;
    // The stream test also catches a reply with a field missing or not numeric, which would
    // otherwise leave default values looking like results.
    if (status != "ok" || !reply) {
        throw std::runtime_error("large call in the Windows host: " + reply.str());
    }
    call.head = Unhex(head);
    call.tail = Unhex(tail);
    call.writtenBeyond = beyond != 0;
    return call;
}

}  // namespace emrclient::testing
