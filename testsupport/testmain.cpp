// The main function of every test program of the suite: private surroundings for the process
// (surroundings.h), then GoogleTest and GoogleMock with the command line's options. Each case ends in the
// current folder it began in: a file dialog's OK makes the chosen file's folder current, as the system's
// does, and a case's temporary folder goes with the case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "testsupport/surroundings.h"

namespace {

class KeepCurrentFolder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::error_code gone;
    m_folder = std::filesystem::current_path(gone);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code failed;
    if (!m_folder.empty()) std::filesystem::current_path(m_folder, failed);
  }

 private:
  std::filesystem::path m_folder;
};

}  // namespace

int main(int argc, char** argv) {
  testsupport::PrivateSurroundings surroundings;
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new KeepCurrentFolder);
  return RUN_ALL_TESTS();
}
