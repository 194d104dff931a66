// SPDX-License-Identifier: Apache-2.0
// XML texts whose internal entities expand to thousands of times their size while staying
// under the parser's expansion limit (a count of references, 10,000): what a hostile host or
// server would send to make a parse take gigabytes.
#pragma once

#include <string>
#include <vector>

namespace emrclient::testing {

struct AmplifyingText {
    const char* name;
    // An XML text without a declaration: a "r" element with xid="5" around the references.
    std::string xml;
};

// One entity of 100,000 characters referenced 9,000 times: a text of about 127 KB that
// expands to 900 million characters.
inline std::string QuadraticEntityText() {
    std::string xml =
        "<!DOCTYPE r [<!ENTITY e \"" + std::string(100000, 'x') + "\">]><r xid=\"5\">";
    for (int i = 0; i < 9000; ++i) {
        xml += "&e;";
    }
    return xml + "</r>";
}

// Entities nested four deep, each referencing the one below nine times, over a leaf of 16,000
// characters: 7,381 expansions, a text of about 16 KB that expands to 105 million characters.
inline std::string NestedEntityText() {
    std::string xml = "<!DOCTYPE r [<!ENTITY l0 \"" + std::string(16000, 'x') + "\">";
    for (int level = 1; level <= 4; ++level) {
        std::string body;
        for (int k = 0; k < 9; ++k) {
            body += "&l" + std::to_string(level - 1) + ";";
        }
        xml += "<!ENTITY l" + std::to_string(level) + " \"" + body + "\">";
    }
    return xml + "]><r xid=\"5\">&l4;</r>";
}

inline std::vector<AmplifyingText> AmplifyingTexts() {
    return {{"quadratic", QuadraticEntityText()}, {"nested", NestedEntityText()}};
}

}  // namespace emrclient::testing
