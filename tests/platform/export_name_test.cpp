// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "loaded_library.h"

namespace {

using ProbeFunction = int(int);
using PlainFunction = int();

TEST(ExportName, RenamedSymbolIsFoundUnderItsDecoratedName) {
    LoadedLibrary probe(EXPORT_PROBE_PATH);
    ASSERT_TRUE(probe.IsOpen()) << dlerror();

    ProbeFunction* decorated = probe.Find<ProbeFunction>("_Probe@20");
    ASSERT_NE(decorated, nullptr);
    EXPECT_EQ(decorated(1), 21);
}

TEST(ExportName, OtherExportsStayAndPlaceholderIsGone) {
    LoadedLibrary probe(EXPORT_PROBE_PATH);
    ASSERT_TRUE(probe.IsOpen()) << dlerror();

    PlainFunction* plain = probe.Find<PlainFunction>("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain(), 7);
    EXPECT_EQ(probe.Find<ProbeFunction>("_Probe_20"), nullptr);
    // "@" must be part of the name, not a version marker that a plain lookup would strip.
    EXPECT_EQ(probe.Find<ProbeFunction>("_Probe"), nullptr);
}

}  // namespace
