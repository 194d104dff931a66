// SPDX-License-Identifier: Apache-2.0
#include "exports/root_rename.h"

#include <gtest/gtest.h>

namespace emrclient {
namespace {

struct RenameCase {
    const char16_t* text;
    const char16_t* renamed;
};

TEST(RenameRootElements, OnlyElementsNamedRoot) {
    const RenameCase cases[] = {
        {u"<root><a>x</a></root>", u"<sub_root><a>x</a></sub_root>"},
        {u"<root a=\"1\"><root/></root>", u"<sub_root a=\"1\"><sub_root/></sub_root>"},
        {u"<root\n/>", u"<sub_root\n/>"},
        // The name must end after "root": other names keep theirs and stay well-formed.
        {u"<rootx>a</rootx>", u"<rootx>a</rootx>"},
        {u"<r><roots/></r>", u"<r><roots/></r>"},
        {u"<a>&lt;root&gt;</a>", u"<a>&lt;root&gt;</a>"},
        {u"<root", u"<root"},
        {u"", u""},
    };
    for (const RenameCase& c : cases) {
        WideString text = c.text;
        RenameRootElements(text);
        EXPECT_EQ(text, c.renamed);
    }
}

}  // namespace
}  // namespace emrclient
