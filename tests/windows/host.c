/* A 32-bit Windows host for the DLL, driven line by line over stdin/stdout by the Linux test
 * driver, so the same test cases run against the DLL under Wine as against the Linux library.
 *
 * Requests (byte strings in hex, "-" for the empty string):
 *   L <path>                 LoadLibraryA, then every export by name and by ordinal
 *   U                        FreeLibrary
 *   E <name> <hex>|!         set (or with "!" remove) an environment variable of this process
 *   C <ordinal> <hex>...     call the export with these input texts and an output buffer
 *   A                        the ANSI code page of the process
 *   S                        the stack check on a standard-call and a C-convention function
 *   Q                        end
 * Replies: "ok ...", or "error <text>". A call answers
 *   ok <result> <stack pointer change> <hex of the buffer up to its last written byte>
 * The output buffer is filled with the same marker byte as the Linux tests' buffers, so the
 * driver can rebuild the caller's buffer byte for byte. */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
static unsigned char* buffer;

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

/* Two functions of the host's own, one of each convention, so the driver can see that the
 * stack check tells a callee that removes its arguments from one that leaves them. */
static int32_t __stdcall CalleeRemoves(const char* a, const char* b) {
    return a != b;
}
static int32_t __cdecl CallerRemoves(const char* a, const char* b) {
    return a != b;
}

static void CheckTheStackCheck(void) {
    void* arguments[2] = {"a", "b"};
    int32_t movedStandard = -1, movedCdecl = -1;
    CallStandard((FARPROC)CalleeRemoves, 2, arguments, &movedStandard);
    CallStandard((FARPROC)CallerRemoves, 2, arguments, &movedCdecl);
    printf("ok %ld %ld\n", (long)movedStandard, (long)movedCdecl);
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

static void PrintHex(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    size_t i;
    if (count == 0) {
        fputc('-', stdout);
        return;
    }
    for (i = 0; i < count; ++i) {
        fputc(digits[bytes[i] >> 4], stdout);
        fputc(digits[bytes[i] & 15], stdout);
    }
}

static void Load(const char* path) {
    size_t i;
    HMODULE loaded = LoadLibraryA(path);
    if (loaded == NULL) {
        printf("error LoadLibraryA %lu\n", (unsigned long)GetLastError());
        return;
    }
    /* A second load of a loaded DLL gives the same module and only counts up. */
    library = loaded;
    ++loads;
    for (i = 0; i < EXPORT_COUNT; ++i) {
        FARPROC byName = GetProcAddress(library, kExports[i].name);
        FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(kExports[i].ordinal));
        if (byName == NULL || byName != byOrdinal) {
            printf("error %s by name %p, by ordinal %u %p\n", kExports[i].name, (void*)byName,
                   kExports[i].ordinal, (void*)byOrdinal);
            return;
        }
        functions[i] = byName;
    }
    /* Nothing beyond the five: no sixth ordinal, no undecorated InitParser3. */
    if (GetProcAddress(library, MAKEINTRESOURCEA(6)) != NULL ||
        GetProcAddress(library, "InitParser3") != NULL ||
        GetProcAddress(library, "InitParser3@20") != NULL) {
        printf("error an export beyond the five\n");
        return;
    }
    printf("ok\n");
}

static void Unload(void) {
    if (library == NULL || !FreeLibrary(library)) {
        printf("error FreeLibrary\n");
        return;
    }
    if (--loads == 0) {
        library = NULL;
    }
    printf("ok\n");
}

static void Call(char* fields) {
    char* argument[MAX_ARGUMENTS + 1];
    int count = 0;
    char* ordinalText = strtok(fields, " ");
    char* field;
    unsigned ordinal = ordinalText ? (unsigned)atoi(ordinalText) : 0;
    const struct Export* export = NULL;
    size_t i, touched;
    int32_t moved = 0, result;
    for (i = 0; i < EXPORT_COUNT; ++i) {
        if (kExports[i].ordinal == ordinal)
            export = &kExports[i];
    }
    if (library == NULL || export == NULL) {
        printf("error no export %u\n", ordinal);
        return;
    }
    while ((field = strtok(NULL, " ")) != NULL && count < MAX_ARGUMENTS) {
        argument[count++] = Unhex(field);
    }
    if (count != export->inputs) {
        printf("error %s takes %d texts\n", export->name, export->inputs);
        return;
    }
    argument[count++] = (char*)buffer;
    result = CallStandard(functions[export - kExports], count, (void* const*)argument, &moved);
    for (touched = BUFFER_BYTES; touched > 0 && buffer[touched - 1] == MARKER; --touched) {
    }
    printf("ok %ld %ld ", (long)result, (long)moved);
    PrintHex(buffer, touched);
    fputc('\n', stdout);
    memset(buffer, MARKER, touched);
}

static void Environment(char* fields) {
    char* name = strtok(fields, " ");
    char* value = strtok(NULL, " ");
    if (name == NULL || value == NULL) {
        printf("error environment request\n");
        return;
    }
    if (!SetEnvironmentVariableA(name, strcmp(value, "!") == 0 ? NULL : Unhex(value)) &&
        strcmp(value, "!") != 0) {
        printf("error SetEnvironmentVariableA\n");
        return;
    }
    printf("ok\n");
}

int main(void) {
    char* line;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    /* Wine's ws2_32 leaves its per-thread state behind in the thread when it is unloaded, and a
     * reloaded ws2_32 then makes sockets that cannot be switched to non-blocking mode. The DLL
     * is the only user of ws2_32 in this host, so unloading the DLL would unload ws2_32 with
     * it; the host keeps ws2_32 loaded, as any host that uses sockets itself does. */
    LoadLibraryA("ws2_32.dll");
    buffer = malloc(BUFFER_BYTES);
    memset(buffer, MARKER, BUFFER_BYTES);
    while ((line = ReadLine()) != NULL) {
        char* rest = line[0] != '\0' && line[1] == ' ' ? line + 2 : line + 1;
        switch (line[0]) {
            case 'L':
                Load(rest);
                break;
            case 'U':
                Unload();
                break;
            case 'C':
                Call(rest);
                break;
            case 'E':
                Environment(rest);
                break;
            case 'A':
                printf("ok %u\n", GetACP());
                break;
            case 'S':
                CheckTheStackCheck();
                break;
            case 'Q':
                free(line);
                return 0;
            default:
                printf("error unknown request\n");
                break;
        }
        fflush(stdout);
        free(line);
    }
    return 0;
}
