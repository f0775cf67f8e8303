// Fixes the user root of a test program in the process's private surroundings before the first test object
// is made (privateroot.h): fixtures whose members read a profile on construction would otherwise fix it
// beside the libraries. The assert log goes to the program folder's LOG folder as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/testsupport/privateroot.h"

namespace {

class PrivateUserRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string& root = testsupport::PrivateUserRoot();
    // Something that asked for the root before (a static object) would have fixed it beside the libraries.
    const std::string surroundings = testsupport::PrivateSurroundings::Current() / "";
    ASSERT_EQ(root.rfind(surroundings, 0), 0u) << root;
    const std::string log = testsupport::PrivateProgramFolder() + "LOG/";
    std::filesystem::create_directories(log);
    bedrock::SetLogFolder(log);
  }
};

const ::testing::Environment* const g_root = ::testing::AddGlobalTestEnvironment(new PrivateUserRootEnvironment);

}  // namespace
