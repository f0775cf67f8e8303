/*
 * Checks the library's support code: its German texts, the copying of files with progress calls,
 * and the box that ends the process on an internal error. Copies run on generated source files
 * while a progress object logs the calls it receives, so the order of calls can be compared as a
 * list of strings. Message boxes are taken from the UI test driver instead of being shown to a
 * user. The error box is tested in a helper program, because the process that shows it does not
 * survive.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <chrono>
#include <vector>

#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/progressinfo.h"
#include "wavestore/files/wavestoremodule.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"

namespace {

// The texts are single-byte strings, with \xFC for the u umlaut. Each such escape is followed by a
// letter that is not a hex digit, so it ends after two digits; take care of this when adding
// texts. The last two rows show that an id without a text gives an empty string, not null.
TEST(WavestoreStrings, GermanTextsById) {
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {2, "Unbekannt"},
      {3, "Kopiere %s..."},
      {4, "Nicht gen\xFCgend Speicherplatz vorhanden!"},
      {5, "M"},
      {6, "ft"},
      {7, "in"},
      {8, "kg"},
      {9, "lb"},
      {10, "oz"},
      {108, "KEINE"},
      {23440, "Um"},
      {23441, "Interner Fehler"},
      {23442, "Unbekannter Identifier '%s'"},
      {23443, "'%s' erwartet"},
      {23444, "Unbekanntes Zeichen '%c'"},
      {23446, "Alle Eing\xE4nge m\xFCssen die gleiche Referenz verwenden"},
      {23447, "Alle Eing\xE4nge m\xFCssen die gleiche Anzahl an Sample pro Aufzeichnung haben"},
      {23448, "Alle Eing\xE4nge m\xFCssen die gleiche Abtastrate haben"},
      {23450, "Alle Eing\xE4nge m\xFCssen die gleichen Einheiten haben"},
      {23451, "Ung\xFCltiges Argument in Funktion '%s'"},
      {23452, "fehlender Operand"},
      {23453, "Interner Kompilierungsfehler"},
      {23455, "Kompilieren nicht m\xF6glich [%s]:"},
      {23456, "Ung\xFCltiger Makroname '%s'"},
      {23457, "Unvollst\xE4ndiger Ausdruck"},
      {1, ""},
      {23449, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(WavestoreLoadString(c.id), c.text) << c.id;
}

// Records the calls a copy makes; cancels at the given IsCanceled call (0: never).
class RecordingProgress : public CProgressInfo {
 public:
  explicit RecordingProgress(int cancelAt = 0) : m_cancelAt(cancelAt) {}
  void Started() override { calls.push_back("Started"); }
  void Aborted() override { calls.push_back("Aborted"); }
  void Resumed() override { calls.push_back("Resumed"); }
  void Completed() override { calls.push_back("Completed"); }
  void SetRange(LONGLONG lower, LONGLONG upper) override {
    calls.push_back("SetRange " + std::to_string(lower) + " " + std::to_string(upper));
  }
  void SetPos(LONGLONG position) override { calls.push_back("SetPos " + std::to_string(position)); }
  void SetTitle(LPCSTR title) override { calls.push_back(std::string("SetTitle ") + title); }
  void SetMessage(LPCSTR message) override { calls.push_back(std::string("SetMessage ") + message); }
  BOOL IsCanceled() override {
    calls.push_back("IsCanceled");
    // Polls are counted from 1, so a cancelAt of 0 never matches. Only the one poll with that
    // number answers TRUE. The call is logged before the answer, so the canceling poll is the last
    // entry if the copy stops there.
    return ++m_polls == m_cancelAt;
  }
  // Not logged, so calls to it never appear in the expected lists.
  BOOL IsResumed() override { return FALSE; }
  std::vector<std::string> calls;

 private:
  int m_cancelAt;
  int m_polls = 0;
};

class CopyFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_.path(); }

  std::string MakeSource(size_t bytes) {
    std::string path = dir_ + "/REC01.SIG";
    std::ofstream out(path, std::ios::binary);
    // Byte i is (7 * i + 3) modulo 256, so the content starts with 3, 10, 17.
    for (size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i * 7 + 3));
    // Closed before the time is set, since writing out buffered bytes afterwards would change the
    // modification time again.
    out.close();
    // A fixed past modification time, with nanoseconds, that the copy must carry over.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::nanoseconds>(
                                               std::chrono::nanoseconds(1200000000123456700LL))));
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testsupport::TempFolder temp_{"wscopy"};
  std::string dir_;
};

TEST_F(CopyFile, CopiesInBlocksAndKeepsTheTimes) {
  std::string source = MakeSource(40000);
  std::string target = dir_ + "/copy.SIG";
  RecordingProgress progress;
  ASSERT_TRUE(KvtCopyFile(source.c_str(), target.c_str(), &progress, FALSE));
  EXPECT_EQ(Read(target), Read(source));
  // The copy polls for cancellation before each block of 16384 bytes, and positions are totals:
  // 16384, 32768, then 40000 after a last block of 7232. One more poll comes before the end of the
  // source is found. The title holds the file name without its folder, and no "Completed" is
  // expected from the copy.
  std::vector<std::string> expected = {"SetTitle Kopiere REC01.SIG...", "SetRange 0 40000", "Started",
                                       "IsCanceled",  "SetPos 16384", "IsCanceled", "SetPos 32768",
                                       "IsCanceled",  "SetPos 40000", "IsCanceled"};
  EXPECT_EQ(progress.calls, expected);
  // The time is compared to the nanosecond. The expected value is a whole number of 100-nanosecond
  // steps, the unit of Windows file times, so nothing is lost if it passes through one.
  const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(target));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count(),
            1200000000123456700LL);
}

TEST_F(CopyFile, EmptyFileAndMissingSource) {
  std::string source = MakeSource(0);
  std::string target = dir_ + "/empty.SIG";
  RecordingProgress progress;
  ASSERT_TRUE(KvtCopyFile(source.c_str(), target.c_str(), &progress, FALSE));
  // With no data there is a single poll and no SetPos, yet the target is created. The missing
  // source below is also tried without a progress object, which may be null.
  EXPECT_EQ(progress.calls, (std::vector<std::string>{"SetTitle Kopiere REC01.SIG...", "SetRange 0 0",
                                                      "Started", "IsCanceled"}));
  EXPECT_EQ(Read(target), "");
  EXPECT_FALSE(KvtCopyFile((dir_ + "/none.SIG").c_str(), target.c_str(), nullptr, FALSE));
}

TEST_F(CopyFile, CancelLeavesThePartialCopy) {
  std::string source = MakeSource(40000);
  std::string target = dir_ + "/part.SIG";
  // The first poll lets one block through and the second one cancels, so exactly 16384 bytes
  // remain in the target. The copy neither deletes them nor calls Aborted().
  RecordingProgress progress(2);  // canceled after the first block
  EXPECT_FALSE(KvtCopyFile(source.c_str(), target.c_str(), &progress, FALSE));
  EXPECT_EQ(Read(target).size(), 16384u);
  EXPECT_EQ(progress.calls.back(), "IsCanceled");
}

TEST_F(CopyFile, FullDiskIsToldOnlyWhenAsked) {
  std::string source = MakeSource(20000);
  std::string target = dir_ + "/full.SIG";
  uitest::StartToolkit();
  // Empties the list of boxes left by earlier tests, so that those found below come from these two
  // copies.
  uitest::TakeMessageBoxes();
  // Files of this process may not grow beyond 8 KiB while the copies run: writes fail as on a full disk.
  BOOL quiet, told;
  std::vector<uitest::ShownMessageBox> quietBoxes;
  {
    // The limit is smaller than one copy block, so even the first write cannot complete. It holds
    // for the whole process, so the results are kept in variables and checked after the inner
    // block has lifted it.
    testsupport::FileSizeLimit limit(8192);
    ASSERT_TRUE(limit.Active());
    quiet = KvtCopyFile(source.c_str(), target.c_str(), nullptr, FALSE);
    quietBoxes = uitest::TakeMessageBoxes();
    // The answer is prepared beforehand because the box opens inside the copy call, which returns
    // only once it is answered.
    uitest::AnswerMessageBox(IDOK);
    told = KvtCopyFile(source.c_str(), target.c_str(), nullptr, TRUE);
  }

  EXPECT_FALSE(quiet);
  EXPECT_TRUE(quietBoxes.empty());
  EXPECT_FALSE(told);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, "Nicht gen\xFCgend Speicherplatz vorhanden!");
}

// With two arguments the text is just "file 85". With three, the message comes first and the place
// follows on a second line after "Um", the text with id 23440. Exit status 3 shows that the
// process ended itself after the box.
TEST(ErrorCondition, ShowsTheBoxAndEndsTheProcess) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"file", "85"}, "file 85"},
      {{"calib.cpp", "12", "Kanal fehlt"}, "Kanal fehlt \nUm calib.cpp 12"},
  };
  for (const Case& c : cases) {
    // Names the case in any failure message, as the loop runs both through the same assertions.
    SCOPED_TRACE(c.text);
    std::vector<std::string> argv = {testsupport::BuildProgram("wavestore_error_helper")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string output;
    const testsupport::ChildEnd end = testsupport::RunProgram(argv, &output);
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 3);
    EXPECT_EQ(output, "caption=Capturon32 - Interner Fehler\ntext=" + c.text + "\ntype=0\n");
  }
}

}  // namespace
