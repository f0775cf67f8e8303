#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "commons/tests/testfolder.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/wavestoremodule.h"

namespace {

std::vector<std::string> Listed(const std::string& statusPath) {
  CStringArray extensions;
  extensions.Add("stale");
  CSigFile::GetStsExtensions(statusPath.c_str(), &extensions);
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i) out.emplace_back(extensions[i].GetString());
  return out;
}

using Names = std::vector<std::string>;

// A status file REC.STS with numbered companions, each holding its own name so copies can be told apart.
class StatusCompanions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}) Write(name);
    // Not companions: another base name, a longer number, a folder with a companion's name.
    Write("RECX.001");
    Write("REC.1000");
    mkdir((folder_ / "REC.005").c_str(), 0755);
  }
  void Write(const std::string& name) { WriteFileBytes(folder_ / name, name); }
  std::string At(const std::string& name) const { return folder_ / name; }
  // Which of the names exist, and with the content of which source.
  Names Present(const Names& names) const {
    Names out;
    for (const std::string& n : names)
      if (PathExists(At(n))) out.push_back(n + "=" + ReadFileBytes(At(n)));
    return out;
  }

  TestFolder folder_;
};

TEST_F(StatusCompanions, ListsExistingFilesFrom000To999InOrder) {
  EXPECT_EQ(Listed(At("REC.STS")), (Names{".000", ".002", ".010", ".999"}));
  // The extension of the given path does not matter; a base without companions lists none.
  EXPECT_EQ(Listed(At("REC.SIG")), (Names{".000", ".002", ".010", ".999"}));
  EXPECT_EQ(Listed(At("NONE.STS")), Names{});
  EXPECT_EQ(Listed(""), Names{});
}

TEST_F(StatusCompanions, CopyTakesTheStatusFileAndEveryCompanion) {
  EXPECT_EQ(CSigFile::CopyStsFile(At("REC.STS").c_str(), At("NEW.STS").c_str(), nullptr), 1);
  EXPECT_EQ(Present({"NEW.STS", "NEW.000", "NEW.002", "NEW.005", "NEW.010", "NEW.999", "NEW.1000"}),
            (Names{"NEW.STS=REC.STS", "NEW.000=REC.000", "NEW.002=REC.002", "NEW.010=REC.010",
                   "NEW.999=REC.999"}));
}

TEST_F(StatusCompanions, CopyStopsAtTheFirstFailure) {
  // The companion .002 cannot be written at the destination: a folder holds its name.
  mkdir(At("NEW.002").c_str(), 0755);
  EXPECT_EQ(CSigFile::CopyStsFile(At("REC.STS").c_str(), At("NEW.STS").c_str(), nullptr), 0);
  EXPECT_EQ(Present({"NEW.STS", "NEW.000", "NEW.010", "NEW.999"}), (Names{"NEW.STS=REC.STS", "NEW.000=REC.000"}));

  // A missing status file copies nothing.
  EXPECT_EQ(CSigFile::CopyStsFile(At("GONE.STS").c_str(), At("OTHER.STS").c_str(), nullptr), 0);
  Write("GONE.000");
  EXPECT_EQ(CSigFile::CopyStsFile(At("GONE.STS").c_str(), At("OTHER.STS").c_str(), nullptr), 0);
  EXPECT_EQ(Present({"OTHER.STS", "OTHER.000"}), Names{});
}

TEST_F(StatusCompanions, RenameMovesTheStatusFileAndEveryCompanion) {
  EXPECT_EQ(CSigFile::RenameStsFile(At("REC.STS").c_str(), At("NEW.STS").c_str()), 1);
  EXPECT_EQ(Present({"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}), Names{});
  EXPECT_EQ(Present({"NEW.STS", "NEW.000", "NEW.002", "NEW.010", "NEW.999"}),
            (Names{"NEW.STS=REC.STS", "NEW.000=REC.000", "NEW.002=REC.002", "NEW.010=REC.010",
                   "NEW.999=REC.999"}));
}

TEST_F(StatusCompanions, RenameStopsAtTheFirstFailure) {
  Write("NEW.002");  // an existing target is not replaced
  EXPECT_EQ(CSigFile::RenameStsFile(At("REC.STS").c_str(), At("NEW.STS").c_str()), 0);
  EXPECT_EQ(Present({"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}),
            (Names{"REC.002=REC.002", "REC.010=REC.010", "REC.999=REC.999"}));
  EXPECT_EQ(Present({"NEW.STS", "NEW.000", "NEW.002", "NEW.010"}),
            (Names{"NEW.STS=REC.STS", "NEW.000=REC.000", "NEW.002=NEW.002"}));

  // When the status file itself cannot be renamed, the companions stay.
  Write("OLD.000");
  EXPECT_EQ(CSigFile::RenameStsFile(At("OLD.STS").c_str(), At("OTHER.STS").c_str()), 0);
  EXPECT_EQ(Present({"OLD.000", "OTHER.000"}), Names{"OLD.000=OLD.000"});
}

TEST_F(StatusCompanions, DeleteRemovesTheStatusFileAndEveryCompanion) {
  EXPECT_EQ(CSigFile::DeleteStsFile(At("REC.STS").c_str()), 1);
  EXPECT_EQ(Present({"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}), Names{});
  EXPECT_EQ(Present({"RECX.001", "REC.1000"}), (Names{"RECX.001=RECX.001", "REC.1000=REC.1000"}));
}

TEST_F(StatusCompanions, DeleteStopsAtTheFirstFailure) {
  chmod(At("REC.010").c_str(), 0444);  // read-only files are not deleted
  EXPECT_EQ(CSigFile::DeleteStsFile(At("REC.STS").c_str()), 0);
  EXPECT_EQ(Present({"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}),
            (Names{"REC.010=REC.010", "REC.999=REC.999"}));

  // A missing status file: nothing is deleted.
  Write("GONE.000");
  EXPECT_EQ(CSigFile::DeleteStsFile(At("GONE.STS").c_str()), 0);
  EXPECT_EQ(Present({"GONE.000"}), Names{"GONE.000=GONE.000"});
}

TEST(SigFileTexts, GermanTextsById) {
  EXPECT_STREQ(WavestoreLoadString(16),
               "Es wurde versucht eine Datei mit ung\xFCltigem\noder unbekanntem Format zu \xF6" "ffnen.");
  EXPECT_STREQ(WavestoreLoadString(17), "Fehlercode = %li");
  EXPECT_STREQ(WavestoreLoadString(18),
               "Es ist ein Fehler mit  der Datei\n%s\noder der zugeh\xF6rigen Datei\n\n%s aufgetreten.");
  EXPECT_STREQ(WavestoreLoadString(21), "Die Dateidauer \xFC" "bersteigt das Limit von 24 Stunden!");
}

TEST(SigFileErrorBox, NamesTheFileAndTheReason) {
  uitest::StartToolkit();
  uitest::TakeMessageBoxes();
  const std::string head = "Es ist ein Fehler mit  der Datei\nD:\\REC\\TEST.SIG\noder der zugeh\xF6rigen Datei\n\n";
  struct Case {
    LONG code;
    std::string reason;
  } cases[] = {
      {11, "Es wurde versucht eine Datei mit ung\xFCltigem\noder unbekanntem Format zu \xF6" "ffnen."},
      {24, "Die Dateidauer \xFC" "bersteigt das Limit von 24 Stunden!"},
      // Other codes: the system's own text for the code, as the system gives it (with its line end).
      {2, "The system cannot find the file specified.\r\n"},
      {32, "The process cannot access the file because it is being used by another process.\r\n"},
  };
  for (const Case& c : cases) {
    uitest::AnswerMessageBox(IDOK);
    CSigFile::ErrorMessageBox("D:\\REC\\TEST.SIG", c.code);
    std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.code;
    EXPECT_EQ(std::string(boxes[0].text.GetString()), head + c.reason + " aufgetreten.") << c.code;
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK)) << c.code;
  }
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST(SigFileErrorBox, ShowsNothingWithoutAPath) {
  uitest::StartToolkit();
  uitest::TakeMessageBoxes();
  CSigFile::ErrorMessageBox(nullptr, 2);
  CSigFile::ErrorMessageBox("", 11);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

}  // namespace
