// SPDX-License-Identifier: Apache-2.0
#include "text/find_text.h"

#include <gtest/gtest.h>

#include <random>

namespace emrclient {
namespace {

// FindText must give exactly what std::string::find gives, for every start position.
TEST(FindText, AgreesWithStdFind) {
    std::mt19937 random(7);
    // Few distinct characters, so that short patterns often match, fully or only in part; 0xB4
    // adds a byte that is negative where char is signed.
    const std::string alphabet = "aA1< >\xB4";
    auto text = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) {
            s += alphabet[random() % alphabet.size()];
        }
        return s;
    };
    for (int round = 0; round < 2000; ++round) {
        // The pattern has 0 to 3 characters: an empty one is found at each start up to the
        // subject's size, but not at size + 1, the last start tried.
        const std::string subject = text(random() % 40);
        const std::string pattern = text(random() % 4);
        for (std::size_t from = 0; from <= subject.size() + 1; ++from) {
            ASSERT_EQ(FindText(subject, pattern, from), subject.find(pattern, from))
                << "subject '" << subject << "' pattern '" << pattern << "' from " << from;
        }
    }
}

}  // namespace
}  // namespace emrclient
