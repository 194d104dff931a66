/* SPDX-License-Identifier: Apache-2.0 */
/* A 32-bit Windows host for the DLL, driven line by line over stdin/stdout by the Linux test
 * driver, so the same test cases run against the DLL under Wine as against the Linux library.
 *
 * Every request starts with a number of the driver's choosing that its reply repeats. Requests
 * (byte strings in hex, "-" for the empty string):
 *   <n> L <path>              LoadLibraryA, then every export by name and by ordinal
 *   <n> U                     FreeLibrary
 *   <n> E <name> <hex>|!      set (or with "!" remove) an environment variable of this process
 *   <n> C <ordinal> <hex>...  call the export with these input texts and an output buffer, on a
 *                             thread of its own, so calls of several driver threads overlap
 *   <n> T 1|0                 from now on make every call on the host's main thread, one after
 *                             the other, as a program with one user-interface thread does (1),
 *                             or each on a thread of its own again (0)
 *   <n> A                     the ANSI code page of the process
 *   <n> S                     the stack check on a standard-call and a C-convention function
 *   <n> G <count>             the next <count> calls wait for each other on their threads and
 *                             then enter the DLL together
 *   <n> V <path>              the version resource of a file, as GetFileVersionInfoA gives it:
 *                             "ok <fixed file version a.b.c.d> <hex FileVersion> <hex
 *                             ProductVersion> <hex ProductName> <hex FileDescription> <hex
 *                             OriginalFilename>" (U.S. English, Unicode block)
 *   <n> W                     whether Winsock is started in this process: "ok 1" when a socket
 *                             can be made, "ok 0" when ws2_32 is not loaded or says it is not
 *                             started (the host itself never starts it)
 *   <n> B <bytes>             from now on calls get an output buffer of this many bytes and
 *                             answer with a summary instead of the buffer (see below); 0 goes
 *                             back to the 8 MiB buffer and the whole answer
 *   <n> Q                     end, once every call has answered
 * Replies: "<n> ok ...", or "<n> error <text>". A call answers
 *   <n> ok <result> <stack pointer change> <hex of the buffer up to its last written byte>
 * The output buffer is filled with the same marker byte as the Linux tests' buffers, so the
 * driver can rebuild the caller's buffer byte for byte. After "B", a call answers
 *   <n> ok <result> <stack pointer change> <length of the zero-terminated text> <hex of its
 *   first 256 bytes at most> <hex of its last 64 bytes at most> <whether any byte after the
 *   terminator was written: 1|0> <peak commit bytes> <peak working set bytes>
 * with the process's peaks (GetProcessMemoryInfo) since it started. */
#include <winsock2.h>

#include <windows.h>

#include <psapi.h>

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "free_tls_slots.h"

#define MARKER 0x5A
#define BUFFER_BYTES (8u * 1024u * 1024u)
#define MAX_ARGUMENTS 4

struct Export {
    const char* name;
    WORD ordinal;
    int inputs;
};

/* The export table: names, ordinals and input texts (the output buffer comes last). */
static const struct Export kExports[] = {
    {"GetXidData2", 1, 2},     {"GetXidData", 2, 2}, {"InitParser2", 3, 4},
    {"_InitParser3@20", 4, 4}, {"InitParser", 5, 3},
};
#define EXPORT_COUNT (sizeof kExports / sizeof kExports[0])

static HMODULE library;
static unsigned loads;
static FARPROC functions[EXPORT_COUNT];
static CRITICAL_SECTION replyLock;
static volatile LONG runningCalls;
/* The gate of the "G" request: how many of the next calls it holds (counted down as the
 * requests come in), how many are still to arrive at it, and the event that opens it when the
 * last one has. */
static int gateSlots;
/* The output buffer of the "B" request; 0 for the default buffer and the whole answer. */
static size_t summaryBufferBytes;
/* Whether calls run on the main thread (the "T" request). */
static int callsOnMainThread;
static volatile LONG gateWaiting;
static HANDLE gateOpen;

/* Pushes count arguments last to first, calls fn, and reports how far the stack pointer moved
 * from just before the pushes to just after the return: 0 when the callee removed exactly its
 * arguments, as the standard-call convention wants. */
int32_t __cdecl CallStandard(FARPROC fn, int count, void* const* arguments, int32_t* moved);
__asm__(
    ".text\n"
    ".globl _CallStandard\n"
    "_CallStandard:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    pushl %ebx\n"
    "    movl 12(%ebp), %ecx\n"
    "    movl 16(%ebp), %edx\n"
    "    movl %esp, %esi\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%edx,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  call *8(%ebp)\n"
    "    movl %esp, %edi\n"
    "    subl %esi, %edi\n"
    "    movl %esi, %esp\n"
    "    movl 20(%ebp), %ecx\n"
    "    movl %edi, (%ecx)\n"
    "    popl %ebx\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebp\n"
    "    ret\n");

/* Writes one reply line, whole, whichever thread answers. */
static void Reply(const char* id, const char* text) {
    EnterCriticalSection(&replyLock);
    printf("%s %s\n", id, text);
    fflush(stdout);
    LeaveCriticalSection(&replyLock);
}

/* One request line of any length, without its line end; NULL at the end of input. */
static char* ReadLine(void) {
    size_t size = 256, length = 0;
    char* line = malloc(size);
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
        if (length + 2 > size) {
            size *= 2;
            line = realloc(line, size);
        }
        line[length++] = (char)c;
    }
    if (c == EOF && length == 0) {
        free(line);
        return NULL;
    }
    if (length > 0 && line[length - 1] == '\r') {
        --length;
    }
    line[length] = '\0';
    return line;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Decodes a hex field in place into a zero-terminated string. */
static char* Unhex(char* field) {
    size_t in = 0, out = 0;
    if (strcmp(field, "-") == 0) {
        field[0] = '\0';
        return field;
    }
    while (field[in] != '\0' && field[in + 1] != '\0') {
        field[out++] = (char)(HexDigit(field[in]) * 16 + HexDigit(field[in + 1]));
        in += 2;
    }
    field[out] = '\0';
    return field;
}

/* Appends count bytes in hex ("-" for none) at out, which has room for them. */
static void AppendHex(char* out, const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    size_t i;
    if (count == 0) {
        strcpy(out, "-");
        return;
    }
    for (i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    out[2 * count] = '\0';
}

/* Two functions of the host's own, one of each convention, so the driver can see that the
 * stack check tells a callee that removes its arguments from one that leaves them. */
static int32_t __stdcall CalleeRemoves(const char* a, const char* b) {
    return a != b;
}
static int32_t __cdecl CallerRemoves(const char* a, const char* b) {
    return a != b;
}

static void CheckTheStackCheck(const char* id) {
    void* arguments[2] = {"a", "b"};
    int32_t movedStandard = -1, movedCdecl = -1;
    char text[64];
    CallStandard((FARPROC)CalleeRemoves, 2, arguments, &movedStandard);
    CallStandard((FARPROC)CallerRemoves, 2, arguments, &movedCdecl);
    snprintf(text, sizeof text, "ok %ld %ld", (long)movedStandard, (long)movedCdecl);
    Reply(id, text);
}

static void WaitForCalls(void) {
    while (InterlockedCompareExchange(&runningCalls, 0, 0) != 0) {
        Sleep(1);
    }
}

static void Load(const char* id, const char* path) {
    size_t i;
    char text[256];
    HMODULE loaded = LoadLibraryA(path);
    if (loaded == NULL) {
        snprintf(text, sizeof text, "error LoadLibraryA %lu", (unsigned long)GetLastError());
        Reply(id, text);
        return;
    }
    /* A second load of a loaded DLL gives the same module and only counts up. */
    library = loaded;
    ++loads;
    for (i = 0; i < EXPORT_COUNT; ++i) {
        FARPROC byName = GetProcAddress(library, kExports[i].name);
        FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(kExports[i].ordinal));
        if (byName == NULL || byName != byOrdinal) {
            snprintf(text, sizeof text, "error %s by name %p, by ordinal %u %p", kExports[i].name,
                     (void*)byName, kExports[i].ordinal, (void*)byOrdinal);
            Reply(id, text);
            return;
        }
        functions[i] = byName;
    }
    /* Nothing beyond the five: no sixth ordinal, no undecorated InitParser3. */
    if (GetProcAddress(library, MAKEINTRESOURCEA(6)) != NULL ||
        GetProcAddress(library, "InitParser3") != NULL ||
        GetProcAddress(library, "InitParser3@20") != NULL) {
        Reply(id, "error an export beyond the five");
        return;
    }
    Reply(id, "ok");
}

static void Unload(const char* id) {
    /* No call may still be running in the DLL. */
    WaitForCalls();
    if (library == NULL || !FreeLibrary(library)) {
        Reply(id, "error FreeLibrary");
        return;
    }
    if (--loads == 0) {
        library = NULL;
    }
    Reply(id, "ok");
}

struct CallJob {
    char id[32];
    FARPROC function;
    int count;
    char* argument[MAX_ARGUMENTS + 1];
    char* line; /* owns the decoded arguments */
    int gated;  /* waits at the gate before the call */
};

typedef BOOL(WINAPI* MemoryInfoFunction)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);

/* The process's peak commit and working set, through kernel32's own entry (the host links
 * nothing of psapi); zeros when it is missing. */
static void MemoryPeaks(unsigned long long* commit, unsigned long long* workingSet) {
    MemoryInfoFunction info = (MemoryInfoFunction)(void (*)(void))GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo");
    PROCESS_MEMORY_COUNTERS counters;
    *commit = *workingSet = 0;
    if (info != NULL && info(GetCurrentProcess(), &counters, sizeof counters)) {
        *commit = counters.PeakPagefileUsage;
        *workingSet = counters.PeakWorkingSetSize;
    }
}

/* The summary a call answers with after "B": the text's length, its ends, whether anything
 * past its terminator was written, and the process's memory peaks. */
static char* CallSummary(int32_t result, int32_t moved, const unsigned char* buffer, size_t size) {
    size_t length = 0, head, tail, i;
    int beyond = 0;
    unsigned long long commit, workingSet;
    char* text = malloc(1024);
    while (length < size && buffer[length] != 0) {
        ++length;
    }
    for (i = length + 1; i < size && !beyond; ++i) {
        beyond = buffer[i] != MARKER;
    }
    head = length < 256 ? length : 256;
    tail = length < 64 ? length : 64;
    MemoryPeaks(&commit, &workingSet);
    sprintf(text, "ok %ld %ld %lu ", (long)result, (long)moved, (unsigned long)length);
    AppendHex(text + strlen(text), buffer, head);
    strcat(text, " ");
    AppendHex(text + strlen(text), buffer + length - tail, tail);
    sprintf(text + strlen(text), " %d %llu %llu", beyond, commit, workingSet);
    return text;
}

static DWORD WINAPI RunCall(LPVOID parameter) {
    struct CallJob* job = parameter;
    const size_t size = summaryBufferBytes != 0 ? summaryBufferBytes : BUFFER_BYTES;
    unsigned char* buffer = malloc(size);
    size_t touched;
    int32_t moved = 0, result;
    char* text;
    if (buffer == NULL) {
        Reply(job->id, "error no memory for the output buffer");
    } else {
        memset(buffer, MARKER, size);
        job->argument[job->count] = (char*)buffer;
        if (job->gated) {
            if (InterlockedDecrement(&gateWaiting) == 0) {
                SetEvent(gateOpen);
            }
            WaitForSingleObject(gateOpen, INFINITE);
        }
        result = CallStandard(job->function, job->count + 1, (void* const*)job->argument, &moved);
        if (summaryBufferBytes != 0) {
            text = CallSummary(result, moved, buffer, size);
        } else {
            for (touched = size; touched > 0 && buffer[touched - 1] == MARKER; --touched) {
            }
            text = malloc(2 * touched + 64);
            sprintf(text, "ok %ld %ld ", (long)result, (long)moved);
            AppendHex(text + strlen(text), buffer, touched);
        }
        Reply(job->id, text);
        free(text);
        free(buffer);
    }
    free(job->line);
    free(job);
    InterlockedDecrement(&runningCalls);
    return 0;
}

/* Takes over line, which holds the request's fields from fields on. */
static void Call(const char* id, char* line, char* fields) {
    struct CallJob* job = calloc(1, sizeof *job);
    char* ordinalText = strtok(fields, " ");
    char* field;
    unsigned ordinal = ordinalText ? (unsigned)atoi(ordinalText) : 0;
    const struct Export* export = NULL;
    char text[128];
    HANDLE thread;
    size_t i;
    for (i = 0; i < EXPORT_COUNT; ++i) {
        if (kExports[i].ordinal == ordinal)
            export = &kExports[i];
    }
    snprintf(job->id, sizeof job->id, "%s", id);
    job->line = line;
    if (library == NULL || export == NULL) {
        snprintf(text, sizeof text, "error no export %u", ordinal);
    } else {
        while ((field = strtok(NULL, " ")) != NULL && job->count < MAX_ARGUMENTS) {
            job->argument[job->count++] = Unhex(field);
        }
        if (job->count == export->inputs) {
            job->function = functions[export - kExports];
            if (gateSlots > 0) {
                --gateSlots;
                job->gated = 1;
            }
            InterlockedIncrement(&runningCalls);
            if (callsOnMainThread) {
                RunCall(job);
                return;
            }
            thread = CreateThread(NULL, 0, RunCall, job, 0, NULL);
            if (thread != NULL) {
                CloseHandle(thread);
                return;
            }
            InterlockedDecrement(&runningCalls);
            snprintf(text, sizeof text, "error CreateThread");
        } else {
            snprintf(text, sizeof text, "error %s takes %d texts", export->name, export->inputs);
        }
    }
    Reply(id, text);
    free(job->line);
    free(job);
}

static void ArmGate(const char* id, const char* fields) {
    long count = atol(fields);
    WaitForCalls();
    if (count <= 0) {
        Reply(id, "error gate count");
        return;
    }
    ResetEvent(gateOpen);
    gateSlots = (int)count;
    InterlockedExchange(&gateWaiting, count);
    Reply(id, "ok");
}

static void FileVersion(const char* id, const char* path) {
    static const char* const kNames[] = {"FileVersion",     "ProductVersion",   "ProductName",
                                         "FileDescription", "OriginalFilename", "CompanyName",
                                         "LegalCopyright"};
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    char* info;
    char* text;
    size_t i;
    if (size == 0) {
        Reply(id, "error no version resource");
        return;
    }
    info = malloc(size);
    text = malloc(64 + 2 * size * (sizeof kNames / sizeof kNames[0]));
    if (!GetFileVersionInfoA(path, 0, size, info) ||
        !VerQueryValueA(info, "\\", (void**)&fixed, &length) || length < sizeof *fixed) {
        Reply(id, "error GetFileVersionInfoA");
        free(text);
        free(info);
        return;
    }
    sprintf(text, "ok %lu.%lu.%lu.%lu", (unsigned long)HIWORD(fixed->dwFileVersionMS),
            (unsigned long)LOWORD(fixed->dwFileVersionMS),
            (unsigned long)HIWORD(fixed->dwFileVersionLS),
            (unsigned long)LOWORD(fixed->dwFileVersionLS));
    for (i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        char query[96];
        char* value = NULL;
        snprintf(query, sizeof query, "\\StringFileInfo\\040904b0\\%s", kNames[i]);
        strcat(text, " ");
        if (VerQueryValueA(info, query, (void**)&value, &length) && value != NULL) {
            AppendHex(text + strlen(text), (const unsigned char*)value, strlen(value));
        } else {
            strcat(text, "-");
        }
    }
    Reply(id, text);
    free(text);
    free(info);
}

/* Asks ws2_32 for a socket through the functions it exports, so the host imports nothing of
 * it: without WSAStartup a socket fails with WSANOTINITIALISED. */
static void WinsockState(const char* id) {
    typedef SOCKET(WINAPI * SocketFunction)(int, int, int);
    typedef int(WINAPI * CloseFunction)(SOCKET);
    typedef int(WINAPI * ErrorFunction)(void);
    HMODULE ws2 = GetModuleHandleA("ws2_32.dll");
    SocketFunction makeSocket;
    CloseFunction closeSocket;
    ErrorFunction lastError;
    SOCKET made;
    char text[64];
    if (ws2 == NULL) {
        Reply(id, "ok 0");
        return;
    }
    makeSocket = (SocketFunction)(void (*)(void))GetProcAddress(ws2, "socket");
    closeSocket = (CloseFunction)(void (*)(void))GetProcAddress(ws2, "closesocket");
    lastError = (ErrorFunction)(void (*)(void))GetProcAddress(ws2, "WSAGetLastError");
    if (makeSocket == NULL || closeSocket == NULL || lastError == NULL) {
        Reply(id, "error ws2_32 without socket functions");
        return;
    }
    made = makeSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (made != INVALID_SOCKET) {
        closeSocket(made);
        Reply(id, "ok 1");
    } else if (lastError() == WSANOTINITIALISED) {
        Reply(id, "ok 0");
    } else {
        snprintf(text, sizeof text, "error socket %d", lastError());
        Reply(id, text);
    }
}

static void FreeTlsSlots(const char* id) {
    char text[32];
    snprintf(text, sizeof text, "ok %d", FreeTlsSlotCount());
    Reply(id, text);
}

static void Environment(const char* id, char* fields) {
    char* name = strtok(fields, " ");
    char* value = strtok(NULL, " ");
    if (name == NULL || value == NULL) {
        Reply(id, "error environment request");
        return;
    }
    if (!SetEnvironmentVariableA(name, strcmp(value, "!") == 0 ? NULL : Unhex(value)) &&
        strcmp(value, "!") != 0) {
        Reply(id, "error SetEnvironmentVariableA");
        return;
    }
    Reply(id, "ok");
}

int main(void) {
    char* line;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    InitializeCriticalSection(&replyLock);
    gateOpen = CreateEventA(NULL, TRUE, FALSE, NULL);
    while ((line = ReadLine()) != NULL) {
        char* end = line + strlen(line);
        char* id = strtok(line, " ");
        char* command = id != NULL ? strtok(NULL, " ") : NULL;
        char* rest;
        if (command == NULL) {
            free(line);
            continue;
        }
        /* The fields behind the command, or the empty string. */
        rest = command + strlen(command);
        if (rest < end) {
            ++rest;
        }
        switch (command[0]) {
            case 'C':
                Call(id, line, rest);
                continue; /* the call owns the line */
            case 'L':
                Load(id, rest);
                break;
            case 'U':
                Unload(id);
                break;
            case 'E':
                Environment(id, rest);
                break;
            case 'A': {
                char text[32];
                snprintf(text, sizeof text, "ok %u", GetACP());
                Reply(id, text);
                break;
            }
            case 'S':
                CheckTheStackCheck(id);
                break;
            case 'G':
                ArmGate(id, rest);
                break;
            case 'T':
                WaitForCalls();
                callsOnMainThread = atoi(rest) != 0;
                Reply(id, "ok");
                break;
            case 'V':
                FileVersion(id, rest);
                break;
            case 'W':
                WinsockState(id);
                break;
            case 'K':
                FreeTlsSlots(id);
                break;
            case 'B':
                WaitForCalls();
                summaryBufferBytes = (size_t)strtoul(rest, NULL, 10);
                Reply(id, "ok");
                break;
            case 'Q':
                WaitForCalls();
                Reply(id, "ok");
                free(line);
                return 0;
            default:
                Reply(id, "error unknown request");
                break;
        }
        free(line);
    }
    WaitForCalls();
    return 0;
}
