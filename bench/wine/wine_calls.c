/* SPDX-License-Identifier: Apache-2.0 */
/* The DLL's side of the Wine comparisons scripts/bench runs, a 32-bit Windows program that
 * loads emrclient.dll from its own folder as a host does (LoadLibrary, GetProcAddress, the
 * standard-call exports):
 *
 *   wine_calls HOST:PORT CALLS [--raw|--raw-bounded]
 *                                         InitParser of the small record CALLS times against
 *                                         a bench_reply_server (after untimed warm-up calls),
 *                                         printing "calls/s: X". With --raw a plain Winsock
 *                                         client replays the DLL's own request instead: socket,
 *                                         connect, one send, reads until the reply is whole,
 *                                         closesocket, per call. With --raw-bounded the same
 *                                         client bounds its connect as the DLL does (a
 *                                         non-blocking connect and one select) and keeps the
 *                                         socket non-blocking, a send or read waiting in a
 *                                         select only when it would block.
 *   wine_calls --xid FILE XID RUNS        GetXidData2 over the text of FILE (bytes in the
 *                                         host's ANSI code page) for XID, printing
 *                                         "median_seconds: S" of RUNS timed runs.
 *   wine_calls --peak HOST:PORT TYPE BUFFER_BYTES
 *                                         One InitParser2 call of record type TYPE against a
 *                                         `bench_reply_server --records`, the first in the
 *                                         process, into a buffer of BUFFER_BYTES allocated and
 *                                         touched before: prints "rc: R result_bytes: N
 *                                         peak_growth_bytes: G", how far the call raised the
 *                                         process's peak working set above what it held.
 *
 * The raw client's request is the DLL's: one InitParser call goes to a listener of this
 * program, which keeps the bytes it reads and then closes, so that call fails and costs
 * nothing later. Its reads are of 64 KiB, as the DLL's are: under Wine every socket call is a
 * round trip to the server process, so the floor makes no more calls than it must (the Linux
 * raw client's 1 KiB reads would make four for the small reply). */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <psapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define WARM_UP_CALLS 200
#define READ_BYTES 65536
#define REQUEST_BYTES_MAX 65536
#define RESULT_BYTES 65536
#define XID_RESULT_BYTES 2049

static const char kResidenceNo[] = "ZY2024001";
static const char kSmallRecordType[] = "2";

typedef int(__stdcall* InitParserCall)(const char*, const char*, const char*, char*);
typedef int(__stdcall* GetXidData2Call)(const char*, const char*, char*);
typedef int(__stdcall* InitParser2Call)(const char*, const char*, const char*, const char*, char*);

struct Request {
    char bytes[REQUEST_BYTES_MAX];
    int length;
};

struct Capture {
    SOCKET listener;
    struct Request* request;
};

static double Seconds(void) {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

/* Where the header block ends and how long the body is: the whole message's length once the
 * blank line has arrived, 0 before; a message without Content-Length ends at the blank line. */
static int MessageLength(const char* bytes, int length) {
    const char* blank = NULL;
    const char* name;
    int index;
    for (index = 0; index + 3 < length; ++index) {
        if (memcmp(bytes + index, "\r\n\r\n", 4) == 0) {
            blank = bytes + index;
            break;
        }
    }
    if (blank == NULL) {
        return 0;
    }
    for (name = bytes; name + 16 <= blank; ++name) {
        if (_strnicmp(name, "Content-Length: ", 16) == 0) {
            return (int)(blank - bytes) + 4 + atoi(name + 16);
        }
    }
    return (int)(blank - bytes) + 4;
}

/* Whether more bytes arrive on the connection within a fifth of a second. */
static int MoreComes(SOCKET peer) {
    fd_set readable;
    struct timeval wait = {0, 200000};
    FD_ZERO(&readable);
    FD_SET(peer, &readable);
    return select(0, &readable, NULL, NULL, &wait) == 1;
}

/* Reads one request from the first connection, keeps it and closes. The DLL ends its request
 * with a line break after the body the length counts, so what comes soon after is kept too. */
static DWORD WINAPI CaptureRequest(void* argument) {
    struct Capture* capture = argument;
    struct Request* request = capture->request;
    SOCKET peer = accept(capture->listener, NULL, NULL);
    int expected = 0;
    request->length = 0;
    if (peer == INVALID_SOCKET) {
        return 1;
    }
    while (request->length < REQUEST_BYTES_MAX) {
        int count;
        if (expected != 0 && request->length >= expected && !MoreComes(peer)) {
            break;
        }
        count =
            recv(peer, request->bytes + request->length, REQUEST_BYTES_MAX - request->length, 0);
        if (count <= 0) {
            break;
        }
        request->length += count;
        expected = MessageLength(request->bytes, request->length);
    }
    closesocket(peer);
    return expected != 0 && request->length >= expected ? 0 : 1;
}

/* A listener on a free loopback port; INVALID_SOCKET when none could be made. */
static SOCKET Listen(unsigned short* port) {
    struct sockaddr_in address;
    int length = sizeof address;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        return INVALID_SOCKET;
    }
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, (struct sockaddr*)&address, &length) != 0) {
        closesocket(listener);
        return INVALID_SOCKET;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

/* The request the DLL sends for the small record, as a listener of this program read it. */
static int CaptureLibraryRequest(InitParserCall initParser, struct Request* request) {
    struct Capture capture;
    unsigned short port = 0;
    char server[64];
    char* result = calloc(RESULT_BYTES, 1);
    HANDLE thread;
    DWORD status = 1;
    capture.listener = Listen(&port);
    capture.request = request;
    if (capture.listener == INVALID_SOCKET || result == NULL) {
        free(result);
        return 0;
    }
    thread = CreateThread(NULL, 0, CaptureRequest, &capture, 0, NULL);
    if (thread != NULL) {
        snprintf(server, sizeof server, "127.0.0.1:%u", (unsigned)port);
        initParser(server, kResidenceNo, kSmallRecordType, result);
        WaitForSingleObject(thread, INFINITE);
        GetExitCodeThread(thread, &status);
        CloseHandle(thread);
    }
    closesocket(capture.listener);
    free(result);
    return status == 0;
}

/* A connect whose wait a select bounds, leaving the socket non-blocking, as the DLL's. */
static int BoundedConnect(SOCKET peer, const struct sockaddr_in* server) {
    u_long nonBlocking = 1;
    fd_set writable;
    fd_set failed;
    struct timeval wait = {30, 0};
    if (ioctlsocket(peer, FIONBIO, &nonBlocking) != 0) {
        return 0;
    }
    if (connect(peer, (const struct sockaddr*)server, sizeof *server) == 0) {
        return 1;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        return 0;
    }
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(peer, &writable);
    FD_SET(peer, &failed);
    return select(0, NULL, &writable, &failed, &wait) == 1 && FD_ISSET(peer, &writable);
}

/* After a send or read on a non-blocking socket that would have blocked: waits until the
 * socket is ready for it again. */
static int WaitedFor(SOCKET peer, int write) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(peer, &ready);
    return WSAGetLastError() == WSAEWOULDBLOCK &&
           select(0, write ? NULL : &ready, write ? &ready : NULL, NULL, NULL) == 1;
}

/* One exchange of the raw client; 1 when the whole reply came (it must fit the buffer). */
static int RawExchange(const struct sockaddr_in* server, const struct Request* request,
                       int bounded) {
    static char reply[READ_BYTES];
    int received = 0;
    int expected = 0;
    int sent = 0;
    SOCKET peer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (peer == INVALID_SOCKET) {
        return 0;
    }
    if (!(bounded ? BoundedConnect(peer, server)
                  : connect(peer, (const struct sockaddr*)server, sizeof *server) == 0)) {
        closesocket(peer);
        return 0;
    }
    while (sent < request->length) {
        int count = send(peer, request->bytes + sent, request->length - sent, 0);
        if (count < 0 && bounded && WaitedFor(peer, 1)) {
            continue;
        }
        if (count <= 0) {
            closesocket(peer);
            return 0;
        }
        sent += count;
    }
    while (received < READ_BYTES && (expected == 0 || received < expected)) {
        int count = recv(peer, reply + received, READ_BYTES - received, 0);
        if (count < 0 && bounded && WaitedFor(peer, 0)) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        received += count;
        expected = MessageLength(reply, received);
    }
    closesocket(peer);
    return expected != 0 && received >= expected;
}

static int ParseServer(const char* text, struct sockaddr_in* server) {
    char host[64];
    const char* colon = strrchr(text, ':');
    if (colon == NULL || (size_t)(colon - text) >= sizeof host) {
        return 0;
    }
    memcpy(host, text, (size_t)(colon - text));
    host[colon - text] = '\0';
    memset(server, 0, sizeof *server);
    server->sin_family = AF_INET;
    server->sin_port = htons((unsigned short)atoi(colon + 1));
    return inet_pton(AF_INET, host, &server->sin_addr) == 1;
}

static FARPROC Export(HMODULE library, const char* name) {
    FARPROC function = GetProcAddress(library, name);
    if (function == NULL) {
        fprintf(stderr, "wine_calls: emrclient.dll has no export %s\n", name);
    }
    return function;
}

/* raw: 0 through the DLL, 1 the raw client, 2 the raw client with the bounded connect. */
static int InitParserCalls(HMODULE library, const char* serverText, long calls, int raw) {
    InitParserCall initParser = (InitParserCall)(void (*)(void))Export(library, "InitParser");
    static struct Request request;
    struct sockaddr_in server;
    char* result = calloc(RESULT_BYTES, 1);
    double start;
    long index;
    if (initParser == NULL || result == NULL || !ParseServer(serverText, &server)) {
        fprintf(stderr, "wine_calls: cannot call %s\n", serverText);
        free(result);
        return 1;
    }
    if (raw && !CaptureLibraryRequest(initParser, &request)) {
        fprintf(stderr, "wine_calls: the DLL's request could not be captured\n");
        free(result);
        return 1;
    }
    start = 0;
    for (index = -WARM_UP_CALLS; index < calls; ++index) {
        int ok;
        if (index == 0) {
            start = Seconds();
        }
        ok = raw ? RawExchange(&server, &request, raw == 2)
                 : initParser(serverText, kResidenceNo, kSmallRecordType, result) == 1;
        if (!ok) {
            fprintf(stderr, "wine_calls: call %ld to %s failed\n", index, serverText);
            free(result);
            return 1;
        }
    }
    printf("calls/s: %.0f\n", (double)calls / (Seconds() - start));
    free(result);
    return 0;
}

static char* ReadWholeFile(const char* path) {
    FILE* file = fopen(path, "rb");
    char* text = NULL;
    long length;
    if (file == NULL) {
        return NULL;
    }
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) >= 0 &&
        fseek(file, 0, SEEK_SET) == 0 && (text = malloc((size_t)length + 1)) != NULL) {
        if (fread(text, 1, (size_t)length, file) != (size_t)length) {
            free(text);
            text = NULL;
        } else {
            text[length] = '\0';
        }
    }
    fclose(file);
    return text;
}

static int CompareSeconds(const void* left, const void* right) {
    const double a = *(const double*)left;
    const double b = *(const double*)right;
    return (a > b) - (a < b);
}

/* One untimed run first, as the Linux probe warms up. */
static int XidRuns(HMODULE library, const char* path, const char* xid, int runs) {
    GetXidData2Call getXidData2 = (GetXidData2Call)(void (*)(void))Export(library, "GetXidData2");
    char* text = ReadWholeFile(path);
    double* seconds = calloc((size_t)runs, sizeof *seconds);
    char result[XID_RESULT_BYTES];
    int index;
    int ok = getXidData2 != NULL && text != NULL && seconds != NULL;
    if (ok) {
        ok = getXidData2(text, xid, result) == 1 && result[0] != '\0';
    }
    for (index = 0; ok && index < runs; ++index) {
        const double start = Seconds();
        ok = getXidData2(text, xid, result) == 1;
        seconds[index] = Seconds() - start;
    }
    if (ok) {
        qsort(seconds, (size_t)runs, sizeof *seconds, CompareSeconds);
        printf("median_seconds: %.9f\n", seconds[runs / 2]);
    } else {
        fprintf(stderr, "wine_calls: GetXidData2 over %s gave no result\n", path);
    }
    free(seconds);
    free(text);
    return ok ? 0 : 1;
}

static SIZE_T PeakWorkingSet(void) {
    PROCESS_MEMORY_COUNTERS counters;
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
               ? counters.PeakWorkingSetSize
               : 0;
}

/* The buffer is the host's: made and touched before the baseline. */
static int PeakCall(HMODULE library, const char* server, const char* type, size_t bufferBytes) {
    InitParser2Call initParser2 = (InitParser2Call)(void (*)(void))Export(library, "InitParser2");
    char* buffer = malloc(bufferBytes);
    SIZE_T before;
    SIZE_T after;
    int rc;
    if (initParser2 == NULL || buffer == NULL) {
        fprintf(stderr, "wine_calls: no InitParser2 or no buffer of %lu bytes\n",
                (unsigned long)bufferBytes);
        return 1;
    }
    memset(buffer, 0x5A, bufferBytes);
    buffer[bufferBytes - 1] = '\0';
    before = PeakWorkingSet();
    rc = initParser2(server, "P000123", kResidenceNo, type, buffer);
    after = PeakWorkingSet();
    printf("rc: %d result_bytes: %lu peak_growth_bytes: %lu\n", rc, (unsigned long)strlen(buffer),
           (unsigned long)(after > before ? after - before : 0));
    free(buffer);
    return rc == 1 && before != 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    WSADATA data;
    HMODULE library;
    int status;
    const int xid = argc == 5 && strcmp(argv[1], "--xid") == 0;
    const int peak = argc == 5 && strcmp(argv[1], "--peak") == 0;
    const int raw = argc != 4                               ? 0
                    : strcmp(argv[3], "--raw") == 0         ? 1
                    : strcmp(argv[3], "--raw-bounded") == 0 ? 2
                                                            : 0;
    if (!xid && !peak && argc != 3 && !raw) {
        fprintf(stderr,
                "usage: %s HOST:PORT CALLS [--raw|--raw-bounded] | --xid FILE XID RUNS | "
                "--peak HOST:PORT TYPE BUFFER_BYTES\n",
                argv[0]);
        return 2;
    }
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        fprintf(stderr, "wine_calls: WSAStartup failed\n");
        return 1;
    }
    library = LoadLibraryA("emrclient.dll");
    if (library == NULL) {
        fprintf(stderr, "wine_calls: emrclient.dll not loaded (%lu)\n", GetLastError());
        return 1;
    }
    status = xid    ? XidRuns(library, argv[2], argv[3], atoi(argv[4]) > 0 ? atoi(argv[4]) : 1)
             : peak ? PeakCall(library, argv[2], argv[3], strtoul(argv[4], NULL, 10))
                    : InitParserCalls(library, argv[1], strtol(argv[2], NULL, 10), raw);
    fflush(stdout);
    /* The process ends without FreeLibrary: nothing after the measurement counts. */
    ExitProcess((UINT)status);
}
