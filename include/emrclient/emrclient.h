/* SPDX-License-Identifier: Apache-2.0 */
/* emrclient: fetches medical-record documents from the record system's web services and
 * extracts values from them by their xid attribute.
 *
 * All text arguments are zero-terminated 8-bit strings in the system's ANSI code page; the
 * last argument of each function is the caller's output buffer, which receives a
 * zero-terminated text. The library is never told the buffer's size: the caller sizes it for
 * the largest text it expects (GetXidData: twice the XML text's length plus one byte;
 * GetXidData2: 2049 bytes; the fetch functions: no bound).
 *
 * Return values: 1 success, 0 failure; GetXidData also 101 to 105. */
#ifndef EMRCLIENT_EMRCLIENT_H
#define EMRCLIENT_EMRCLIENT_H

/* The functions' 32-bit result. Compilers of C99 or C++11 and later, and Visual C++ 2010 and
 * later, have <stdint.h>; Visual C++ 6 and 2008 (and C89 or C++98 compilers) do not, and there
 * the same 32-bit type is named without it. Either way it is int32_t of every platform the
 * library is built for (int on 32-bit Windows and on Linux). */
#if (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L) || \
    (defined(__cplusplus) && __cplusplus >= 201103L) || (defined(_MSC_VER) && _MSC_VER >= 1600)
#include <stdint.h>
typedef int32_t emrclient_int32;
#elif defined(_MSC_VER)
typedef __int32 emrclient_int32;
#else
typedef int emrclient_int32;
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define EMRCLIENT_CALL __stdcall
#else
#define EMRCLIENT_CALL
#endif

#if defined(_WIN32)
#ifdef EMRCLIENT_BUILDING
/* The library's module-definition file names the exports and their ordinals. */
#define EMRCLIENT_API
#else
#define EMRCLIENT_API __declspec(dllimport)
#endif
#else
#define EMRCLIENT_API __attribute__((visibility("default")))
#endif

/* The name under which a host finds InitParser3 (GetProcAddress, dlsym). */
#define EMRCLIENT_INITPARSER3_SYMBOL "_InitParser3@20"

#ifdef __cplusplus
extern "C" {
#endif

/* Record text of the given type from the base record service; on failure 0 and the buffer
 * untouched. */
EMRCLIENT_API emrclient_int32 EMRCLIENT_CALL InitParser(const char* server, const char* residenceNo,
                                                        const char* recordType, char* buffer);

/* Record by type: 0 composite, 6 temperature chart, 50 LIS report, 60 PACS report, any other
 * the base record of that type. On failure 0 and the failure text in the buffer. */
EMRCLIENT_API emrclient_int32 EMRCLIENT_CALL InitParser2(const char* server, const char* patientId,
                                                         const char* residenceNo,
                                                         const char* recordType, char* buffer);

/* Template document; the second argument is not used. On failure 0 and the failure text in
 * the buffer. Exported as EMRCLIENT_INITPARSER3_SYMBOL.
 *
 * On Windows a host that links the import library (emrclient.lib) calls it by this
 * declaration: the library maps it to the decorated export. A host that loads the DLL itself
 * looks it up by EMRCLIENT_INITPARSER3_SYMBOL. On Linux it is not declared: the GNU linkers
 * read the "@" of the exported name as a symbol version and cannot bind a call to it, so a host
 * finds it with dlsym (RTLD_DEFAULT when linked with -lemrclient) under
 * EMRCLIENT_INITPARSER3_SYMBOL and calls it through emrclient_InitParser3_fn. */
#if defined(_WIN32)
EMRCLIENT_API emrclient_int32 EMRCLIENT_CALL InitParser3(const char* server, const char* unused,
                                                         const char* residenceNo,
                                                         const char* templateNo, char* buffer);
#endif
typedef emrclient_int32(EMRCLIENT_CALL* emrclient_InitParser3_fn)(const char* server,
                                                                  const char* unused,
                                                                  const char* residenceNo,
                                                                  const char* templateNo,
                                                                  char* buffer);

/* Content of the element whose xid attribute has the value, by text search: 1, or 101 empty
 * text, 102 empty value, 103 not found, 104 self-closing element, 105 no content. */
EMRCLIENT_API emrclient_int32 EMRCLIENT_CALL GetXidData(const char* xml, const char* xid,
                                                        char* buffer);

/* Content of the first element whose xid attribute equals the value, by parsing: 1 (the empty
 * text when nothing matches), 0 when the text gives no document or no element. At most 2048
 * bytes and the terminator are written. */
EMRCLIENT_API emrclient_int32 EMRCLIENT_CALL GetXidData2(const char* xml, const char* xid,
                                                         char* buffer);

#ifdef __cplusplus
}
#endif

#endif
