// The user root of every test of the program lies in the test process's private surroundings
// (testsupport/surroundings.h), not beside the libraries, where every test program of the build would share
// it: "KvDBase.Ini" with the workstation's catalogue, the rights caches, the storage and montage profiles.
// The root is fixed for the whole process on its first use, so it is set before the first test runs. Programs
// the tests start that read the root (the login time-out helper) are given the folder.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "testsupport/surroundings.h"

namespace {

class PrivateUserRoot : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string folder = testsupport::PrivateSurroundings::Current() / "program";
    bedrock::SetModuleFolder(folder + "/");
    // Something that asked for the root before would have fixed it beside the libraries.
    ASSERT_EQ(std::string(KvtGetUserPath()).rfind(folder, 0), 0u) << KvtGetUserPath();
  }
};

const ::testing::Environment* const g_root = ::testing::AddGlobalTestEnvironment(new PrivateUserRoot);

}  // namespace
