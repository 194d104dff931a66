// SPDX-License-Identifier: Apache-2.0
#include "usage.h"

// The lines that name how and where the system's library is loaded.
#ifdef _WIN32
#define EMRCLIENT_USAGE_LOADS "Loads emrclient.dll with LoadLibrary, as a host program does"
// Completes the sentence that the --library entry of UsageText begins with "else the one
// installed". The entry supplies the indent before it and the line break after it, so the phrase
// carries neither. Both branches must define both macros, because UsageText uses them on every
// platform.
#define EMRCLIENT_USAGE_LIBRARY_DEFAULT "beside this program (emrclient.dll in its folder)"
#else
// Opens a sentence that UsageText finishes with ", and calls one export.", so it starts with a
// capital and has no full stop. It must stay a plain string literal: the compiler joins it with
// the literals on either side, which a variable or a function call would not allow.
#define EMRCLIENT_USAGE_LOADS "Loads libemrclient with dlopen, as a host program does"
// The two paths are listed in the order the text promises them. This is wording alone: changing it
// does not change where the library is looked for, so the two have to be kept in step by hand.
#define EMRCLIENT_USAGE_LIBRARY_DEFAULT \
    "beside this program (../lib/libemrclient.so.0, then ./libemrclient.so)"
#endif

namespace emrclient::cli {

// The result points to a string literal, which lives as long as the program, so the caller neither
// frees nor copies it. The text ends with a line break of its own; a caller that adds another
// prints an empty line. Much of it is repeated by hand in kCommandUsages, such as the record type
// numbers, the --type range and the 2048 bytes of GetXidData2, so a change to a command usually
// has to be made in both places.
const char* UsageText() {
    // In a raw string, line breaks, spaces, quotes and backslashes come out as written, so the
    // columns are aligned here by hand. A closing parenthesis followed directly by a double quote
    // ends the literal, so the text must not hold that pair. A macro name inside it would be
    // printed as plain text, which is why the literal is closed before each macro and reopened
    // after it. The port rules repeat what ParseServerText enforces (1 to 65535, default 80, or
    // 443 over TLS), and the exit statuses are typed as digits, so nothing updates them when the
    // code changes.
    return R"(Usage: emrclient [OPTIONS] COMMAND [OPTIONS]

)" EMRCLIENT_USAGE_LOADS R"(, and calls one export.
Options may stand before or after the command. "emrclient help COMMAND" or
"emrclient COMMAND --help" shows one command with an example.

Commands:
  xid [--dom] XID [FILE]
      Prints the content of the element whose xid attribute is XID, and a newline.
      The document is read from FILE, or from standard input when FILE is absent or "-".
      GetXidData (text search); with --dom GetXidData2 (parsed, at most 2048 bytes).
  record --server HOST[:PORT] --patient ID --residence NO --type N
      A record through InitParser2: type 0 composite, 6 temperature chart, 50 LIS report,
      60 PACS report, any other the base record of that type.
  xml --server HOST[:PORT] --residence NO --type N
      A base record through InitParser.
  template --server HOST[:PORT] --residence NO --template N [--unused TEXT]
      A template through InitParser3; TEXT is its second argument, which the library
      does not use (default: empty).
  check --server HOST[:PORT] [--json]
      For the support desk: the settings below as the library reads them, then for the
      server and each standby server in the library's order: name resolution, the TCP
      connect (bounded by the connect time-out) and an HTTP GET of each record service's
      description (its URL with &wsdl), with status lines and times. Nothing is fetched.
      A server reached over TLS also shows the handshake as the library verifies it
      (protocol, cipher, verified or why not) and the server's certificate (subject,
      issuer, validity, pin), also when it is refused. --json gives the same as one JSON
      object for tools.
  help [COMMAND]
      This text, or one command's usage with an example.

Server (record, xml, template, check):
  --server HOST[:PORT] a host name or IPv4 address, port 1 to 65535 (default 80); a
                       leading http:// is dropped, and https://HOST[:PORT] is reached over
                       TLS (default port 443). Refused: another scheme (the library speaks
                       HTTP and HTTPS only), an IPv6 address such as [::1]:8080 (the library
                       connects over IPv4 only) and a path (the library adds its own)

Record type (record, xml):
  --type N             a decimal number from -2147483648 to 2147483647; anything else is
                       refused (the library would read "abc" as 0, the composite record)
  --raw-type TEXT      in place of --type: TEXT goes to the library as it stands, as a
                       host program may pass it

Fetch options (record, xml, template):
  --out FILE           write the document to FILE, byte for byte as the library gave it
                       (default: standard output)
  --buffer-size BYTES  size of the result buffer; suffix K, M or G for KiB, MiB, GiB
                       (default 64M); a larger result is reported as an overflow
  --verbose            the call's log line(s) (SOAPCLIENT_LOG) shown on standard error in
                       a readable form: servers tried, TLS handshakes, times, sizes, status,
                       result
  --unused TEXT        template: InitParser3's second argument (default: empty)
  A fetch waits at most 60 s for each read of a reply: unless SOAPCLIENT_RECEIVE_TIMEOUT
  is set, the command sets it to 60 for the library (whose own default is no limit).

Common options:
  --library PATH  the library to load; default $EMRCLIENT_LIBRARY, else the one installed
                  )" EMRCLIENT_USAGE_LIBRARY_DEFAULT R"(
  --utf8          arguments and FILE are converted from UTF-8 to the library's code page,
                  output and failure texts from it to UTF-8, whatever the locale and output;
                  a document's XML declaration then names UTF-8
  --raw           arguments and output as bytes, unchanged, also on a terminal
  --version       print this program's version and the library file it loads
  -h, --help      show this text

Texts cross the library in its code page (SOAPCLIENT_ANSI_CODEPAGE). Failure texts are shown
in the charset of the locale (LC_ALL, LC_CTYPE, LANG); what does not convert shows as U+FFFD,
or as ? in a charset without it (the C locale is ASCII), and one more line on standard error
says how to see it (LANG=C.UTF-8 or --utf8). In a UTF-8 locale arguments are converted to the
library's code page (unless --raw); FILE is read as it is.
Output: on a terminal converted to the locale's charset, ending with a newline; to a pipe or
file (and --out) the library's bytes, byte for byte, whose XML declaration names UTF-16 as the
library writes it; --utf8 converts it to UTF-8 anyway, --raw never converts.

Settings (environment):
  SOAPCLIENT_ANSI_CODEPAGE    the library's code page: a Windows code page number (936,
                              1252, 65001 for UTF-8) or a charset name; default 936 (GBK)
  SOAPCLIENT_STANDBY_SERVER   ;-separated standby hosts, tried when the server is unreachable
  SOAPCLIENT_CONNECT_TIMEOUT  seconds per connection attempt (default 30)
  SOAPCLIENT_RECEIVE_TIMEOUT  seconds one read of a reply may wait (the library's default:
                              no limit; record, xml and template set 60 unless it is set;
                              check waits 30 s for a status line unless it is set)
  SOAPCLIENT_CALL_TIMEOUT     seconds one web-service call may take in all (default: no limit)
  SOAPCLIENT_MAX_REPLY_BYTES  the most bytes one reply may take (default 268435456, 256 MiB)
  SOAPCLIENT_LOG              a call log (no patient data): one JSON line per export call
                              appended to this file, "-" for standard error; off when unset
  SOAPCLIENT_TLS              1: every server over TLS (443 without a port); 0 or unset:
                              only https:// servers; anything else: no server is called
  SOAPCLIENT_TLS_CA_FILE      a PEM file of roots trusted beside the system's
  SOAPCLIENT_TLS_PIN          ;-separated base64 SHA-256 key pins (check shows a server's)
  EMRCLIENT_LIBRARY           the library to load when --library is not given

Exit status:
    0  success
    1  the export returned 0: the request failed (the library's failure text follows on
       standard error); xid: the library failed, or with --dom the text gives no XML
       document or no element
    2  bad usage
    3  a file or stream could not be read or written, or no memory for the buffer
    4  the library could not be loaded
    5  the library has no such export
    6  library fault: it wrote past the bytes it guarantees to write (xid), left no
       terminator, or wrote the buffer although it reported no result
    7  overflow: the fetch result did not fit the buffer; raise --buffer-size
    8  code-page conversion failed: an argument (or with --utf8 FILE) that is not UTF-8 or
       holds a character the library's code page lacks; or unknown code page
    9  the export returned a code it does not document
   10  check: neither the endpoint (--server) nor a standby server serves every record
       service
  101  xid: the document is empty (after removing spaces and <SUP>/<SUB> tags)
  102  xid: the xid is empty (after removing spaces)
  103  xid: no element carries the xid
  104  xid: the element with the xid is self-closing
  105  xid: the element with the xid has no content
)";
}

namespace {

// One row of the table that CommandUsageText searches. Both members point to string literals, so a
// row owns nothing and the table can be constexpr. The array takes its size from its rows, and a
// new command needs only a new row to be found.
struct CommandUsage {
    // The command word exactly as the user types it, in lower case. It should be unique in the
    // table, since the search stops at the first match and a second row of the same name would not
    // be reached.
    const char* name;
    // Starts with "Usage: emrclient" and ends with a line break. CommandUsageText relies on that
    // last break to set its closing line apart by one empty line. The xid row holds Chinese
    // characters, so the bytes of its example depend on the charsets the compiler is told to use.
    const char* text;
};

// The one place each command's usage and example stand, after the line "Usage: ...".
constexpr CommandUsage kCommandUsages[] = {
    {"xid", R"(Usage: emrclient xid [--dom] XID [FILE]

Prints the content of the element whose xid attribute is XID, and a newline. The document
is read from FILE, or from standard input when FILE is absent or "-". GetXidData (text
search); with --dom GetXidData2 (parsed, at most 2048 bytes).

Example:
  emrclient xid temperature chart.xml
  emrclient --utf8 xid --dom 体温 < chart.xml
)"},
    {"record", R"(Usage: emrclient record --server HOST[:PORT] --patient ID --residence NO --type N
                        [--raw-type TEXT] [--out FILE] [--buffer-size BYTES] [--verbose]

A record through InitParser2: type 0 composite, 6 temperature chart, 50 LIS report,
60 PACS report, any other the base record of that type. --type takes a decimal number
from -2147483648 to 2147483647; --raw-type TEXT in its place passes any text on.

Example:
  emrclient record --server 127.0.0.1:8080 --patient P001 --residence R001 --type 6
)"},
    {"xml", R"(Usage: emrclient xml --server HOST[:PORT] --residence NO --type N
                     [--raw-type TEXT] [--out FILE] [--buffer-size BYTES] [--verbose]

A base record through InitParser. InitParser gives no failure text: --verbose shows the
servers tried and how the call ended. --type takes a decimal number from -2147483648 to
2147483647; --raw-type TEXT in its place passes any text on.

Example:
  emrclient xml --server 127.0.0.1:8080 --residence R001 --type 2 --verbose
)"},
    {"template", R"(Usage: emrclient template --server HOST[:PORT] --residence NO --template N
                          [--unused TEXT] [--out FILE] [--buffer-size BYTES] [--verbose]

A template through InitParser3; TEXT is its second argument, which the library does not use
(default: empty).

Example:
  emrclient template --server 127.0.0.1:8080 --residence R001 --template 12 --out t.xml
)"},
    {"check", R"(Usage: emrclient check --server HOST[:PORT] [--json]

For the support desk: the settings as the library reads them, then for the server and each
standby server in the library's order: name resolution, the TCP connect and an HTTP GET of
each record service's description, with status lines and times. Nothing is fetched. A server
reached over TLS (https://, or every server with SOAPCLIENT_TLS=1) shows its handshake as the
library verifies it and its certificate: subject, issuer, validity and the pin that
SOAPCLIENT_TLS_PIN takes, also when it is refused, and a refused server cannot be reached.
Exit status 0 when the server or a standby server serves every record service, 10 when none
does or SOAPCLIENT_TLS lets the library call none.

Example:
  SOAPCLIENT_STANDBY_SERVER=10.1.2.4 emrclient check --server 10.1.2.3:8080
  SOAPCLIENT_TLS_CA_FILE=/etc/ward/ca.pem emrclient check --server https://emr.example
)"},
    {"help", R"(Usage: emrclient help [COMMAND]

The whole usage, or one command's usage with an example.

Example:
  emrclient help record
)"},
};

}  // namespace

// Looks the command up by its whole name: "record" finds the second row, while "rec" and "Record"
// find none. The result is a new string and not a pointer into the table, because a closing line
// is added to the row's text.
std::string CommandUsageText(const std::string& command) {
    for (const CommandUsage& usage : kCommandUsages) {
        // Compares characters, because command is a std::string. With a plain char pointer on both
        // sides this would compare addresses, and equal names could fail to match.
        if (command == usage.name) {
            // The first operand has to be made a std::string, since two char pointers cannot be
            // added. The literals after the plus sign are joined by the compiler into one line,
            // which sends the reader to the full text for what the rows leave out, such as the
            // settings and the list of exit statuses.
            return std::string(usage.text) +
                   "\nThe server's forms, common options, settings and exit statuses: "
                   "emrclient --help\n";
        }
    }
    // An empty string tells the caller that the name is unknown, and an empty command ends here
    // too. No row has an empty text, so the two cases cannot be confused; a row added without text
    // would still return the closing line.
    return "";
}

}  // namespace emrclient::cli
