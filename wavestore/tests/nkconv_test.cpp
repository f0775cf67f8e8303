/*
 * Drives CNkFileConverter over recordings generated into a temporary folder and compares what it
 * makes of them with known values. A test writes "R.EEG", and "R.PNT" or "R.LOG" where it needs
 * them, calls Create on the path, and then asks for the file header, the patient or the events.
 * The converter hands out objects that the caller must delete, so the fixture keeps events and
 * groups in its own arrays and frees them. Report counts are checked beside the results, because a
 * conversion can succeed and still report.
 */
#include "wavestore/formats/nihonkohden/nkconv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "montagetest.h"
#include "nkfixture.h"
#include "testsupport/tempfolder.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/nihonkohden/nkcodec.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using namespace wstest;

namespace {

// The cast to unsigned char comes first because toupper is undefined for negative values other
// than EOF, which a plain char above 0x7F may be.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// The time with its hundredths as "hh:mm:ss.cc" and the date as "yyyy-mm-dd".
std::string Clock(CSDateTime t) {
  char text[40];
  // Milliseconds are rounded to the nearest hundredth, so a time that comes back as 319 ms prints
  // like 320 ms: (319 + 5) / 10 and (320 + 5) / 10 are both 32.
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%02u", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
           t.GetMinute(), t.GetSecond(), (t.GetMilliSecond() + 5) / 10);
  return text;
}

// Holds the folder and the converted events of one test. The arrays store plain pointers and the
// fixture owns what they point to, so a test that fills them again has to go through Clear first.
class NkConv : public ReportCounting {
 protected:
  testsupport::TempFolder folder_{"wsnkconv"};

  ~NkConv() override { Clear(); }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ / name;
    testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  void Clear() {
    // Items are deleted before groups because an item refers to its group; in this order no living
    // item points to a deleted one.
    for (INT_PTR i = 0; i < items_.GetSize(); ++i) delete items_[i];
    for (INT_PTR g = 0; g < groups_.GetSize(); ++g) delete groups_[g];
    items_.RemoveAll();
    groups_.RemoveAll();
  }
  // Converts the events of the recording R.EEG (with R.LOG and R.PNT when written).
  int ReadEvents(CNkFileConverter& converter) {
    // Frees the events of an earlier call, whose pointers would otherwise be mixed with the new
    // ones. A recording that can't be opened gives -1, which keeps it apart from the 0 of a
    // refused conversion.
    Clear();
    if (!converter.Create((folder_ / "R.EEG").c_str())) return -1;
    return converter.ReadStsItems(items_, nullptr, groups_);
  }
  // The cast is unchecked: the index must be below the array's size, which is why tests assert the
  // size before they look at single items.
  const CStatusItem* Item(INT_PTR i) const { return static_cast<const CStatusItem*>(items_[i]); }
  const CStatusGroup* Group(INT_PTR g) const { return static_cast<const CStatusGroup*>(groups_[g]); }
  // Opens the recording with a new converter on every call, so a rewritten "R.PNT" is read afresh.
  // The patient object passes to the caller through the unique_ptr.
  std::unique_ptr<CPatientInfo> Patient() {
    CNkFileConverter converter;
    EXPECT_EQ(converter.Create((folder_ / "R.EEG").c_str()), 1);
    CPatientInfo* patient = nullptr;
    EXPECT_EQ(converter.ReadPtntInfo(&patient), 1);
    return std::unique_ptr<CPatientInfo>(patient);
  }

  CStatusItemArray items_;
  CObArray groups_;
};

// The base path is the given path without its extension, in capitals as a whole, folder included.
// The extension is recognized in lower case too.
TEST_F(NkConv, FileSetPaths) {
  Write("abc.eeg", NkEeg(NkRecordingLayout()));
  CNkFileConverter lower;
  ASSERT_EQ(lower.Create((folder_ / "abc.eeg").c_str()), 1);
  EXPECT_EQ(std::string(lower.GetBasePath()), Upper(folder_ / "abc"));
  // Without ".EEG" the path is the base path and ".EEG" is appended to it as given.
  Write("rec.EEG", NkEeg(NkRecordingLayout()));
  CNkFileConverter bare;
  ASSERT_EQ(bare.Create((folder_ / "rec").c_str()), 1);
  EXPECT_EQ(std::string(bare.GetBasePath()), Upper(folder_ / "rec"));
  CNkFileConverter missing;
  // A failed Create leaves no file behind, and a later read returns 0 without touching the
  // caller's pointer.
  EXPECT_EQ(missing.Create((folder_ / "none.EEG").c_str()), 0);
  EXPECT_EQ(missing.GetEegFile(), nullptr);
  CFileHeader* header = nullptr;
  EXPECT_EQ(missing.ReadFileHeader(&header), 0);
  EXPECT_EQ(header, nullptr);
}

// Checks the same header data in two forms: the CFileHeader object and the DOS header record,
// whose text fields and words are read at their byte offsets.
TEST_F(NkConv, HeaderRecordAndFileHeader) {
  NkRecordingLayout recording;
  recording.signature = "EEG-1100C";
  recording.codes = {0, 42, 100};
  Write("R.EEG", NkEeg(recording));
  CNkFileConverter converter;
  ASSERT_EQ(converter.Create((folder_ / "R.EEG").c_str()), 1);
  CFileHeader* made = nullptr;
  ASSERT_EQ(converter.ReadFileHeader(&made), 1);
  // Takes over the object just made, so the pointer variable can be passed to the next converter
  // without losing the first header.
  std::unique_ptr<CFileHeader> header(made);
  EXPECT_EQ(header->GetFileType(), 1u);
  EXPECT_EQ(header->GetFileDesc(), "");
  EXPECT_EQ(Clock(header->GetCreationDateTime()), "1998-03-05 13:45:07.00");
  const HDR& hdr = converter.GetHeader();
  EXPECT_EQ(hdr.type, 1);
  EXPECT_EQ(dosfmt::GetText(hdr.bytes + dosfmt::kDate, 12), "Mar 05, 1998");
  EXPECT_EQ(dosfmt::GetText(hdr.bytes + dosfmt::kTime, 11), "13:45:07");
  EXPECT_EQ(dosfmt::GetText(hdr.bytes + dosfmt::kComment, 30), "EEG-1100C");
  EXPECT_EQ(dosfmt::GetText(hdr.bytes + dosfmt::kPatientName, 18), "Doe John");
  EXPECT_EQ(dosfmt::GetText(hdr.bytes + dosfmt::kPatientId, 12), "ID-4711");
  EXPECT_EQ(dosfmt::GetU16(hdr.bytes + 200), 200);
  EXPECT_EQ(dosfmt::GetU16(hdr.bytes + 202), 200);
  // The recording was given three electrode codes, and the word at offset 230 follows that number.
  EXPECT_EQ(dosfmt::GetU16(hdr.bytes + 230), 3);
  EXPECT_EQ(dosfmt::GetU16(hdr.bytes + 232), 1);
  EXPECT_EQ(converter.GetElectrodeCode(2), 100);
  EXPECT_EQ(converter.GetNaming(), nkfmt::kNaming1100);
  EXPECT_EQ(Reports(), 0);

  // Month digits outside 01 to 12 name no month: the date is 8 April 1963, the time stays.
  recording.date = "19981305";
  Write("R.EEG", NkEeg(recording));
  CNkFileConverter unknown;
  ASSERT_EQ(unknown.Create((folder_ / "R.EEG").c_str()), 1);
  ASSERT_EQ(unknown.ReadFileHeader(&made), 1);
  header.reset(made);
  // The month's three letters are left blank while day and year are still written, so the text
  // keeps its length of 12 characters.
  EXPECT_EQ(dosfmt::GetText(unknown.GetHeader().bytes + dosfmt::kDate, 12), "    05, 1998");
  EXPECT_EQ(Clock(header->GetCreationDateTime()), "1963-04-08 13:45:07.00");
  EXPECT_EQ(Reports(), 0);

  // 29 February of a year that is no leap year fails the day assertion.
  recording.date = "19990229";
  Write("R.EEG", NkEeg(recording));
  CNkFileConverter leap;
  ASSERT_EQ(leap.Create((folder_ / "R.EEG").c_str()), 1);
  ASSERT_EQ(leap.ReadFileHeader(&made), 1);
  header.reset(made);
  // This is the first report of the test, since the count was still 0 after the bad month. The
  // conversion itself returns 1 all the same.
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(LastUnit(), "nkconv");
}

// Rewrites "R.PNT" for each value and reads the patient again, first for the sex, then the birth
// date, then the name.
TEST_F(NkConv, PatientFromThePatientFile) {
  Write("R.EEG", NkEeg(NkRecordingLayout()));
  // The words must match exactly: an abbreviation, a lower-case form and an empty value all give
  // 0.
  const struct {
    const char* sex;
    UINT expected;
  } sexes[] = {{"Female", 2}, {"Male", 1}, {"M", 0}, {"male", 0}, {"", 0}};
  for (const auto& c : sexes) {
    Write("R.PNT", NkPatient("Smith", c.sex, "1975.06.15"));
    EXPECT_EQ(Patient()->GetSex(), c.expected) << c.sex;
  }
  // An empty date and an impossible one have different results: empty gives 1 January 1900, the
  // others 8 April 1963. The year has a lower limit as well, since 1899.12.31 is a real day and is
  // still refused. 30 February fails, while 29 February passes in the leap year 2000.
  const struct {
    const char* birth;
    const char* expected;
  } births[] = {{"1975.06.15", "1975-06-15 00:00:00.00"}, {"1975.13.01", "1963-04-08 00:00:00.00"},
                {"", "1900-01-01 00:00:00.00"},           {"1899.12.31", "1963-04-08 00:00:00.00"},
                {"1975.06.00", "1963-04-08 00:00:00.00"}, {"1975.02.30", "1963-04-08 00:00:00.00"},
                {"2000.02.29", "2000-02-29 00:00:00.00"}};
  for (const auto& c : births) {
    Write("R.PNT", NkPatient("Smith", "Male", c.birth));
    EXPECT_EQ(Clock(Patient()->GetBirthDate()), c.expected) << c.birth;
  }
  // A name of 22 characters stays whole, but one of 23 is cut to 20 and not to 22. A name with a
  // space is not split: all of it becomes the last name and the first name stays empty.
  const struct {
    std::string name;
    std::string last;
  } names[] = {{std::string(22, 'a'), std::string(22, 'a')},
               {std::string(23, 'b'), std::string(20, 'b')},
               {"Smith John", "Smith John"}};
  for (const auto& c : names) {
    Write("R.PNT", NkPatient(c.name, "Male", ""));
    const auto patient = Patient();
    EXPECT_EQ(std::string(patient->GetLastName()), c.last);
    EXPECT_EQ(patient->GetFirstName(), "");
  }
  // "R.PNT" still holds the last name of the loop above; the identifiers and the comment are the
  // ones the generator puts into it.
  const auto patient = Patient();
  EXPECT_EQ(patient->GetPatientId1(), "P-100");
  EXPECT_EQ(patient->GetPatientId2(), "P-200");
  EXPECT_EQ(patient->GetComment(), "note");
  EXPECT_EQ(patient->GetCity(), "");
  EXPECT_EQ(Reports(), 0);
}

// Without a "R.PNT" the name comes from the recording itself. Its patient identifier does not
// reach the patient object, and the sex stays 0.
TEST_F(NkConv, PatientFromTheDeviceBlock) {
  NkRecordingLayout recording;
  recording.name = "Doe Jane Mary Ann X";  // 19 characters: the field keeps 18
  Write("R.EEG", NkEeg(recording));
  const auto patient = Patient();
  // The cut falls right behind the space after "Ann", and that space is kept, not trimmed.
  EXPECT_EQ(std::string(patient->GetLastName()), "Doe Jane Mary Ann ");
  EXPECT_EQ(patient->GetPatientId1(), "");
  EXPECT_EQ(patient->GetSex(), 0u);
}

// Two blocks, one that runs over midnight at the turn of the year and one on the next day, show
// how block times become event times. Each block yields two items: a start of zero length and a
// section over its samples.
TEST_F(NkConv, BlockEventsAndSections) {
  NkRecordingLayout recording;
  recording.date = "20031231";
  recording.time = "235955";
  recording.blocks.assign(2, NkBlockLayout());
  // Only month and day are set, at index 1 and 2. The year at index 0 is left alone, and the times
  // expected below take their year from the recording's date.
  recording.blocks[0].date[1] = 12;
  recording.blocks[0].date[2] = 31;
  recording.blocks[0].time[0] = 23;
  recording.blocks[0].time[1] = 59;
  recording.blocks[0].time[2] = 55;
  // Durations count tenths of a second: 100 is 10 s or 2000 samples, of which 31 whole records of
  // 64 make 1984. Likewise 20 gives 400 samples and 6 records, or 384 samples.
  recording.blocks[0].duration = 100;  // 31 records at 200 Hz
  recording.blocks[1].date[1] = 1;
  recording.blocks[1].date[2] = 1;
  recording.blocks[1].time[0] = 0;
  recording.blocks[1].time[1] = 10;
  recording.blocks[1].time[2] = 0;
  recording.blocks[1].duration = 20;  // 6 records
  Write("R.EEG", NkEeg(recording));
  CNkFileConverter converter;
  ASSERT_EQ(ReadEvents(converter), 1);
  EXPECT_EQ(converter.GetNumRecords(), 37);
  // Records are numbered through the whole recording, so the second block begins where the 31
  // records of the first end, and the total is 31 + 6 = 37.
  EXPECT_EQ(converter.GetBlockFirstRecord(1), 31);
  EXPECT_EQ(converter.GetBlockRecords(1), 6);
  // There are two blocks, so index 2 is one past the last; it gives address 0.
  EXPECT_EQ(converter.GetBlockAddress(2), 0u);
  EXPECT_EQ(converter.GetBlockTime(1)[1], 10);
  EXPECT_EQ(Clock(converter.GetBeginDateTime()), "2003-12-31 23:59:55.00");

  ASSERT_EQ(groups_.GetSize(), 2) << "no annotation group without a \".LOG\" file";
  EXPECT_EQ(Group(0)->GetGroupID(), StsGroupId::kRecordingStart);
  EXPECT_EQ(Group(0)->GetGroupType(), 0u);
  EXPECT_EQ(Group(0)->GetGroupVisibility(), 1u);
  EXPECT_EQ(Group(1)->GetGroupID(), StsGroupId::kSampleSection);
  EXPECT_EQ(Group(1)->GetGroupExtent(), 1u);
  EXPECT_EQ(Group(1)->GetGroupColor(), 0x00FF00u);
  EXPECT_EQ(Group(1)->GetGroupVisibility(), 0u);
  EXPECT_EQ(Group(1)->GetGroupName(), GetDefaultGroupName(StsGroupId::kSampleSection));

  ASSERT_EQ(items_.GetSize(), 4);
  // Sorted by begin sample, then end sample: start 0, section 0, start 1984, section 1984.
  EXPECT_EQ(Item(0)->GetGroup(), Group(0));
  EXPECT_EQ(Item(0)->GetEndSample(), 0);
  EXPECT_EQ(Clock(Item(0)->GetBeginTime()), "2003-12-31 23:59:55.00");
  const CStatusItem* section = Item(1);
  EXPECT_EQ(section->GetGroup(), Group(1));
  // End samples are inclusive: record 30 is the last of the block and its sample 63 is number
  // 1983, one before the start of the next block at 1984.
  EXPECT_EQ(section->GetEndSample(), 64 * 30 + 63);
  // 31 records at 200 Hz are 9.92 s: the block ends on the next day, its section 63 samples (0.315 s) later.
  EXPECT_EQ(Clock(section->GetEndTime() - CSTimeSpan(0.315)), "2004-01-01 00:00:04.92");
  EXPECT_NEAR(section->GetEndTime() - CSDateTime(2004, 1, 1, 0, 0, 4, 920), 0.315, 1e-4);
  EXPECT_EQ(Item(2)->GetBeginSample(), 64 * 31);
  // The second block lies on its own day, in the year of the recording start.
  EXPECT_EQ(Clock(Item(2)->GetBeginTime()), "2003-01-01 00:10:00.00");
  EXPECT_EQ(Item(3)->GetEndSample(), 64 * 36 + 63);
  EXPECT_EQ(Clock(Item(3)->GetEndTime() - CSTimeSpan(0.315)), "2003-01-01 00:10:01.92");
  EXPECT_EQ(Item(3)->GetColor(), 0x00FF00u);
}

// Each log entry gives a text, the elapsed time as hhmmss and a clock stamp as yymmddhhmmss. The
// elapsed time sets the sample and the stamp sets the time; neither is derived from the other.
TEST_F(NkConv, LogAnnotations) {
  NkRecordingLayout recording;
  recording.date = "20030305";
  Write("R.EEG", NkEeg(recording));
  Write("R.LOG", NkLog({{"midnight", "000000", "030305000000"},
                        {"first", "000105", "030305100000"},
                        {"second", "000106", "030305100000"},
                        {"third", "000107", "030305100000"},
                        {"later", "010000", "990305100001"}}));
  CNkFileConverter converter;
  ASSERT_EQ(ReadEvents(converter), 1);
  ASSERT_EQ(groups_.GetSize(), 3);
  const CStatusGroup* annotation = Group(2);
  EXPECT_EQ(annotation->GetGroupID(), StsGroupId::kAnnotation);
  EXPECT_EQ(annotation->GetGroupType(), 3u);
  EXPECT_EQ(annotation->GetGroupAccess(), 7u);
  EXPECT_EQ(annotation->GetGroupEventNameType(), 1u);
  // Items are sorted by sample and the log entries have rising elapsed times, so the notes come
  // out in the order of the table below.
  std::vector<const CStatusItem*> notes;
  for (INT_PTR i = 0; i < items_.GetSize(); ++i)
    if (Item(i)->GetGroup() == annotation) notes.push_back(Item(i));
  // The loop indexes the table by the number of notes, so a wrong count has to end the test here.
  ASSERT_EQ(notes.size(), 5u);
  // "000105" is 65 s, at 200 Hz sample 13000. Of the three equal stamps at 10:00:00 only the
  // second is moved by 0.32 s, and the midnight stamp is moved too. The two-digit year 99 is read
  // as 2099.
  const struct {
    const char* name;
    LONG sample;
    const char* time;
  } expected[] = {{"midnight", 0, "2003-03-05 00:00:00.32"},  {"first", 65 * 200, "2003-03-05 10:00:00.00"},
                  {"second", 66 * 200, "2003-03-05 10:00:00.32"}, {"third", 67 * 200, "2003-03-05 10:00:00.00"},
                  {"later", 3600 * 200, "2099-03-05 10:00:01.00"}};
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i]->GetName(), expected[i].name);
    EXPECT_EQ(notes[i]->GetBeginSample(), expected[i].sample) << i;
    EXPECT_EQ(notes[i]->GetEndSample(), expected[i].sample) << i;
    EXPECT_EQ(Clock(notes[i]->GetBeginTime()), expected[i].time) << i;
    EXPECT_EQ(notes[i]->GetColor(), 0x00FFFFu);
  }
}

// A recording with an unsound layout fails every read. With a sound layout, header and patient are
// still read and only the events fail, as for an impossible block date or a damaged log.
TEST_F(NkConv, DamagedRecordingsFailTheConversion) {
  const NkRecordingLayout good;
  const Bytes whole = NkEeg(good);
  const struct {
    const char* what;
    Bytes eeg;
    Bytes log;
    bool readsHeader;  // the layout itself is sound: only the events fail
  } cases[] = {
      {"cut inside a data block", Bytes(whole.begin(), whole.end() - 100), {}, true},
      {"control block past the end", [&] { Bytes b = whole; Set32(b, 146, 900000); return b; }(), {}, false},
      {"80 stored channels", [] { NkRecordingLayout s; s.codes.assign(80, 1); return NkEeg(s); }(), {}, false},
      {"44 data blocks", [] { NkRecordingLayout s; s.blocks.assign(44, NkBlockLayout()); return NkEeg(s); }(), {}, false},
      {"block month 13", [] { NkRecordingLayout s; s.blocks[0].date[1] = 13; return NkEeg(s); }(), {}, true},
      {"block hour 24", [] { NkRecordingLayout s; s.blocks[0].time[0] = 24; return NkEeg(s); }(), {}, true},
      {"log event cut", whole, [] { Bytes b = NkLog({{"a", "000001", "980305134508"}}); b.pop_back(); return b; }(),
       true},
      {"log stamp on 30 February", whole, NkLog({{"a", "000001", "980230134508"}}), true},
  };
  for (const auto& c : cases) {
    Write("R.EEG", c.eeg);
    if (!c.log.empty()) Write("R.LOG", c.log);
    CNkFileConverter converter;
    // Create succeeds for every damaged file here; the damage shows only when something is read.
    ASSERT_EQ(converter.Create((folder_ / "R.EEG").c_str()), 1) << c.what;
    CFileHeader* header = nullptr;
    CPatientInfo* patient = nullptr;
    EXPECT_EQ(converter.ReadFileHeader(&header), c.readsHeader ? 1 : 0) << c.what;
    EXPECT_EQ(converter.ReadPtntInfo(&patient), c.readsHeader ? 1 : 0) << c.what;
    EXPECT_EQ(header != nullptr, c.readsHeader) << c.what;
    EXPECT_EQ(patient != nullptr, c.readsHeader) << c.what;
    // Where the read failed the pointer is still null, and deleting null does nothing.
    delete header;
    delete patient;
    Clear();
    EXPECT_EQ(converter.ReadStsItems(items_, nullptr, groups_), 0) << c.what;
    // A refused conversion must leave both arrays empty, even when the fault lies in the log, so
    // that the caller has nothing to free.
    EXPECT_EQ(groups_.GetSize(), 0) << c.what;
    EXPECT_EQ(items_.GetSize(), 0) << c.what;
    // The log must go before the next case, which may have none of its own and would otherwise be
    // converted with this one.
    testsupport::RemoveTree(folder_ / "R.LOG");
  }
  EXPECT_EQ(Reports(), 0);
}

// Covers the calls whose result does not depend on the recording's content.
TEST_F(NkConv, CodecAndFixedFields) {
  Write("R.EEG", NkEeg(NkRecordingLayout()));
  CNkFileConverter converter(0);
  ASSERT_EQ(converter.Create((folder_ / "R.EEG").c_str()), 1);
  EXPECT_EQ(converter.GetSettingsFlag(), 0);
  // ReadCodec succeeds with an empty codec of no channels, which the caller has to delete.
  CNkCoDec* codec = nullptr;
  EXPECT_EQ(converter.ReadCodec(&codec), 1);
  ASSERT_NE(codec, nullptr);
  EXPECT_EQ(codec->GetNumChannels(), 0u);
  delete codec;
  // The call reports success but the value 7 is not taken over: the storage stays 2.
  EXPECT_EQ(converter.SetStorage(7), 1);
  EXPECT_EQ(converter.GetStorage(), 2);
  EXPECT_EQ(converter.GetTypeEegFile(), 1);
  EXPECT_EQ(converter.CreateStsItems(items_, groups_), 1);
  EXPECT_EQ(items_.GetSize(), 0);
  // Close reports success and keeps the file object, so GetEegFile is still usable afterwards.
  EXPECT_EQ(converter.Close(), 1);
  EXPECT_NE(converter.GetEegFile(), nullptr);
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
