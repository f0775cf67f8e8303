// The Nihon Kohden signal file, its file-set operations and its place in the format factory.
#include "wavestore/formats/nihonkohden/nksigfile.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "montagetest.h"
#include "nkfixture.h"
#include "platform/base/lasterror.h"
#include "platform/base/registry.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/formats/nihonkohden/nkcodec.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using namespace wstest;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// The tests compare this with the path a handle reports. The cast to unsigned char matters because
// toupper is undefined for a negative char, which a non-ASCII byte in a folder name could yield.
std::string UpperText(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

using Decoded = std::tuple<LONG, int, int>;  // record, priming, cleared

// Function-local storage, because the decode hook is a plain function pointer and can capture no
// test state. The fixture empties it for each test, and a test may empty it again just before the
// reads it wants to observe.
std::vector<Decoded>& DecodeLog() {
  static std::vector<Decoded> log;
  return log;
}

// Installed by the fixture through SetDecodeHook. Each call appends one entry, so the log also
// keeps the order of decoding, and a record decoded twice appears twice.
void NoteDecode(LONG record, int priming, int cleared) { DecodeLog().emplace_back(record, priming, cleared); }

// `count` records decoded from `first` on, the first with the flags given and the others with none.
std::vector<Decoded> Window(LONG first, LONG count, int priming, int cleared) {
  // Window(166, 35, 1, 0) yields (166, 1, 0), (167, 0, 0) and so on up to (200, 0, 0): the flags
  // describe how a run starts, so they belong to its first record. A count of 0 gives an empty
  // list.
  std::vector<Decoded> out;
  for (LONG r = first; r < first + count; ++r)
    out.emplace_back(r, r == first ? priming : 0, r == first ? cleared : 0);
  return out;
}

// Gives each test its own recording folder and environment, and logs the decoding of every handle
// the test opens. The hooks are static on their classes and the templates folder comes from the
// shared TestUserRoot, so the destructor has to undo both or one test would influence the next.
class NkSigFile : public ReportCounting {
 protected:
  // Members are initialised in the order of their declaration, so templates_ is fetched last,
  // after both environment variables have been set.
  NkSigFile() : templates_(TestUserRoot::Get().Templates()) {
    CNkSigFile::SetDecodeHook(&NoteDecode);
    DecodeLog().clear();
  }
  ~NkSigFile() override {
    CNkSigFile::SetDecodeHook(nullptr);
    CIntStsFile::SetRewriteHook(nullptr);
    // Removing a file that does not exist is no error here, so tests that wrote no settings file
    // need no special case.
    std::filesystem::remove(templates_ + "nkfile.ini");
    std::filesystem::remove(templates_ + "NKOpen.LOG");
  }

  std::string At(const std::string& name) const { return folder_ / name; }
  // Takes the name without its extension and replaces just the ".EEG". An ".STS" left beside it by
  // a writable handle stays and would stand in for the new content, so a test that changes the
  // layout either opens read-only or picks another name.
  void WriteRecording(const NkRecordingLayout& layout, const std::string& name = "R") {
    const Bytes eeg = NkEeg(layout);
    WriteBytes(At(name + ".EEG"), std::string(eeg.begin(), eeg.end()));
  }
  // Opens R.EEG as the factory does but with the filter switch given and without "nkfile.ini".
  CNkSigFile* Open(BOOL readOnly, int lowFilter = 0, LONG* code = nullptr, const std::string& name = "R") {
    // Calls the class directly instead of the factory, so a test can set the filter switch without
    // a settings file.
    return CNkSigFile::Open(At(name + ".EEG").c_str(), readOnly, code, 1, 0, lowFilter, 1);
  }
  // Stores the name for an electrode code where the conversion of an EEG-1100 recording looks it
  // up; code 0 becomes the value "ELECTRODE_NAME_USER000". A second call with the same code
  // replaces the name. A failed assertion leaves this helper but not the calling test.
  void WriteUserName(int code, const std::string& name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\NFX\\EEG-1100\\SET1\\OPTSET", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    char value[32];
    snprintf(value, sizeof value, "ELECTRODE_NAME_USER%03d", code);
    // The length of a REG_SZ value includes the terminating null, hence the + 1.
    ASSERT_EQ(RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                            static_cast<DWORD>(name.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The order matters: config_ and temporary_ use the two folders, so the folders must be
  // constructed first. Destruction runs in reverse, so the variables go before the folders they
  // point into.
  testsupport::TempFolder folder_{"wsnksig"};
  testsupport::TempFolder runtime_{"wsnksigrun"};
  testsupport::ScopedVariable config_{"XDG_CONFIG_HOME", folder_ / "config"};
  testsupport::ScopedVariable temporary_{"XDG_RUNTIME_DIR", runtime_.path()};
  std::string templates_;
};

// A recording of `blocks` data blocks of `duration` tenths of a second each at the rate code, the second
// block starting a day later.
NkRecordingLayout Blocks(unsigned rateCode, long duration, int blocks = 1) {
  // The low digits of the rate code give the rate in Hz: 0xC064 is 100, 0xC0C8 is 200 and 0xC1F4
  // is 500. A record takes 64 samples, so 1920 tenths at 100 Hz are 19,200 samples or 300 records.
  NkRecordingLayout layout;
  layout.rateCode = rateCode;
  // A default layout already has a block, which would otherwise precede the ones built here.
  layout.blocks.clear();
  for (int b = 0; b < blocks; ++b) {
    NkBlockLayout block;
    block.duration = duration;
    block.date[2] = 5 + b;
    layout.blocks.push_back(block);
  }
  return layout;
}

TEST_F(NkSigFile, ConvertedOnceThenReadFromTheArchive) {
  WriteRecording(NkRecordingLayout());
  // A value that Open does not return, so the 0 expected below proves that a successful open
  // writes the code too.
  LONG code = -5;
  CNkSigFile* file = Open(TRUE, 0, &code);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(file->GetNumRecords(), 3);
  EXPECT_STREQ(file->GetFileName(), (UpperText(At("R")) + ".EEG").c_str());
  EXPECT_EQ(file->GetFileSize(), 3 * 384);
  EXPECT_EQ(file->Close(), 1);
  EXPECT_FALSE(Exists(At("R.STS"))) << "a read-only handle writes nothing";

  // The read-only handle left no archive, so this open converts the ".EEG" again, and closing it
  // writes the ".STS".
  file = Open(FALSE);
  ASSERT_NE(file, nullptr);
  const UINT converted = file->GetNumStatusItems();
  auto* notes = new CStatusGroup(StsGroupId::kAnnotation, "Notiz", "", 3, 0, 0, static_cast<UINT>(-1), "", 0, 7, 1, 0);
  // The group goes in before the item that refers to it. The file takes both over, so the test
  // does not delete them.
  file->AddGroup(notes);
  file->AddStatusItem(new CStatusItem(notes, 64, file->GetFileHeader()->GetCreationDateTime(), 64,
                                      file->GetFileHeader()->GetCreationDateTime(), "", "mark", "", 0, 1));
  EXPECT_EQ(file->Close(), 1);
  ASSERT_TRUE(Exists(At("R.STS")));

  // The archive stands in for the conversion.
  file = Open(TRUE);
  ASSERT_NE(file, nullptr);
  // The added mark exists nowhere in the ".EEG", so the extra item shows that the archive was read
  // and the recording was not converted again.
  EXPECT_EQ(file->GetNumStatusItems(), converted + 1);
  EXPECT_EQ(file->GetNumRecords(), 3);
  EXPECT_STREQ(file->GetPatientInfo()->GetLastName(), "Doe John");
  EXPECT_EQ(file->Close(), 1);
}

TEST_F(NkSigFile, AnArchivedEeg1100RecordingKeepsItsNames) {
  NkRecordingLayout layout;
  layout.signature = "EEG-1100";
  layout.codes = {0, 42};
  WriteRecording(layout);
  WriteUserName(0, "USR0");
  // Opened writable so that closing it archives the names resolved during this conversion.
  CNkSigFile* file = Open(FALSE);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetElectrodeName1(0), "USR0");
  // Code 42 is "DC01" in an EEG-1100 recording and "D01" in a 2100 one; the thread test below
  // relies on the same difference.
  EXPECT_STREQ(file->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetElectrodeName1(1), "DC01");
  EXPECT_EQ(file->Close(), 1);
  // Neither the registry nor the ".21E" file is asked again.
  WriteUserName(0, "OTHER");
  // Both sources now hold a different name for code 0, so asking either of them again would show
  // up as "OTHER" or "NEW".
  WriteBytes(At("R.21E"), NkElectrodeNames({{0, "NEW"}}));
  file = Open(TRUE);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetElectrodeName1(0), "USR0");
  EXPECT_EQ(file->Close(), 1);
}

// The reference channels 76 and 77 take the names of the ".21E" file's section "REFERENCE", which swaps the
// built-in ones; the samples stay as recorded.
TEST_F(NkSigFile, ReferenceChannelsTakeTheNamesOfTheNameFile) {
  NkRecordingLayout layout;
  layout.signature = "EEG-1100";
  layout.codes = {0, 76, 77};
  WriteRecording(layout);
  std::vector<std::pair<int, std::string>> electrode;
  for (int code = 0; code < 76; ++code) electrode.push_back({code, "E" + std::to_string(code)});
  WriteBytes(At("R.21E"), NkElectrodeNames(electrode, {{76, "$A2"}, {77, "$A1"}}));
  CNkSigFile* file = Open(TRUE);
  ASSERT_NE(file, nullptr);
  const CRecordingMontage* recording = file->GetPhysicalMontage()->GetRecordingMontageAt(0);
  ASSERT_EQ(recording->GetNumChannels(), 3u);
  EXPECT_STREQ(recording->GetElectrodeName1(0), "E0");
  EXPECT_STREQ(recording->GetElectrodeName1(1), "$A2");
  EXPECT_STREQ(recording->GetElectrodeName1(2), "$A1");
  std::vector<std::string> electrodes;
  for (UINT i = 0; i < file->GetPhysicalMontage()->GetNumElectrodes(); ++i)
    electrodes.emplace_back(file->GetPhysicalMontage()->GetElectrodeName(i));
  const auto a2 = std::find(electrodes.begin(), electrodes.end(), "$A2");
  const auto a1 = std::find(electrodes.begin(), electrodes.end(), "$A1");
  // Both must be found before their order is compared: a missing "$A1" would give the end
  // iterator, and the comparison below would then pass for the wrong reason.
  ASSERT_NE(a2, electrodes.end());
  ASSERT_NE(a1, electrodes.end());
  // The electrode list follows the channels, so the name given to code 76 comes before the one
  // given to code 77.
  EXPECT_LT(a2, a1);
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  file->MoveTo(1);
  ASSERT_EQ(file->Read(record.get()), 1);
  // The fixture's word: 32768 + 100 c + s + 7 r.
  for (UINT c = 0; c < 3; ++c) EXPECT_EQ(record->GetAt(c, 5), static_cast<int>(100 * c + 5 + 7)) << c;
  EXPECT_EQ(file->Close(), 1);
}

TEST_F(NkSigFile, RecordsCarryTheirSamplesAndTimes) {
  NkRecordingLayout layout = Blocks(0xC064, 1920, 2);  // 100 Hz, 300 records per block
  // The second block starts at 01:45:07 on the following day, so a time counted on from the first
  // block would be wrong in both hour and date.
  layout.blocks[1].time[0] = 1;
  WriteRecording(layout);
  CNkSigFile* file = Open(TRUE);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->GetNumRecords(), 600);
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  // A record lasts 0.64 s. Record 299 starts 191.36 s after 13:45:07, at 13:48:18.360. Record 310
  // is the tenth after the start of block 1, 6.4 s after 01:45:07.
  const struct {
    LONG record;
    int block;
    LONG inBlock;
    const char* time;
  } cases[] = {
      {0, 0, 0, "1998-03-05 13:45:07.000"},
      {299, 0, 299, "1998-03-05 13:48:18.360"},
      // The second block starts the next day, and its records carry that day.
      {310, 1, 10, "1998-03-06 01:45:13.400"},
  };
  for (const auto& c : cases) {
    file->MoveTo(c.record);
    ASSERT_EQ(file->Read(record.get()), 1) << c.record;
    const CSDateTime t = record->GetTime();
    char text[40];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.GetYear(), t.GetMonth(), t.GetDay(),
             t.GetHour(), t.GetMinute(), t.GetSecond(), t.GetMilliSecond());
    EXPECT_STREQ(text, c.time) << c.record;
    // The fixture's word: 32768 + 100 c + s + 7 r + 1000 b, r counted in the block.
    EXPECT_EQ(record->GetAt(1, 5), 100 + 5 + 7 * c.inBlock + 1000 * c.block) << c.record;
  }
  // The valid records are 0 to 599. Moving one past the last is allowed, and the read there
  // returns 0 instead of failing loudly.
  file->MoveTo(600);
  EXPECT_EQ(file->Read(record.get()), 0);
  EXPECT_TRUE(file->IsEOF());
  CByteArray bytes;
  file->MoveTo(0);
  EXPECT_EQ(file->Read(&bytes), 0) << "stored bytes are not handed out";
  EXPECT_EQ(file->Close(), 1);
}

// With the filter on, a sample depends on those before it, so a read out of turn first decodes
// earlier records of the same block. The expected logs show a run-up of 34 records, shortened
// where the block starts sooner. A full run-up begins with the priming flag, and one cut short at
// the block's start begins with the cleared flag.
TEST_F(NkSigFile, OutOfSequenceReadsWarmTheFilterUp) {
  const struct {
    const char* what;
    NkRecordingLayout layout;
    std::vector<LONG> reads;
    std::vector<Decoded> decoded;
  } cases[] = {
      {"in turn, then a jump at 200 Hz", Blocks(0xC0C8, 650), {0, 1, 2, 200},
       [] {
         // Records 0 to 2 are read in turn and need no run-up. The jump to 200 starts at 200 - 34
         // = 166, so 35 records are decoded to deliver one.
         std::vector<Decoded> d = Window(0, 3, 0, 0);
         for (const Decoded& w : Window(166, 35, 1, 0)) d.push_back(w);
         return d;
       }()},
      {"a short window from the start at 500 Hz", Blocks(0xC1F4, 100), {10}, Window(0, 11, 0, 1)},
      {"the window stops at the block's start", Blocks(0xC064, 1920, 2), {310}, Window(300, 11, 0, 1)},
      {"the next block starts a new signal", Blocks(0xC064, 1920, 2), {298, 299, 300}, [] {
         // Record 298 is the first read and starts at 298 - 34 = 264. Record 299 follows in turn
         // and is decoded alone. Record 300 also follows in turn, but it opens the second block,
         // so the filter is cleared and no record of the first block is used.
         std::vector<Decoded> d = Window(264, 35, 1, 0);
         d.emplace_back(299, 0, 0);
         d.emplace_back(300, 0, 1);
         return d;
       }()},
  };
  for (const auto& c : cases) {
    WriteRecording(c.layout);
    // Read-only, so no ".STS" is left under the name that the next case reuses with another
    // layout.
    CNkSigFile* file = Open(TRUE, 1);
    ASSERT_NE(file, nullptr) << c.what;
    std::unique_ptr<CFmtSigRec> record(file->CreateCompatibleFmtCapturon());
    // Emptied after the open and the creation of the record, so the log holds the decoding caused
    // by the reads alone.
    DecodeLog().clear();
    for (LONG r : c.reads) {
      file->MoveTo(r);
      EXPECT_EQ(file->Read(record.get()), 1) << c.what << " " << r;
    }
    EXPECT_EQ(DecodeLog(), c.decoded) << c.what;
    EXPECT_EQ(file->Close(), 1);
  }
}

TEST_F(NkSigFile, RecordsAreNeverWritten) {
  // 0.1 s at 200 Hz is 20 samples, fewer than the 64 of a record. Such a recording still opens,
  // and the last record of an empty file is -1, which counts as the beginning of the file.
  NkRecordingLayout layout = Blocks(0xC0C8, 1);  // 20 samples: no whole record
  WriteRecording(layout);
  CNkSigFile* file = Open(FALSE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumRecords(), 0);
  file->MoveLast();
  EXPECT_EQ(file->GetCurrentRecord(), -1);
  EXPECT_TRUE(file->IsBOF());
  EXPECT_EQ(file->Close(), 1);

  // A second name, because the writable handle above leaves an archive beside "R" that describes
  // the empty recording.
  WriteRecording(NkRecordingLayout(), "W");
  const std::string eeg = ReadBytes(At("W.EEG"));
  file = Open(FALSE, 0, nullptr, "W");
  ASSERT_NE(file, nullptr);
  std::unique_ptr<CRawSigRec> raw(file->CreateCompatibleRawCapturon());
  std::unique_ptr<CFmtSigRec> fmt(file->CreateCompatibleFmtCapturon());
  raw->SetAt(0, 0, 1234);
  // One past the last of the three records, where a writable format would append. The writes
  // report success although nothing is stored.
  file->MoveTo(3);
  EXPECT_EQ(file->Write(raw.get()), 1);
  EXPECT_EQ(file->Write(fmt.get()), 1);
  EXPECT_EQ(file->WriteAsVolts(fmt.get()), 1);
  EXPECT_EQ(file->Close(), 1);
  // Compared after the close, so that a write held back until then would be noticed as well.
  EXPECT_EQ(ReadBytes(At("W.EEG")), eeg);
}

TEST_F(NkSigFile, FailedOpensReportTheirCodes) {
  NkRecordingLayout badRate;
  // Read like the other rate codes, this is 0x012 = 18 Hz, which the format does not accept.
  badRate.rateCode = 0xC012;
  WriteRecording(badRate, "RATE");
  WriteRecording(NkRecordingLayout(), "GOOD");
  // The recording itself is good, so this failure comes from the archive: an unreadable ".STS"
  // fails the open and does not lead to a new conversion.
  WriteBytes(At("GOOD.STS"), "no archive");
  const struct {
    const char* what;
    std::string path;
    LONG code;
  } cases[] = {
      {"no path", "", ERROR_INVALID_PARAMETER},
      {"no such file", At("MISSING.EEG"), ERROR_FILE_NOT_FOUND},
      {"an unknown rate", At("RATE.EEG"), ERROR_BAD_FORMAT},
      {"a damaged archive", At("GOOD.EEG"), ERROR_BAD_FORMAT},
  };
  for (const auto& c : cases) {
    LONG code = -5;
    EXPECT_EQ(CNkSigFile::Open(c.path.c_str(), TRUE, &code, 1, 0, 0, 1), nullptr) << c.what;
    // A failed open reports its reason twice, through the out parameter and as the thread's last
    // error, and callers may use either.
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(static_cast<LONG>(GetLastError()), c.code) << c.what;
  }
  LONG code = -5;
  // This format cannot be created. The call returns null with code 1, even for a path that could
  // be written.
  EXPECT_EQ(CNkSigFile::Create(At("NEW.EEG").c_str(), nullptr, nullptr, nullptr, nullptr, &code), nullptr);
  EXPECT_EQ(code, 1);
}

// IsValidFormat records which naming the probed file needs, and IsEeg2100 returns it. The flag is
// kept per thread, so recordings probed in parallel do not change each other's electrode names.
TEST_F(NkSigFile, NamingBelongsToTheThreadThatProbed) {
  NkRecordingLayout eleven;
  eleven.signature = "EEG-1100";
  WriteRecording(eleven, "ELEVEN");
  NkRecordingLayout twentyOne;
  twentyOne.codes = {0, 42};
  WriteRecording(twentyOne, "TWENTY");
  ASSERT_EQ(CNkSigFile::IsValidFormat(At("TWENTY.EEG").c_str()), 1);
  std::thread probe([&] {
    EXPECT_EQ(CNkSigFile::IsValidFormat(At("ELEVEN.EEG").c_str()), 1);
    EXPECT_EQ(CNkSigFile::IsEeg2100(), 0);
  });
  // Joined before the flag is read, so the other thread's probe is certainly the later one. A flag
  // shared by all threads would now be 0.
  probe.join();
  EXPECT_EQ(CNkSigFile::IsEeg2100(), 1);
  CNkSigFile* file = Open(TRUE, 0, nullptr, "TWENTY");
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetElectrodeName1(1), "D01");
  EXPECT_EQ(file->Close(), 1);
}

// The writer is killed after it wrote the new archive and before it renamed it: the ".STS" at the path is
// the previous one and opens.
TEST_F(NkSigFile, AWriterKilledDuringARewriteLeavesThePreviousArchive) {
  WriteRecording(NkRecordingLayout());
  CNkSigFile* file = Open(FALSE);
  ASSERT_NE(file, nullptr);
  // The count before the change. The child deletes one item, so the previous archive and the new
  // one can be told apart.
  const UINT events = file->GetNumStatusItems();
  ASSERT_EQ(file->Close(), 1);
  const std::string before = ReadBytes(At("R.STS"));

  testsupport::ChildProcess child;
  ASSERT_TRUE(child.Start([&] {
    // The hook runs inside the rewrite, once the new archive is written and before the rename. It
    // reports to the parent and then waits, so the kill hits exactly this point and does not
    // depend on timing.
    CIntStsFile::SetRewriteHook([](LPCSTR) {
      testsupport::TellParent("renaming");
      testsupport::AwaitParent();
    });
    CNkSigFile* writer = Open(FALSE);
    // Returning ends the child without its message, so Receive fails in the parent whether the
    // open failed or Flush came back without stopping in the hook.
    if (writer == nullptr) return 2;
    writer->DeleteStatusItemAt(0);
    writer->Flush();
    return 3;
  }));
  std::string message;
  ASSERT_TRUE(child.Receive(&message)) << "the child did not reach the rename";
  // SIGKILL cannot be caught, so no destructor or cleanup of the child can repair or finish the
  // rewrite.
  ASSERT_EQ(child.Kill().signal, SIGKILL);
  EXPECT_EQ(ReadBytes(At("R.STS")), before);
  file = Open(TRUE);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetNumStatusItems(), events);
  EXPECT_EQ(file->Close(), 1);
}

// ---- File sets ----------------------------------------------------------------------------------------------

TEST_F(NkSigFile, SignaturesDecideTheFormatAndTheNaming) {
  // Eight bytes are needed even for "QI-403A", whose eighth may differ, so seven bytes are refused
  // and "QI-403Ax" passes. Letter case does not count. "EEG-110 " fails on its blank, and
  // "OTHER.TXT" is refused for its extension despite a good signature. An eeg2100 of -1 means that
  // the flag is not checked.
  const struct {
    const char* bytes;
    size_t size;
    const char* name;
    int valid;
    int eeg2100;
  } cases[] = {
      {"QI-403A", 7, "SHORT.EEG", 0, 0},
      {"DAE-2100 and more", 17, "DAE.EEG", 1, 1},
      {"EEG-1100 and more", 17, "ELEVEN.EEG", 1, 0},
      {"eeg-2100 and more", 17, "LOWER.EEG", 1, 1},
      {"QI-403Ax", 8, "QI.EEG", 1, 0},
      {"EEG-110 xx", 10, "BLANK.EEG", 0, 0},
      {"EEG-2100", 8, "OTHER.TXT", 0, -1},
  };
  for (const auto& c : cases) {
    WriteBytes(At(c.name), std::string(c.bytes, c.size));
    // The flag is first set otherwise, so that every row shows its own value.
    WriteBytes(At("FLIP.EEG"), c.eeg2100 == 1 ? "EEG-1100" : "EEG-2100");
    // Probed for its effect on the flag alone. A row that expects 0 starts from 1, so the refused
    // "SHORT.EEG" shows that a bad signature resets the flag.
    CNkSigFile::IsValidFormat(At("FLIP.EEG").c_str());
    EXPECT_EQ(CNkSigFile::IsValidFormat(At(c.name).c_str()), c.valid) << c.name;
    if (c.eeg2100 >= 0) {
      EXPECT_EQ(CNkSigFile::IsEeg2100(), c.eeg2100) << c.name;
    }
  }
}

TEST_F(NkSigFile, DeleteCopyAndRenameTheWholeSet) {
  const std::vector<std::string> set = {".EEG", ".STS", ".PNT", ".LOG", ".CND"};
  // The contents are plain text and no real recordings: these operations work on whole files and
  // do not parse them.
  for (const std::string& ext : set) WriteBytes(At("R" + ext), "content of " + ext);
  WriteBytes(At("R.21E"), "[ELECTRODE]\r\n");

  // A copy takes every file of the set but the ".21E".
  EXPECT_EQ(CNkSigFile::Copy(At("R.EEG").c_str(), At("C.EEG").c_str(), nullptr), 1);
  for (const std::string& ext : set) EXPECT_EQ(ReadBytes(At("C" + ext)), "content of " + ext) << ext;
  // The source has no ".STA", and a companion that is missing there is neither an error nor
  // created at the destination.
  EXPECT_FALSE(Exists(At("C.STA")));
  EXPECT_FALSE(Exists(At("C.21E")));

  // A copy that fails (into a folder that is not there) leaves nothing.
  EXPECT_EQ(CNkSigFile::Copy(At("R.EEG").c_str(), At("none/D.EEG").c_str(), nullptr), 0);
  EXPECT_FALSE(Exists(At("none")));
  // Lies at the destination before the copy. After the failure it is gone too, as the cleanup
  // removes the destination's files of the set and not just those this copy made. ".LOG" is left
  // out of the check because the folder of that name stays.
  WriteBytes(At("D.PNT"), "an older file of the destination");
  std::filesystem::remove(At("R.CND"));
  std::filesystem::create_directory(At("D.LOG"));  // the ".LOG" cannot be copied over a folder
  EXPECT_EQ(CNkSigFile::Copy(At("R.EEG").c_str(), At("D.EEG").c_str(), nullptr), 0);
  for (const char* ext : {".EEG", ".STS", ".PNT", ".CND"}) EXPECT_FALSE(Exists(At(std::string("D") + ext))) << ext;

  // A rename that fails at the ".EEG" puts the companions back.
  std::filesystem::create_directory(At("N.EEG"));
  // A folder with something in it can be neither removed by a plain remove nor replaced by a
  // rename, so the last step is sure to fail.
  WriteBytes(At("N.EEG/inside"), "x");
  EXPECT_EQ(CNkSigFile::Rename(At("C.EEG").c_str(), At("N.EEG").c_str()), 0);
  // The companions are moved before the ".EEG", so they have to be moved back when it fails;
  // otherwise the recording would be separated from its archive.
  for (const std::string& ext : set) EXPECT_TRUE(Exists(At("C" + ext))) << ext;
  EXPECT_FALSE(Exists(At("N.STS")));
  EXPECT_EQ(CNkSigFile::Rename(At("C.EEG").c_str(), At("M.EEG").c_str()), 1);
  for (const std::string& ext : set) EXPECT_TRUE(Exists(At("M" + ext)) && !Exists(At("C" + ext))) << ext;

  // Delete without ".STA" removes the rest; the ".21E" stays.
  EXPECT_EQ(CNkSigFile::Delete(At("M.EEG").c_str()), 1);
  for (const std::string& ext : set) EXPECT_FALSE(Exists(At("M" + ext))) << ext;
  // Refused by its extension, although the file exists. The next call has the right extension but
  // no file, and both give 0.
  EXPECT_EQ(CNkSigFile::Delete(At("R.21E").c_str()), 0);
  EXPECT_EQ(CNkSigFile::Delete(At("GONE.EEG").c_str()), 0);
}

TEST_F(NkSigFile, QuickInfoComesFromTheArchive) {
  WriteRecording(NkRecordingLayout());
  LONG code = -5;
  // The ".EEG" exists, but the quick information is taken from the ".STS" and no conversion is
  // started for it, so the missing archive is reported as a file not found.
  EXPECT_EQ(CNkSigFile::GetFileQuickInfo(At("R.EEG").c_str(), &code), nullptr);
  EXPECT_EQ(code, ERROR_FILE_NOT_FOUND);
  CNkSigFile* file = Open(FALSE);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->Close(), 1);
  std::unique_ptr<CSigQuickInfo> info(CNkSigFile::GetFileQuickInfo(At("R.EEG").c_str(), &code));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(info->m_strLastName, "Doe John");
  // The total covers the recording together with its archive, and the creation time below is the
  // start of the first block.
  EXPECT_EQ(info->m_ullTotalSize, std::filesystem::file_size(At("R.EEG")) + std::filesystem::file_size(At("R.STS")));
  EXPECT_EQ(info->m_dtCreation, CSDateTime(1998, 3, 5, 13, 45, 7, 0));
}

// ---- The factory ------------------------------------------------------------------------------------------

TEST_F(NkSigFile, TheFactoryServesFormatThree) {
  NkRecordingLayout layout;
  layout.signature = "EEG-1100";
  WriteRecording(layout);
  WriteUserName(0, "USR0");
  // The factory's arguments: the settings file is read (its filter switch and traces), names are asked.
  WriteBytes(templates_ + "nkfile.ini",
             "[Nihon Kohden Initialization]\r\nLow Level Filter=1\r\n[Trace Properties]\r\nNUMTRACES=1\r\n"
             "TRACE1=USR0-ref,1,3,-10,10,-1,1\r\n");
  EXPECT_EQ(GetSigFileFormat(At("R.EEG").c_str()), 3u);
  LONG code = -5;
  CSigFile* file = CSigFile::Open(At("R.EEG").c_str(), FALSE, &code, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(code, 0);
  // An assertion and not an expectation, because the casts to CNkCoDec below hold for this class
  // alone.
  ASSERT_TRUE(file->IsKindOf(RUNTIME_CLASS(CNkSigFile)));
  const CRecordingMontage* r = file->GetPhysicalMontage()->GetRecordingMontageAt(0);
  EXPECT_STREQ(r->GetElectrodeName1(0), "USR0");
  EXPECT_EQ(r->GetUnit(0), 3u);
  EXPECT_EQ(static_cast<const CNkCoDec*>(file->GetSigCoDec())->GetFilterSwitchFlag(), 1);
  EXPECT_EQ(file->Close(), 1);
  // Without the settings file's key the filter is off; the archive is read (the name stays).
  std::filesystem::remove(templates_ + "nkfile.ini");
  WriteUserName(0, "OTHER");
  file = CSigFile::Open(At("R.EEG").c_str(), TRUE, &code, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetElectrodeName1(0), "USR0");
  // The filter switch is taken from the settings at each open and not from the archive, whereas
  // the electrode name above survives in it.
  EXPECT_EQ(static_cast<const CNkCoDec*>(file->GetSigCoDec())->GetFilterSwitchFlag(), 0);
  EXPECT_EQ(file->Close(), 1);

  std::unique_ptr<CSigQuickInfo> info(CSigFile::GetFileQuickInfo(At("R.EEG").c_str(), &code));
  EXPECT_NE(info, nullptr);
  // The static operations of the base class must reach this format's own versions: the ".STS"
  // travelling along with the ".EEG" is the proof.
  EXPECT_EQ(CSigFile::Copy(At("R.EEG").c_str(), At("C.EEG").c_str(), nullptr), 1);
  EXPECT_TRUE(Exists(At("C.STS")));
  EXPECT_EQ(CSigFile::Rename(At("C.EEG").c_str(), At("M.EEG").c_str()), 1);
  EXPECT_TRUE(Exists(At("M.STS")));
  EXPECT_EQ(CSigFile::Delete(At("M.EEG").c_str()), 1);
  EXPECT_FALSE(Exists(At("M.EEG")) || Exists(At("M.STS")));
}

}  // namespace
