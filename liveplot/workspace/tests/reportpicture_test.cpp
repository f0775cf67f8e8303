// The report's picture of the trends written by a process of its own (reportpicture_helper.cpp) whose
// program folder counts as not writable from its start and whose user data folder is the test's: the
// picture lies under the user root there, an enhanced metafile that plays back the trends' drawing,
// replacing an older one; a folder that cannot be made drops it. With a writable program folder it would go
// beside the libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "platform/base/paths.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/metafile.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/tempfolder.h"

namespace {

class ReportPicture : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // Ten minutes of the recording tool's recording, and the workspace "Bild" of a cerebral function monitor
  // in the user folder of the test's data folder.
  void SetUp() override {
    std::filesystem::create_directories(data);
    ASSERT_TRUE(Run("sigtool", {"create", recording, "--seconds", "600", "--channels", "8"}, {}).Succeeded());
    ASSERT_TRUE(Run("lpworkspace", {"create", "Bild", "--cfm", "C3"}, {shelltest::kRemoteSession}).Succeeded());
  }
  testsupport::ChildEnd Run(const std::string& program, const std::vector<std::string>& arguments,
                            std::vector<std::string> environment, std::vector<std::string>* lines = nullptr) {
    std::vector<std::string> argv{testsupport::BuildProgram(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    environment.push_back("XDG_DATA_HOME=" + data);
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(argv, &out, &errors, environment);
    EXPECT_TRUE(end.exited && end.status == 0) << program << ": " << errors;
    if (lines) {
      std::istringstream in(out);
      for (std::string line; std::getline(in, line);) lines->push_back(line);
    }
    return end;
  }
  // The helper's lines: the picture folder, then (with a folder that cannot be written) the picture.
  std::vector<std::string> Helper(int writable) {
    std::vector<std::string> lines;
    Run("liveplot_reportpicture_helper", {recording, std::to_string(writable), "Bild"}, {}, &lines);
    return lines;
  }
  static std::string Native(const std::string& suitePath) {
    std::string native;
    return platform::NativePath(suitePath.c_str(), &native) ? native : std::string();
  }

  testsupport::TempFolder folder{"liveplot-picture"};
  const std::string data = folder / "data";
  const std::string recording = folder / "DEMO.SIG";
  const std::string root = data + "/Quilmara";
  const std::string picture = root + "/ReportManager/Temp/DEMO_SG.emf";
};

// About 2 s: the helper process works ten minutes of the recording out.
TEST_F(ReportPicture, ItLiesUnderTheUserRootAndPlaysBackTheTrends) {
  std::filesystem::create_directories(root + "/ReportManager/Temp");
  testsupport::WriteBytes(picture, "old");
  const std::vector<std::string> lines = Helper(0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Native(lines[0]), root + "/ReportManager/Temp");
  EXPECT_EQ(Native(lines[1]), picture);
  const std::string bytes = testsupport::ReadBytes(picture);
  ASSERT_GT(bytes.size(), 108u);
  EXPECT_EQ(bytes.substr(40, 4), " EMF");

  // Played back on a raster context: the trend's colour among the header's and the frames' black and grey.
  HENHMETAFILE played = GetEnhMetaFile(lines[1].c_str());
  ASSERT_NE(played, nullptr);
  constexpr int kWidth = 1000, kHeight = 700;
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr));
  CBitmap* old = dc.SelectObject(&bitmap);
  dc.PatBlt(0, 0, kWidth, kHeight, WHITENESS);
  const CRect whole(0, 0, kWidth, kHeight);
  ASSERT_TRUE(PlayEnhMetaFile(dc.m_hDC, played, &whole));
  int dark = 0, coloured = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const COLORREF c = dc.GetPixel(x, y);
      dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
      coloured += GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c);
    }
  dc.SelectObject(old);
  DeleteEnhMetaFile(played);
  EXPECT_GT(dark, 100) << "no header, footer or frames";
  EXPECT_GT(coloured, 500) << "no trend";
}

TEST_F(ReportPicture, AFolderThatCannotBeMadeDropsThePictureOnly) {
  std::filesystem::create_directories(root);
  testsupport::WriteBytes(root + "/ReportManager", "a file");
  const std::vector<std::string> lines = Helper(0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(testsupport::ReadBytes(root + "/ReportManager"), "a file");
}

TEST_F(ReportPicture, AWritableProgramFolderKeepsItBesideTheLibraries) {
  const std::vector<std::string> lines = Helper(1);
  ASSERT_EQ(lines.size(), 1u);
  // The helper's libraries are the build's.
  EXPECT_EQ(Native(lines[0]), std::filesystem::path(testsupport::BuildLibrary("commons")).parent_path().string() +
                                  "/ReportManager/Temp");
}

}  // namespace
