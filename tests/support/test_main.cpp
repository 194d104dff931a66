// SPDX-License-Identifier: Apache-2.0
#include <ace/Init_ACE.h>
#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

namespace {

// Brings up Xerces and ACE before the first test and takes them down in reverse order after the
// last, around whatever tests are linked in.
class LibraryEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        xercesc::XMLPlatformUtils::Initialize();
        ACE::init();
    }
    void TearDown() override {
        ACE::fini();
        xercesc::XMLPlatformUtils::Terminate();
    }
};

}  // namespace

// GoogleTest owns the environment once it is added, so nothing here deletes it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
    return RUN_ALL_TESTS();
}
