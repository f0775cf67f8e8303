/*
 * Checks the static helpers of CSigFile that work on paths, then its rules for events and groups.
 * The first half works on real files in a temporary folder: each file holds its own name, so a
 * pair such as "NEW.000=REC.000" tells both that a file exists and where it came from. The second
 * half builds handles in memory, with records stamped one second apart from a fixed creation time,
 * adds groups, then events that point to them, and runs one check on the result. Between them, the
 * message box tests drain the recorded boxes before they count new ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/tempfolder.h"
#include "memsigfile.h"
#include "montagefixture.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/wavestoremodule.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::TempFolder;
using testsupport::WriteBytes;

namespace {

// The array starts with a stale entry, so a comparison with the exact list also proves that
// GetStsExtensions clears what it is given, even when it finds nothing.
std::vector<std::string> Listed(const std::string& statusPath) {
  CStringArray extensions;
  extensions.Add("stale");
  CSigFile::GetStsExtensions(statusPath.c_str(), &extensions);
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i) out.emplace_back(extensions[i].GetString());
  return out;
}

using Names = std::vector<std::string>;
using Texts = std::vector<std::string>;

// A status file REC.STS with numbered companions, each holding its own name so copies can be told apart.
class StatusCompanions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The gaps in the numbers matter: a search that ended at the first missing number would find
    // .000 and miss the other three.
    for (const char* name : {"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}) Write(name);
    // Not companions: another base name, a longer number, a folder with a companion's name, a companion
    // of the recording "REC.OLD".
    Write("RECX.001");
    Write("REC.1000");
    Write("REC.OLD.001");
    std::filesystem::create_directory(folder_ / "REC.005");
  }
  void Write(const std::string& name) { WriteBytes(folder_ / name, name); }
  std::string At(const std::string& name) const { return folder_ / name; }
  // Which of the names exist, and with the content of which source.
  Names Present(const Names& names) const {
    // The result keeps the order of the names asked for and leaves out missing files, so expected
    // lists must follow the order of the question. An empty result means that none of them exists.
    Names out;
    for (const std::string& n : names)
      if (Exists(At(n))) out.push_back(n + "=" + ReadBytes(At(n)));
    return out;
  }

  TempFolder folder_;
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
  // NEW.005 and NEW.1000 are asked for although they must not appear: the folder REC.005 and the
  // four-digit REC.1000 match no companion and are not copied.
  EXPECT_EQ(Present({"NEW.STS", "NEW.000", "NEW.002", "NEW.005", "NEW.010", "NEW.999", "NEW.1000"}),
            (Names{"NEW.STS=REC.STS", "NEW.000=REC.000", "NEW.002=REC.002", "NEW.010=REC.010",
                   "NEW.999=REC.999"}));
}

TEST_F(StatusCompanions, CopyStopsAtTheFirstFailure) {
  // The companion .002 cannot be written at the destination: a folder holds its name.
  std::filesystem::create_directory(At("NEW.002"));
  EXPECT_EQ(CSigFile::CopyStsFile(At("REC.STS").c_str(), At("NEW.STS").c_str(), nullptr), 0);
  // NEW.002 is not asked for, being a folder here. The copies made before the failure stay in
  // place, and .010 and .999 are never reached, so a result of 0 does not mean that the
  // destination is untouched.
  EXPECT_EQ(Present({"NEW.STS", "NEW.000", "NEW.010", "NEW.999"}), (Names{"NEW.STS=REC.STS", "NEW.000=REC.000"}));

  // A missing status file copies nothing.
  EXPECT_EQ(CSigFile::CopyStsFile(At("GONE.STS").c_str(), At("OTHER.STS").c_str(), nullptr), 0);
  // The first call had no companion to copy either. With GONE.000 in place, the second shows that
  // a companion is not copied without its status file.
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
  // The status file and .000 had moved before .002 failed and are not moved back. A failed rename
  // therefore leaves the set split between two base names.
  EXPECT_EQ(Present({"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}),
            (Names{"REC.002=REC.002", "REC.010=REC.010", "REC.999=REC.999"}));
  // NEW.002 still holds its own name as content, which shows that the existing target was not
  // overwritten.
  EXPECT_EQ(Present({"NEW.STS", "NEW.000", "NEW.002", "NEW.010"}),
            (Names{"NEW.STS=REC.STS", "NEW.000=REC.000", "NEW.002=NEW.002"}));

  // When the status file itself cannot be renamed, the companions stay.
  Write("OLD.000");
  // OLD.STS was never written, so the very first step fails.
  EXPECT_EQ(CSigFile::RenameStsFile(At("OLD.STS").c_str(), At("OTHER.STS").c_str()), 0);
  EXPECT_EQ(Present({"OLD.000", "OTHER.000"}), Names{"OLD.000=OLD.000"});
}

TEST_F(StatusCompanions, DeleteRemovesTheStatusFileAndEveryCompanion) {
  EXPECT_EQ(CSigFile::DeleteStsFile(At("REC.STS").c_str()), 1);
  EXPECT_EQ(Present({"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}), Names{});
  // The neighbours of the set must survive: a delete by a loose pattern such as REC* would take
  // all three.
  EXPECT_EQ(Present({"RECX.001", "REC.1000", "REC.OLD.001"}),
            (Names{"RECX.001=RECX.001", "REC.1000=REC.1000", "REC.OLD.001=REC.OLD.001"}));
}

TEST_F(StatusCompanions, DeleteStopsAtTheFirstFailure) {
  // On POSIX systems the right to delete a file depends on its folder, not on these bits, so there
  // the delete call itself has to honour the read-only state for this test to pass.
  std::filesystem::permissions(At("REC.010"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);  // read-only files are not deleted
  EXPECT_EQ(CSigFile::DeleteStsFile(At("REC.STS").c_str()), 0);
  // The order is status file, then ascending numbers: .000 and .002 are already gone when .010
  // refuses, and .999 after it is not tried.
  EXPECT_EQ(Present({"REC.STS", "REC.000", "REC.002", "REC.010", "REC.999"}),
            (Names{"REC.010=REC.010", "REC.999=REC.999"}));

  // A missing status file: nothing is deleted.
  Write("GONE.000");
  EXPECT_EQ(CSigFile::DeleteStsFile(At("GONE.STS").c_str()), 0);
  EXPECT_EQ(Present({"GONE.000"}), Names{"GONE.000=GONE.000"});
}

TEST(SigFileTexts, GermanTextsById) {
  // The umlauts are single bytes, \xFC and \xF6, not UTF-8. A literal is split after such an
  // escape when the next letter is a hex digit: in "\xF6" "ffnen" the two f would otherwise become
  // part of the escape. "ung\xFCltigem" needs no split, as l is no hex digit.
  EXPECT_STREQ(WavestoreLoadString(16),
               "Es wurde versucht eine Datei mit ung\xFCltigem\noder unbekanntem Format zu \xF6" "ffnen.");
  EXPECT_STREQ(WavestoreLoadString(17), "Fehlercode = %li");
  // The two %s take the path and then the reason, in this order; the error box test below checks
  // the filled-in text.
  EXPECT_STREQ(WavestoreLoadString(18),
               "Es ist ein Fehler mit  der Datei\n%s\noder der zugeh\xF6rigen Datei\n\n%s aufgetreten.");
  EXPECT_STREQ(WavestoreLoadString(21), "Die Dateidauer \xFC" "bersteigt das Limit von 24 Stunden!");
}

TEST(SigFileErrorBox, NamesTheFileAndTheReason) {
  uitest::StartToolkit();
  // Drops boxes recorded by earlier tests, so that the count of one below covers a single call.
  uitest::TakeMessageBoxes();
  // Text 18 with the path filled in, cut off where the reason goes.
  const std::string head = "Es ist ein Fehler mit  der Datei\nD:\\REC\\TEST.SIG\noder der zugeh\xF6rigen Datei\n\n";
  // Codes 11 and 24 are answered with the module's own texts 16 and 21, not with the system's
  // texts for these numbers.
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
    // The answer has to be waiting before the call, because the box is shown and answered inside
    // it.
    uitest::AnswerMessageBox(IDOK);
    CSigFile::ErrorMessageBox("D:\\REC\\TEST.SIG", c.code);
    std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.code;
    EXPECT_EQ(std::string(boxes[0].text.GetString()), head + c.reason + " aufgetreten.") << c.code;
    // The mask keeps just the button bits, so the icon and other flags of the box may change
    // without failing this test.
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

// ---- Duration test and consistency check, on a handle in memory --------------------------------------------

using wstest::MemSigFile;
using wstest::SigFilePtr;

// Common origin of all record stamps and event times below. Fixed rather than the current time, so
// each run sees the same values.
const CSDateTime kSigFileCreated(2024, 3, 10, 8, 0, 0, 0);

CSDateTime At(double seconds) { return kSigFileCreated + CSTimeSpan(seconds); }

// A recording of `records` records of 10 samples at 10 Hz, record r stamped r seconds after creation (the
// odd record half a second later).
SigFilePtr<MemSigFile> MakeFile(LONG records, LONG oddRecord = -1) {
  std::vector<CSDateTime> times;
  // Records count from 0, so the default of -1 matches none. MakeFile(6, 3) gives the stamps 0, 1,
  // 2, 3.5, 4 and 5 s.
  for (LONG r = 0; r < records; ++r) times.push_back(At(r == oddRecord ? r + 0.5 : r));
  SigFilePtr<MemSigFile> file(new MemSigFile(10, 10.0, times));
  file->m_header.SetCreationDateTime(kSigFileCreated);
  return file;
}

// The file takes over the group; the returned pointer serves to attach events to it. An extent of
// 1 is used for groups of ranges, 0 for groups of instants.
CStatusGroup* AddGroup(CSigFile* file, LPCSTR id, UINT type, UINT extent) {
  auto* group = new CStatusGroup(id, "G", "", type, 0, extent, static_cast<UINT>(-1), "", 0, 0, 1, 0);
  file->AddGroup(group);
  return group;
}

// An event whose times follow from its samples at 10 Hz unless given.
void AddEvent(CSigFile* file, CStatusGroup* group, LONG begin, LONG end) {
  // Dividing by 10.0 keeps the fraction: sample 15 lies at 1.5 s, where an integer division would
  // give 1. The end time is that of the last sample itself, so samples 0 to 29 end at 2.9 s.
  file->AddStatusItem(new CStatusItem(group, begin, At(begin / 10.0), end, At(end / 10.0), "", "", "", 0, 1));
}
// Takes the times apart from the samples, so a case can make the two disagree.
void AddEventAt(CSigFile* file, CStatusGroup* group, LONG begin, double beginTime, LONG end, double endTime) {
  file->AddStatusItem(new CStatusItem(group, begin, At(beginTime), end, At(endTime), "", "", "", 0, 1));
}

TEST(SigFileDuration, ADayPassesOneSecondMoreDoesNot) {
  struct Case {
    const char* what;
    // The cases place the limit between 86,400.5 s, which passes, and 86,401 s, which fails: a
    // fraction of a second beyond the day is tolerated.
    double rangeEnd;    // seconds after creation; < 0: no range event
    double instantAt;   // an instant event, < 0: none
    int within;
  } cases[] = {
      {"no events", -1, -1, 1},
      {"only instants, however late", -1, 200000, 1},
      {"range ends 86,400 s after creation", 86400, 300000, 1},
      {"range ends 86,401 s after creation", 86401, -1, 0},
      {"range ends 86,400.5 s after creation", 86400.5, -1, 1},
  };
  for (const Case& c : cases) {
    SigFilePtr<MemSigFile> file = MakeFile(1);
    CStatusGroup* ranges = AddGroup(file.get(), StsGroupId::kAnnotation, 3, 1);
    CStatusGroup* instants = AddGroup(file.get(), StsGroupId::kBookmark, 3, 0);
    AddEventAt(file.get(), ranges, 0, 0, 5, 10);  // an early range: the latest end decides
    // The samples stay at 0 to 5, inside the single record, while the end time runs up to a day
    // later; the verdict follows the time, not the samples.
    if (c.rangeEnd >= 0) AddEventAt(file.get(), ranges, 0, 0, 5, c.rangeEnd);
    if (c.instantAt >= 0) AddEventAt(file.get(), instants, 0, c.instantAt, 0, c.instantAt);
    EXPECT_EQ(MemSigFile::IsDurationWithin24hrs(file.get()), c.within) << c.what;
  }
  EXPECT_EQ(MemSigFile::IsDurationWithin24hrs(nullptr), 0);
}

TEST(SigFileValidate, AcceptsAConsistentRecording) {
  SigFilePtr<MemSigFile> file = MakeFile(6);
  CStatusGroup* starts = AddGroup(file.get(), StsGroupId::kRecordingStart, 0, 0);
  CStatusGroup* sections = AddGroup(file.get(), StsGroupId::kSampleSection, 1, 1);
  CStatusGroup* video = AddGroup(file.get(), StsGroupId::kDigitalVideoSection, 1, 1);
  CStatusGroup* notes = AddGroup(file.get(), StsGroupId::kAnnotation, 3, 1);
  AddEvent(file.get(), starts, 0, 0);
  // Samples 0 to 29 are records 0 to 2, and the second section, 30 to 59, is records 3 to 5: both
  // keep to record borders and join without a gap.
  AddEvent(file.get(), sections, 0, 29);
  AddEvent(file.get(), notes, 0, 59);  // a start at its own begin is not inside it
  AddEvent(file.get(), video, 5, 44);  // video sections need not keep to records
  // Sample 12 lies at 1.2 s; 1.25 s is off by half the sample period of 0.1 s.
  AddEventAt(file.get(), notes, 12, 1.25, 12, 1.25);  // times off by less than a sample period
  AddEvent(file.get(), sections, 30, 59);
  EXPECT_EQ(ValidateStatusItems(file.get()), 1);
  // The check reads records and leaves the current record at the last one read.
  EXPECT_EQ(file->GetCurrentRecord(), 5);
}

TEST(SigFileValidate, FindsEachKindOfInconsistency) {
  // Six records of 10 samples at 10 Hz; each case breaks one rule and keeps all others.
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture anything and get all they need from
    // the file.
    void (*build)(CSigFile* file);
    // Two cases need it to isolate one rule. Samples 10 to 20 span 1.0 s but the times 1.0 and 2.5
    // span 1.5 s; with record 2 stamped 2.5 both times match their records, and only the duration
    // is wrong. Samples 15 to 35 at 1.5 and 3.5 s have the right duration, but with record 3
    // stamped 3.5, sample 35 lies at 4.0 s.
    LONG oddRecord = -1;  // a record stamped half a second late
  } cases[] = {
      {"begin after end",
       [](CSigFile* f) { AddEventAt(f, AddGroup(f, StsGroupId::kAnnotation, 3, 1), 20, 2.0, 19, 2.0); }},
      {"end past the last sample", [](CSigFile* f) { AddEvent(f, AddGroup(f, StsGroupId::kAnnotation, 3, 1), 50, 60); }},
      {"duration differs from the samples (record stamps agree with the times)",
       [](CSigFile* f) { AddEventAt(f, AddGroup(f, StsGroupId::kAnnotation, 3, 1), 10, 1.0, 20, 2.5); }, 2},
      {"recording start inside a record",
       [](CSigFile* f) { AddEvent(f, AddGroup(f, StsGroupId::kRecordingStart, 0, 0), 15, 15); }},
      {"recording start inside a range",
       [](CSigFile* f) {
         AddEvent(f, AddGroup(f, StsGroupId::kAnnotation, 3, 1), 0, 59);
         // Sample 20 opens record 2, so the rule on record borders holds and only the surrounding
         // range 0 to 59 is at fault.
         AddEvent(f, AddGroup(f, StsGroupId::kRecordingStart, 0, 0), 20, 20);
       }},
      {"section not beginning on a record",
       [](CSigFile* f) { AddEvent(f, AddGroup(f, StsGroupId::kSampleSection, 1, 1), 5, 59); }},
      {"section not ending with a record",
       [](CSigFile* f) { AddEvent(f, AddGroup(f, StsGroupId::kSampleSection, 1, 1), 0, 58); }},
      {"overlapping sections of one group (records 0-3 and 3-5)",
       [](CSigFile* f) {
         // Both events must share this one group: record 3, samples 30 to 39, is then covered
         // twice. Across two groups the overlap would be accepted, as the end of this test shows.
         CStatusGroup* g = AddGroup(f, StsGroupId::kSampleSection, 1, 1);
         AddEvent(f, g, 0, 39);
         AddEvent(f, g, 30, 59);
       }},
      {"gap between sections (records 0-1 and 4-5)",
       [](CSigFile* f) {
         // Records 2 and 3, samples 20 to 39, belong to no section.
         CStatusGroup* g = AddGroup(f, StsGroupId::kSampleSection, 1, 1);
         AddEvent(f, g, 0, 19);
         AddEvent(f, g, 40, 59);
       }},
      {"records before the first section",
       [](CSigFile* f) { AddEvent(f, AddGroup(f, StsGroupId::kSampleSection, 1, 1), 20, 59); }},
      {"begin time not the record's time stamp",
       [](CSigFile* f) { AddEventAt(f, AddGroup(f, StsGroupId::kBookmark, 3, 0), 10, 2.0, 10, 2.0); }},
      {"end time not the end record's time stamp",
       [](CSigFile* f) { AddEvent(f, AddGroup(f, StsGroupId::kAnnotation, 3, 1), 15, 35); }, 3},
  };
  for (const Case& c : cases) {
    // A new file for each case, so that one broken rule cannot hide behind that of an earlier
    // case.
    SigFilePtr<MemSigFile> file = MakeFile(6, c.oddRecord);
    c.build(file.get());
    EXPECT_EQ(ValidateStatusItems(file.get()), 0) << c.what;
  }
  // Sections of different groups may overlap, and a gap at the end of the recording is allowed.
  SigFilePtr<MemSigFile> file = MakeFile(6);
  AddEvent(file.get(), AddGroup(file.get(), StsGroupId::kSampleSection, 1, 1), 0, 39);
  // Shares record 3 with the sample section and leaves records 4 and 5 uncovered. It is also
  // accepted although its own group has nothing before record 3.
  AddEvent(file.get(), AddGroup(file.get(), StsGroupId::kCalibrationSection, 1, 1), 30, 39);
  EXPECT_EQ(ValidateStatusItems(file.get()), 1);
}

// A new physical montage whose recording montage records C3 and C4 against A2 and whose reformatted montage
// shows "Sum"; the file's groups and events name those channels and others that the montage lacks.
class SigFilePruning : public ::testing::Test {
 protected:
  void SetUp() override {
    wstest::FillPhysicalMontage(montage_);
    CRecordingMontage* recording = montage_.CreateRecordingMontage();
    recording->SetBaseFrequency(256);
    recording->AddChannel("C3", "A2", 1, 1, 256, 0, 0, "");
    recording->AddChannel("C4", "A2", 1, 1, 256, 0, 0, "");
    // A fatal failure in SetUp keeps the test body from running, so a missing "Sum" is not
    // mistaken for wrong pruning.
    ASSERT_EQ(recording->CreateReformatedMontage()->AddChannel("Sum", "C3+C4", 0), 1);
    // The label is read back rather than spelled out, since the montage decides how channel and
    // reference are joined.
    recorded_ = recording->GetLabel(0);
  }
  // All groups have type 3 and so keep the order in which they were added. The channel type is 0
  // for a group bound to the named channel, -1 for one without a channel, and -2 for one whose
  // events each name their own.
  CStatusGroup* Group(CSigFile* file, LPCSTR name, UINT channelType, LPCSTR channel) {
    auto* group = new CStatusGroup("", name, "", 3, 0, 0, channelType, channel, 0, 0, 1, 0);
    file->AddGroup(group);
    return group;
  }
  // Every event sits at sample 0 and the creation time, so one record is enough and the expected
  // order is that of adding.
  static void Event(CSigFile* file, CStatusGroup* group, LPCSTR name, LPCSTR channel) {
    file->AddStatusItem(new CStatusItem(group, 0, kSigFileCreated, 0, kSigFileCreated, channel, name, "", 0, 1));
  }
  static std::vector<std::string> Groups(const CSigFile* file) {
    std::vector<std::string> out;
    for (UINT i = 0; i < file->GetNumGroups(); ++i) out.emplace_back(file->GetGroupAt(i)->GetGroupName());
    return out;
  }
  static std::vector<std::string> Events(const CSigFile* file) {
    std::vector<std::string> out;
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) out.emplace_back(file->GetStatusItemAt(i)->GetName());
    return out;
  }

  CPhysicalMontage montage_;
  CString recorded_;
};

TEST_F(SigFilePruning, DropsGroupsAndEventsOfChannelsTheMontageLacks) {
  SigFilePtr<MemSigFile> file = MakeFile(1);
  CStatusGroup* kept = Group(file.get(), "recorded", 0, recorded_);
  CStatusGroup* shown = Group(file.get(), "reformatted", 0, "Sum");
  CStatusGroup* gone = Group(file.get(), "gone", 0, "Fp1-A1");
  CStatusGroup* free = Group(file.get(), "no channel", static_cast<UINT>(-1), "");
  CStatusGroup* own = Group(file.get(), "own channels", static_cast<UINT>(-2), "");
  Event(file.get(), kept, "e1", recorded_);
  Event(file.get(), shown, "e2", "Sum");
  Event(file.get(), gone, "e3", "Fp1-A1");
  Event(file.get(), free, "e4", "");
  Event(file.get(), own, "e5", "Fp1-A1");
  Event(file.get(), own, "e6", "Sum");
  Event(file.get(), free, "e7", "Old");
  // The group "gone" leaves the file here, so its pointer must not be used afterwards; the checks
  // read names from the file instead.
  file->UpdateNewPhyMtgToStsGrpsItms(&montage_);
  EXPECT_EQ(Groups(file.get()), (Texts{"recorded", "reformatted", "no channel", "own channels"}));
  // e3 goes with its group, and e5 because its own channel is missing. e7 goes too, although its
  // group stays: once events are examined, a channel unknown to the montage is enough. e4 names no
  // channel and stays.
  EXPECT_EQ(Events(file.get()), (Texts{"e1", "e2", "e4", "e6"}));
}

// The counterpart to e7 above: with no group dropped and none of type -2, the event on "Old" is
// kept.
TEST_F(SigFilePruning, LeavesEventsAloneWhenNoGroupCallsForIt) {
  SigFilePtr<MemSigFile> file = MakeFile(1);
  CStatusGroup* kept = Group(file.get(), "recorded", 0, recorded_);
  CStatusGroup* free = Group(file.get(), "no channel", static_cast<UINT>(-1), "");
  Event(file.get(), kept, "e1", recorded_);
  Event(file.get(), free, "e2", "Old");
  file->UpdateNewPhyMtgToStsGrpsItms(&montage_);
  EXPECT_EQ(Groups(file.get()), (Texts{"recorded", "no channel"}));
  EXPECT_EQ(Events(file.get()), (Texts{"e1", "e2"}));
}

}  // namespace
