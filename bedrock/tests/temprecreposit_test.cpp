#include "bedrock/temprecreposit.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

#include "testsupport/tempfolder.h"

#include "bedrock/sysstatus.h"
#include "bedrock/testsupport/privateroot.h"
#include "testsupport/fifo.h"
#include "testsupport/filesizelimit.h"

namespace {

const DWORD kFailed = 0x80020001;

// Puts a device that takes no byte in place of the file: every write to it fails as on a full disk.
void PointAtFullDevice(const std::string& path) {
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/full", path);
}

// The suite's path of a record's file as the test reads it.
std::string NativeOf(const char* suitePath) {
  std::string path = suitePath;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

DWORD LastStatus() {
  DWORD code = 0;
  SysStatus::GetLast(&code, static_cast<std::string*>(nullptr));
  return code;
}

class RepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    folder_ = root_ + "/TempRecRepository";
    // "LAST.REC" lives in the user's template folder, whatever the current folder.
    lastRec_ = testsupport::PrivateTemplates() + "LAST.REC";
    std::filesystem::remove(lastRec_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove(lastRec_);
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool Exists(const std::string& path) { return testsupport::Exists(path); }

  // A record as the review program makes it when it saves without a catalogue.
  static _TRRepositoryInfo* Create(CTempRecReposit& repository, BYTE kind = 10, BYTE notRegistered = 1,
                                   const char* path = "/data/EEG0001.SIG", const char* lastName = "M\xFCller") {
    _TRRecordingFlags flags = {};
    flags.kind = kind;
    flags.notRegistered = notRegistered;
    BYTE* bytes = reinterpret_cast<BYTE*>(&flags);
    bytes[6] = 1;  // edited
    bytes[7] = 2;  // copy status
    return repository.CreateRecording(flags, path, lastName, "Anna", "P-17", "", 1234.5, 2, "Hauptstr. 1", "Freiburg",
                                      "", "79098", "D", "", "", "", 0, 0, "", "", "", "", "", "", "creator", "assignee");
  }

  std::filesystem::path previous_;
  testsupport::TempFolder temp_{"repository"};
  std::string root_, folder_, lastRec_;
};

TEST_F(RepositoryTest, NewFolderHasNoRecordsAndNoFlags) {
  CTempRecReposit repository(folder_.c_str());
  EXPECT_EQ(repository.GetRecCount(), 0);
  EXPECT_EQ(repository.IsNeedRegister(), 0);
  EXPECT_EQ(repository.IsNeedReboot(), 0);
  EXPECT_EQ(repository.IsRecording(), 0);
  EXPECT_EQ(repository.GetRecording(), nullptr);
}

TEST_F(RepositoryTest, RecordBytesAsTheReviewProgramWritesThem) {
  CTempRecReposit repository(folder_.c_str());
  _TRRepositoryInfo* record = Create(repository);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->repositoryFile), folder_ + "\\RECINFO00000000.REP");
  std::string bytes = Read(folder_ + "/RECINFO00000000.REP");
  const unsigned char head[] = {0x01, 0, 0, 0, 0x0A, 0x01, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0};
  ASSERT_GE(bytes.size(), sizeof head);
  EXPECT_EQ(bytes.substr(0, sizeof head), std::string(reinterpret_cast<const char*>(head), sizeof head));
  EXPECT_EQ(bytes.substr(sizeof head, 25), "/data/EEG0001.SIG\nM\xFCller\n");
  EXPECT_EQ(std::filesystem::status(folder_ + "/RECINFO00000000.REP").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);  // patient data
  EXPECT_EQ(Read(lastRec_), folder_ + "\\RECINFO00000000.REP");
}

TEST_F(RepositoryTest, RecordsReadBackWholeWithTheirFiles) {
  std::string longCity(254, 'c');
  {
    CTempRecReposit repository(folder_.c_str());
    _TRRecordingFlags flags = {20, 1, 7, 0, 11, 22};
    _TRRepositoryInfo* record = repository.CreateRecording(
        flags, "rec.sig", "Last", "First", "id1", "id2", 42.25, 1, "addr", longCity.c_str(), "st", "zip", "ctry",
        "home", "work", "comment", 180.5, 75.25, "u1", "u2", "u3", "u4", "u5", "x1", "x2", "x3");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(repository.AddFile(record, "/data/a.sig"), 0u);
    EXPECT_EQ(repository.AddFile(record, "/data/a.mpg"), 0u);
    EXPECT_EQ(repository.AddFile(nullptr, "x"), 0x80020001u);
  }
  CTempRecReposit again(folder_.c_str());
  ASSERT_EQ(again.GetRecCount(), 1);
  EXPECT_EQ(again.IsNeedRegister(), 1);
  EXPECT_EQ(again.IsRecording(), 1);
  EXPECT_EQ(again.GetReportCount(), 1);
  EXPECT_EQ(again.GetRecNoDbCount(), 0);  // reports never count as unregistered recordings
  _TRRepositoryInfo* r = again.GetRecording();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags.flag2, 7);
  EXPECT_EQ(r->flags.value1, 11);
  EXPECT_EQ(r->flags.value2, 22);
  EXPECT_EQ(std::string(r->city), longCity);
  EXPECT_STREQ(r->state, "st");  // the long field did not shift the ones after it
  EXPECT_EQ(r->birthDate, 42.25);
  EXPECT_EQ(r->sex, 1u);
  EXPECT_EQ(r->height, 180.5);
  EXPECT_EQ(r->weight, 75.25);
  EXPECT_STREQ(r->userField5, "u5");
  EXPECT_STREQ(r->extraText3, "x3");
  EXPECT_EQ(r->dataFiles, (std::vector<std::string>{"/data/a.sig", "/data/a.mpg"}));
}

TEST_F(RepositoryTest, NamesSkipFilesThatExist) {
  {
    CTempRecReposit writer(folder_.c_str());
    ASSERT_NE(Create(writer), nullptr);
  }
  std::filesystem::rename(folder_ + "/RECINFO00000000.REP", folder_ + "/RECINFO00000002.REP");
  std::filesystem::copy_file(folder_ + "/RECINFO00000002.REP", folder_ + "/RECINFO00000000.REP");
  CTempRecReposit repository(folder_.c_str());
  EXPECT_EQ(repository.GetRecCount(), 2);
  _TRRepositoryInfo* record = Create(repository);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->repositoryFile), folder_ + "\\RECINFO00000003.REP");
}

TEST_F(RepositoryTest, CursorWrapsAfterTheEnd) {
  {
    CTempRecReposit writer(folder_.c_str());
    ASSERT_NE(Create(writer), nullptr);
    ASSERT_NE(Create(writer), nullptr);
  }
  CTempRecReposit repository(folder_.c_str());
  _TRRepositoryInfo* first = repository.GetRecording();
  _TRRepositoryInfo* second = repository.GetRecording();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::string(first->repositoryFile), folder_ + "\\RECINFO00000000.REP");
  EXPECT_EQ(std::string(second->repositoryFile), folder_ + "\\RECINFO00000001.REP");
  EXPECT_EQ(repository.GetRecording(), nullptr);
  EXPECT_EQ(repository.GetRecording(), first);
  CTempRecReposit copy(repository);  // starts at its own first record
  _TRRepositoryInfo* copied = copy.GetRecording();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, first);
  EXPECT_STREQ(copied->repositoryFile, first->repositoryFile);
}

TEST_F(RepositoryTest, CloseClearsTheProgressFlagAndLastRec) {
  {
    CTempRecReposit repository(folder_.c_str());
    _TRRepositoryInfo* record = Create(repository);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(Exists(lastRec_));
    EXPECT_EQ(repository.CloseRecording(record), 0u);
    EXPECT_EQ(record->recordingInProgress, 0);
    EXPECT_EQ(repository.CloseRecording(nullptr), 0x80020001u);
  }
  EXPECT_FALSE(Exists(lastRec_));
  EXPECT_EQ(Read(folder_ + "/RECINFO00000000.REP").substr(0, 4), std::string(4, '\0'));
  CTempRecReposit again(folder_.c_str());
  EXPECT_EQ(again.IsRecording(), 0);
  EXPECT_EQ(again.IsNeedReboot(), 0);
}

TEST_F(RepositoryTest, ResumeReturnsTheHeldRecordWithoutWriting) {
  CTempRecReposit repository(folder_.c_str());
  _TRRepositoryInfo* record = Create(repository);
  ASSERT_NE(record, nullptr);
  CTempRecReposit later(folder_.c_str());  // after a restart, the recording is still in progress
  EXPECT_EQ(later.IsRecording(), 1);
  EXPECT_EQ(later.IsNeedReboot(), 1);  // written since the machine started
  std::string before = Read(folder_ + "/RECINFO00000000.REP");
  _TRRecordingFlags flags = {};
  flags.resume = 1;
  _TRRepositoryInfo* resumed = later.CreateRecording(flags, "other.sig", nullptr, nullptr, nullptr, nullptr, 0, 0,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr);
  ASSERT_NE(resumed, nullptr);
  EXPECT_STREQ(resumed->repositoryFile, record->repositoryFile);
  EXPECT_STREQ(resumed->recordingPath, "/data/EEG0001.SIG");
  EXPECT_EQ(later.GetRecCount(), 1);
  EXPECT_EQ(Read(folder_ + "/RECINFO00000000.REP"), before);
  later.TerminateLastRestart();
  EXPECT_FALSE(Exists(lastRec_));
}

TEST_F(RepositoryTest, DeleteRemovesFileAndRecord) {
  CTempRecReposit repository(folder_.c_str());
  _TRRepositoryInfo* record = Create(repository);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(repository.DeleteRecording(record), 0u);
  EXPECT_EQ(repository.GetRecCount(), 0);
  EXPECT_FALSE(Exists(folder_ + "/RECINFO00000000.REP"));
  EXPECT_EQ(repository.DeleteRecording(nullptr), 0x80020001u);
}

TEST_F(RepositoryTest, CreateOnAFullDiskGivesNoRecordAndLeavesNoCutFile) {
  CTempRecReposit repository(folder_.c_str());
  // "LAST.REC" does not fit: no marker is left, not even the one of an earlier recording.
  testsupport::WriteBytes(lastRec_, "an earlier one");
  {
    testsupport::FileSizeLimit limit(1);
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(Create(repository), nullptr);
  }
  EXPECT_FALSE(Exists(lastRec_));
  EXPECT_EQ(repository.GetRecCount(), 0);

  // "LAST.REC" (the path alone) fits under the limit, the repository file does not.
  const std::string next = folder_ + "\\RECINFO00000001.REP";
  {
    testsupport::FileSizeLimit limit(next.size() + 1);
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(Create(repository), nullptr);
  }
  EXPECT_EQ(Read(lastRec_), next);
  EXPECT_FALSE(Exists(NativeOf(next.c_str())));
  EXPECT_EQ(repository.GetRecCount(), 0);
  CTempRecReposit after(folder_.c_str());
  EXPECT_EQ(after.GetRecCount(), 0);
  EXPECT_EQ(after.IsRecording(), 0);
  EXPECT_EQ(after.IsNeedReboot(), 0);
}

TEST_F(RepositoryTest, AddAndCloseOnAFullDiskReportFailureAndKeepTheRecord) {
  CTempRecReposit repository(folder_.c_str());
  _TRRepositoryInfo* record = Create(repository);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(repository.AddFile(record, "/data/a.sig"), 0u);
  const std::string file = NativeOf(record->repositoryFile);
  const std::string bytes = Read(file);

  // A line cut after five bytes is taken back off the file.
  {
    testsupport::FileSizeLimit limit(bytes.size() + 5);
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(repository.AddFile(record, "/data/b.sig"), kFailed);
  }
  EXPECT_EQ(LastStatus(), kFailed);
  EXPECT_EQ(Read(file), bytes);
  EXPECT_EQ(record->dataFiles, std::vector<std::string>{"/data/a.sig"});

  // A device in the file's place (a full disk's, or one that another user linked there) takes no byte.
  std::filesystem::rename(file, file + ".kept");
  PointAtFullDevice(file);
  EXPECT_EQ(repository.AddFile(record, "/data/b.sig"), kFailed);
  EXPECT_EQ(record->dataFiles, std::vector<std::string>{"/data/a.sig"});
  EXPECT_EQ(repository.CloseRecording(record), kFailed);
  EXPECT_EQ(LastStatus(), kFailed);
  EXPECT_EQ(record->recordingInProgress, 1);
  EXPECT_TRUE(Exists(lastRec_));  // the recording can still be resumed

  std::filesystem::remove(file);
  std::filesystem::rename(file + ".kept", file);
  EXPECT_EQ(repository.CloseRecording(record), 0u);
  EXPECT_EQ(record->recordingInProgress, 0);
  CTempRecReposit again(folder_.c_str());
  ASSERT_EQ(again.GetRecCount(), 1);
  EXPECT_EQ(again.IsRecording(), 0);
  EXPECT_EQ(again.GetRecording()->dataFiles, std::vector<std::string>{"/data/a.sig"});
}

// What another user who may write the current folder or the repository folder puts there: a link under
// "LAST.REC" in the current folder, a link to a file of the reader's in place of a repository file that is
// being written. Nothing of the reader's is written through them.
TEST_F(RepositoryTest, PlantedLinksAreNeverWrittenThrough) {
  testsupport::TempFolder own{"repository-own"};
  const std::string victim = own / "victim.txt";
  testsupport::WriteBytes(victim, "the reader's own data");
  std::filesystem::create_directory(folder_);
  std::filesystem::permissions(folder_, std::filesystem::perms(0777));
  std::filesystem::permissions(root_, std::filesystem::perms(0777));
  std::filesystem::create_symlink(victim, root_ + "/LAST.REC");
  // A link that leads nowhere under the first free name: the file would be made where it points.
  std::filesystem::create_symlink(own / "made-elsewhere", folder_ + "/RECINFO00000000.REP");

  CTempRecReposit repository(folder_.c_str());
  _TRRepositoryInfo* record = Create(repository);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->repositoryFile), folder_ + "\\RECINFO00000001.REP");
  EXPECT_EQ(Read(lastRec_), folder_ + "\\RECINFO00000001.REP");
  EXPECT_FALSE(Exists(own / "made-elsewhere"));

  const std::string file = NativeOf(record->repositoryFile);
  std::filesystem::rename(file, file + ".moved");
  std::filesystem::create_symlink(victim, file);
  EXPECT_EQ(repository.AddFile(record, "/data/a.sig"), kFailed);
  EXPECT_EQ(repository.CloseRecording(record), kFailed);
  EXPECT_EQ(testsupport::ReadBytes(victim), "the reader's own data");
  EXPECT_TRUE(std::filesystem::is_symlink(root_ + "/LAST.REC"));
}

// Files under repository names that are no repository files: a link to a file of the reader's, a pipe that
// nobody writes, files cut short, lines longer than their field, too many data files. The folder is read
// without waiting, each is passed over with the file and the fault on the status stack, and the sound
// record beside them is read.
TEST_F(RepositoryTest, FilesThatAreNoRepositoryFilesArePassedOver) {
  {
    CTempRecReposit writer(folder_.c_str());
    _TRRepositoryInfo* record = Create(writer);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(writer.AddFile(record, "/data/a.sig"), 0u);
  }
  const std::string sound = Read(folder_ + "/RECINFO00000000.REP");
  testsupport::TempFolder own{"repository-own"};
  testsupport::WriteBytes(own / "private.txt", sound);
  // The fixed part, and the data file's line after it.
  const std::string dataLine = "/data/a.sig\n";
  ASSERT_EQ(sound.substr(sound.size() - dataLine.size()), dataLine);
  const size_t fixedEnd = sound.size() - dataLine.size();
  std::string manyFiles = sound.substr(0, fixedEnd);
  for (int i = 0; i <= 4096; ++i) manyFiles += "/data/" + std::to_string(i) + ".sig\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"RECINFO00000001.REP", sound.substr(0, 10), "at byte 4: expected a value of 12 bytes"},
      {"RECINFO00000002.REP", sound.substr(0, fixedEnd - 1), "expected the line feed of a field"},
      {"RECINFO00000003.REP", sound.substr(0, 16) + std::string(300, 'x') + "\n" + sound.substr(34),
       "at byte 16: expected a line of at most 259 characters"},
      {"RECINFO00000004.REP", manyFiles, "expected no more than 4096 data files"},
      {"RECINFO00000005.REP", std::string(2 * 1024 * 1024, 'x'), "at most"},
  };
  for (const Case& c : cases) testsupport::WriteBytes(folder_ + "/" + c.name, c.bytes);
  std::filesystem::create_symlink(own / "private.txt", folder_ + "/RECINFO00000006.REP");
  ASSERT_TRUE(testsupport::MakeFifo(folder_ + "/RECINFO00000007.REP"));

  CTempRecReposit repository(folder_.c_str());
  ASSERT_EQ(repository.GetRecCount(), 1);
  EXPECT_EQ(repository.IsNeedRegister(), 1);
  EXPECT_EQ(repository.GetRecording()->dataFiles, std::vector<std::string>{"/data/a.sig"});
  std::vector<std::string> statuses;
  DWORD code = 0;
  std::string text;
  SysStatus::GetLast(&code, &text);
  do statuses.push_back(text);
  while (SysStatus::GetPrev(&code, &text));
  const std::string all = testing::PrintToString(statuses);
  for (const Case& c : cases) {
    const auto found = std::find_if(statuses.begin(), statuses.end(), [&](const std::string& text) {
      return text.find(c.name) != std::string::npos && text.find(c.fault) != std::string::npos;
    });
    EXPECT_NE(found, statuses.end()) << c.name << " in " << all;
  }
  for (const char* name : {"RECINFO00000006.REP", "RECINFO00000007.REP"})
    EXPECT_NE(all.find(name), std::string::npos) << name << " in " << all;
  // A new record takes a name that nothing has.
  _TRRepositoryInfo* record = Create(repository);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->repositoryFile), folder_ + "\\RECINFO00000008.REP");
}

}  // namespace
