// The split of a recording into parts of a number of hours (CTools::SplitFile) and the test whether a
// recording's name is taken (CTools::IsFileExistOnVolumes).
//
// The sources are native recordings written here through the signal-file layer: one channel at 16 Hz, so a
// record of 64 samples lasts 4 s and every clock time below is exact in binary; sections of whole records
// at chosen clock times (gaps of clock time hold no samples, so long gaps cost nothing), and records whose
// samples tell their record.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/tools.h"
#include "archivist/testsupport/volumetest.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowplace.h"
#include "storagetest.h"
#include "testsupport/filesizelimit.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Exists;

constexpr UINT kRate = 16;
constexpr LONG kPerRecord = 64;
constexpr double kHour = 3600;

constexpr char kStart[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";     // type 0, the recording start
constexpr char kBreak[] = "0B7C6A1E-3F55-4E8A-9C21-5D0F4E2A7B11";     // type 0, a discontinuity
constexpr char kSection[] = "3B105C44-0417-4B59-9B0A-5E6AC9291806";   // type 1, with a duration
constexpr char kNote[] = "99E65CBA-9E82-417A-90A7-B398116464A2";      // type 3, an instant
constexpr char kArousal[] = "5E9F6FC4-98E8-4C8A-8E1A-F69F08F8E270";   // type 2, with a duration

constexpr char kSource[] = "D:\\ZoroVoz\\LONG.SIG";
constexpr char kBase[] = "D:\\ZoroVoz\\NIGHT";

CSDateTime Created() {
  CSDateTime created;
  created.Set(2021, 3, 4, 22, 0, 0, 0);
  return created;
}

short SampleOf(LONG record, LONG index) { return static_cast<short>((record * 37 + index * 5) % 4000 - 2000); }

// "D:\ZoroVoz\NIGHT_S<i>.SIG\NIGHT_S<i>.SIG"
std::string PartPath(int i) {
  const std::string name = "NIGHT_S" + std::to_string(i) + ".SIG";
  return "D:\\ZoroVoz\\" + name + "\\" + name;
}

// A source recording: its sections, events and records, written by Write.
class Source {
 public:
  explicit Source(UINT channels = 1) : m_channels(channels) {}
  // Sections are placed at clock times relative to the creation time, one after another in samples.
  LONG AddSection(double offsetSeconds, LONG records) {
    const LONG first = m_samples;
    m_sections.push_back({first, records, Created() + CSTimeSpan(offsetSeconds)});
    m_samples += records * kPerRecord;
    return first;
  }
  LONG Samples() const { return m_samples; }
  // The clock time of a sample, by the section that holds it.
  CSDateTime TimeOf(LONG sample) const {
    for (const SectionSpec& section : m_sections)
      if (sample >= section.first && sample < section.first + section.records * kPerRecord)
        return section.begin + CSTimeSpan(double(sample - section.first) / kRate);
    ADD_FAILURE() << "no section holds sample " << sample;
    return CSDateTime();
  }
  void AddEvent(const char* group, LONG begin, LONG end, const char* name = "", const char* strength = nullptr) {
    m_events.push_back({group, begin, end, name, strength ? strength : ""});
  }
  void SetCreated(CSDateTime created) { m_created = created; }

  bool Write(LPCSTR path) const {
    auto* montage = new CPhysicalMontage("Split", 0);
    CRecordingMontage* recording = montage->CreateRecordingMontage();
    recording->SetMontageName("Rec");
    recording->SetBaseFrequency(kRate);
    for (UINT c = 0; c < m_channels; ++c) {
      const CString name = "E" + CString(std::to_string(c + 1).c_str());
      montage->AddElectrode(name, CPhysicalMontage::GetStdElecPosition("Cz"));
      recording->AddChannel(name, "", 1, 1, kRate, 0, 1, "");
    }
    auto* patient = new CPatientInfo;
    patient->SetLastName("Muster");
    patient->SetFirstName("Erika");
    patient->SetPatientId1("P-17");
    LONG error = 0;
    CSigFile* file = CSigFile::Create(path, new CFileHeader("Nachtschlaf", "Schlaflabor", 1, m_created), patient,
                                      montage,
                                      new CCalibration(m_channels, -2048, -0.5f, 2047, 0.5f, double(kRate)), 1, &error);
    if (!file) return false;
    auto group = [&](const char* id, const char* name, UINT type, UINT extent, COLORREF color) {
      auto* made = new CStatusGroup(id, name, "", type, 0, extent, static_cast<UINT>(-1), "", color, 0, 1, 0);
      file->AddGroup(made);
      return made;
    };
    CStatusGroup* start = group(kStart, "Aufzeichnungsbeginn", 0, 0, 0x00FF00);
    CStatusGroup* pause = group(kBreak, "Unterbrechung", 0, 0, 0x0000FF);
    CStatusGroup* section = group(kSection, "Abschnitt", 1, 1, 0x808080);
    CStatusGroup* note = group(kNote, "Annotation", 3, 0, 0xFF0000);
    CStatusGroup* arousal = group(kArousal, "Arousal", 2, 1, 0x00FFFF);
    arousal->AddProperty("St\xE4rke", "");
    for (const SectionSpec& s : m_sections) {
      const LONG last = s.first + s.records * kPerRecord - 1;
      file->AddStatusItem(new CStatusItem(section, s.first, TimeOf(s.first), last, TimeOf(last), "", "", "", 0, 1));
    }
    for (const EventSpec& e : m_events) {
      CStatusGroup* owner = e.group == kStart ? start : e.group == kBreak ? pause : e.group == kNote ? note : arousal;
      auto* item = new CStatusItem(owner, e.begin, TimeOf(e.begin), e.end, TimeOf(e.end), "E1", e.name.c_str(),
                                   "Kommentar", 0x123456, 0);
      if (!e.strength.empty()) item->SetPropertyValueAt("St\xE4rke", e.strength.c_str());
      file->AddStatusItem(item);
    }
    std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
    bool written = true;
    for (LONG r = 0; r < m_samples / kPerRecord && written; ++r) {
      for (UINT c = 0; c < m_channels; ++c)
        for (LONG i = 0; i < kPerRecord; ++i) record->SetAt(c, static_cast<UINT>(i), SampleOf(r + c, i));
      record->SetTime(TimeOf(r * kPerRecord));
      file->MoveTo(r);
      written = file->Write(record.get()) == 1;
    }
    return file->Close() && written;
  }

 private:
  struct SectionSpec {
    LONG first;
    LONG records;
    CSDateTime begin;
  };
  struct EventSpec {
    std::string group;
    LONG begin, end;
    std::string name, strength;
  };
  std::vector<SectionSpec> m_sections;
  std::vector<EventSpec> m_events;
  UINT m_channels;
  LONG m_samples = 0;
  CSDateTime m_created = Created();
};

struct Event {
  std::string group;
  LONG begin, end;
  double beginTime, endTime;
  std::string name;
};

// A part (or the source) opened read-only.
class OpenedSplit {
 public:
  explicit OpenedSplit(const std::string& path) {
    LONG error = 0;
    m_file = CSigFile::Open(path.c_str(), 1, &error, 0);
    EXPECT_NE(m_file, nullptr) << path << " error " << error;
  }
  ~OpenedSplit() {
    if (m_file) m_file->Close();
  }
  OpenedSplit(const OpenedSplit&) = delete;
  OpenedSplit& operator=(const OpenedSplit&) = delete;
  CSigFile* operator->() const { return m_file; }
  bool IsOpen() const { return m_file != nullptr; }

  double Created() const { return m_file->GetFileHeader()->GetCreationDateTime().GetValue(); }
  // The stored time of the first record.
  double FirstRecordTime() const {
    std::unique_ptr<CRawSigRec> record(m_file->CreateCompatibleRawCapturon());
    m_file->MoveTo(0);
    EXPECT_EQ(m_file->Read(record.get()), 1);
    return record->GetTime().GetValue();
  }
  std::vector<Event> Events(const char* group = nullptr) const {
    std::vector<Event> events;
    for (UINT i = 0; i < m_file->GetNumStatusItems(); ++i) {
      const CStatusItem* item = m_file->GetStatusItemAt(i);
      if (group && item->GetGroup()->GetGroupID().CompareNoCase(group) != 0) continue;
      events.push_back({static_cast<LPCSTR>(item->GetGroup()->GetGroupID()), item->GetBeginSample(),
                        item->GetEndSample(), item->GetBeginTime().GetValue(), item->GetEndTime().GetValue(),
                        static_cast<LPCSTR>(item->GetName())});
    }
    return events;
  }

 private:
  CSigFile* m_file = nullptr;
};

class SplitFile : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    MapDrive("D", "d");
    Folder("d/ZoroVoz");
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    StorageTest::TearDown();
  }

  int Split(int hours, CStringArray& parts, CKorvantaDatabase* catalogue = nullptr) {
    return CTools::SplitFile(kSource, kBase, &parts, catalogue, hours);
  }
  // The texts of the message boxes shown since the last call.
  static std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes())
      texts.push_back(static_cast<LPCSTR>(box.text));
    return texts;
  }
  // Bytes of the source's sample file from record `first` on, `count` records of `size` bytes.
  std::string SourceRecords(LONG first, LONG count, size_t size) const {
    return testsupport::ReadBytes(Native(kSource)).substr(first * size, count * size);
  }
  bool PartExists(int i) const { return Exists(Native(PartPath(i).c_str())); }
};

TEST_F(SplitFile, SevenAndAHalfHoursGiveFourPartsOfWholeRecords) {
  Source source;
  // One section from 1.5 s after the creation time: the first window is cut before the first record that
  // would pass its end, and every later window starts at the clock time of its first sample.
  const LONG first = source.AddSection(1.5, 6750);  // 7 h 30 min, without a recording start of its own
  const LONG cut = 1799 * kPerRecord;  // first sample of the second part
  source.AddEvent(kArousal, cut - 100, cut + 50, "quer", "stark");
  source.AddEvent(kNote, cut + 3 * 1800 * kPerRecord / 2, cut + 3 * 1800 * kPerRecord / 2, "Notiz");
  ASSERT_EQ(first, 0);
  ASSERT_TRUE(source.Write(kSource));

  CStringArray parts;
  ASSERT_EQ(Split(2, parts), 1);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(parts.GetSize(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(parts[i], PartPath(i).c_str());

  const LONG records[] = {1799, 1800, 1800, 1351};
  const LONG firstRecord[] = {0, 1799, 3599, 5399};
  const double c = Created().GetValue();
  const double windowStart[] = {c, c + 7197.5, c + 14397.5, c + 21597.5};
  OpenedSplit whole(Native(kSource));
  const size_t size = testsupport::ReadBytes(Native(kSource)).size() / 6750;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    OpenedSplit part(Native(PartPath(i).c_str()));
    ASSERT_TRUE(part.IsOpen());
    EXPECT_EQ(part->GetNumRecords(), records[i]);
    EXPECT_EQ(part.Created(), windowStart[i]);
    EXPECT_EQ(part.FirstRecordTime(), source.TimeOf(firstRecord[i] * kPerRecord).GetValue());
    if (i > 0) {
      EXPECT_EQ(part.FirstRecordTime(), windowStart[i]) << "starts at the time of its first sample";
    }
    EXPECT_EQ(testsupport::ReadBytes(Native(PartPath(i).c_str())), SourceRecords(firstRecord[i], records[i], size));
    EXPECT_STREQ(part->GetFileHeader()->GetFileDesc(), "Nachtschlaf");
    EXPECT_STREQ(part->GetFileHeader()->GetInstitution(), "Schlaflabor");
    EXPECT_EQ(part->GetFileHeader()->GetFileType(), 1u);
    EXPECT_TRUE(*part->GetPatientInfo() == *whole->GetPatientInfo());
    EXPECT_TRUE(*part->GetPhysicalMontage() == *whole->GetPhysicalMontage());
    EXPECT_EQ(part->GetTrueFrequency(), double(kRate));
    EXPECT_EQ(part->GetCalibration()->GetAdMax(), whole->GetCalibration()->GetAdMax());
    ASSERT_EQ(part->GetNumGroups(), whole->GetNumGroups());
    for (UINT g = 0; g < whole->GetNumGroups(); ++g)
      EXPECT_STREQ(part->GetGroupAt(g)->GetGroupID(), whole->GetGroupAt(g)->GetGroupID());
  }
  // The last part holds the rest: about 1 h 30 min.
  EXPECT_NEAR(records[3] * 4.0 / kHour, 1.5, 0.01);

  // The duration event across the cut is in both parts, clipped to each; its property goes with it.
  const LONG firstOfPart1 = 1799 * kPerRecord;
  {
    OpenedSplit part0(Native(PartPath(0).c_str()));
    const std::vector<Event> arousal = part0.Events(kArousal);
    ASSERT_EQ(arousal.size(), 1u);
    EXPECT_EQ(arousal[0].begin, cut - 100);
    EXPECT_EQ(arousal[0].beginTime, source.TimeOf(cut - 100).GetValue());
    EXPECT_EQ(arousal[0].end, firstOfPart1 - 1);
    EXPECT_EQ(arousal[0].endTime, source.TimeOf(firstOfPart1 - 1).GetValue());
    const CStatusItem* item = part0->GetStatusItemAt(0);
    for (UINT k = 0; k < part0->GetNumStatusItems(); ++k)
      if (part0->GetStatusItemAt(k)->GetName() == "quer") item = part0->GetStatusItemAt(k);
    EXPECT_STREQ(item->GetPropertyValueAt("St\xE4rke"), "stark");
    EXPECT_STREQ(item->GetChannel(), "E1");
    EXPECT_STREQ(item->GetComments(), "Kommentar");
    EXPECT_EQ(item->GetColor(), 0x123456u);
    EXPECT_EQ(item->GetVisibility(), 1u);
  }
  {
    OpenedSplit part1(Native(PartPath(1).c_str()));
    const std::vector<Event> arousal = part1.Events(kArousal);
    ASSERT_EQ(arousal.size(), 1u);
    EXPECT_EQ(arousal[0].begin, 0);
    EXPECT_EQ(arousal[0].beginTime, windowStart[1]);
    EXPECT_EQ(arousal[0].end, 50);
    EXPECT_EQ(arousal[0].endTime, source.TimeOf(cut + 50).GetValue());
    // Sections are clipped like any event with a duration.
    const std::vector<Event> sections = part1.Events(kSection);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].begin, 0);
    EXPECT_EQ(sections[0].end, 1800 * kPerRecord - 1);
  }
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    OpenedSplit part(Native(PartPath(i).c_str()));
    // A recording start of its own, at the time of its first sample (the first part's window starts 1.5 s
    // earlier, at the creation time).
    const std::vector<Event> start = part.Events(kStart);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].begin, 0);
    EXPECT_EQ(start[0].end, 0);
    EXPECT_EQ(start[0].beginTime, source.TimeOf(firstRecord[i] * kPerRecord).GetValue());
    EXPECT_EQ(start[0].name, "");
    const std::vector<Event> notes = part.Events(kNote);
    EXPECT_EQ(notes.size(), i == 2 ? 1u : 0u);
    if (i == 2) {
      EXPECT_EQ(notes[0].begin, cut + 3 * 1800 * kPerRecord / 2 - 3599 * kPerRecord);
      EXPECT_EQ(notes[0].beginTime, source.TimeOf(cut + 3 * 1800 * kPerRecord / 2).GetValue());
    }
  }
}

TEST_F(SplitFile, RefusesSourcesTooShortForOnePartAndHoursOutOfRange) {
  struct Case {
    const char* what;
    std::function<void(Source&)> make;
    int hours;
    bool asserts;
    std::vector<std::string> messages;
  };
  const std::string tooShort =
      "Die Quelldatei D:\\ZoroVoz\\LONG.SIG kann nicht in Dateien von\n2 Stunden aufgeteilt werden, da sie zu kurz "
      "ist!\n\nDatei aufteilen fehlgeschlagen.";
  const Case cases[] = {
      {"1 h 59 min", [](Source& s) { s.AddSection(0, 1785); }, 2, false, {tooShort}},
      // Without sections no clock time fixes the parts.
      {"no section", [](Source&) {}, 2, false, {tooShort}},
      {"0 hours", [](Source& s) { s.AddSection(0, 1800); }, 0, true, {}},
      {"25 hours", [](Source& s) { s.AddSection(0, 1800); }, 25, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Source source;
    c.make(source);
    ASSERT_TRUE(source.Write(kSource));
    storagetest::g_asserts = 0;
    for (size_t m = 0; m < c.messages.size(); ++m) uitest::AnswerMessageBox(IDOK);
    CStringArray parts;
    EXPECT_EQ(Split(c.hours, parts), 0);
    EXPECT_EQ(storagetest::g_asserts, c.asserts ? 1 : 0);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(parts.GetSize(), 0);
    EXPECT_FALSE(fs::exists(Native("D:\\ZoroVoz\\NIGHT_S0.SIG")));
    CSigFile::Delete(kSource);
  }
}

TEST_F(SplitFile, DayPartsLastADayLessOneSecond) {
  Source source;
  source.AddSection(0, 10);
  source.AddSection(86400 + 600, 10);
  ASSERT_TRUE(source.Write(kSource));
  CStringArray parts;
  ASSERT_EQ(Split(24, parts), 1);
  ASSERT_EQ(parts.GetSize(), 2);
  OpenedSplit second(Native(PartPath(1).c_str()));
  EXPECT_EQ(second.Created(), Created().GetValue() + 86399);
  EXPECT_EQ(second->GetNumRecords(), 10);
  EXPECT_EQ(second.FirstRecordTime(), Created().GetValue() + 86400 + 600);
}

TEST_F(SplitFile, GapsGiveEmptyPartsAndALaterSectionStartsTheNextPart) {
  Source source;
  source.AddSection(0, 900);                                // 0 h to 1 h
  const LONG resumed = source.AddSection(7 * kHour, 900);   // 7 h to 8 h, after a discontinuity
  const LONG late = source.AddSection(8.5 * kHour, 100);    // beyond the window of 6 h to 8 h
  // Every section after the first begins with a discontinuity, as the recorder writes them (the status file
  // rebuilds the sample sections from the starts and discontinuities when it is read).
  source.AddEvent(kStart, 0, 0);
  source.AddEvent(kBreak, resumed, resumed, "Pause");
  source.AddEvent(kBreak, late, late, "Pause");
  source.AddEvent(kNote, late + 10, late + 10, "sp\xE4t");
  ASSERT_TRUE(source.Write(kSource));

  CStringArray parts;
  ASSERT_EQ(Split(2, parts), 1);
  ASSERT_EQ(parts.GetSize(), 5);
  const double c = Created().GetValue();
  struct Expected {
    LONG records;
    double created;
    size_t events;        // all events of the part
    size_t recordingStarts;
  };
  const Expected expected[] = {
      {900, c, 2, 1},                  // section and the source's own recording start
      {0, c + 2 * kHour, 0, 0},        // empty: header, groups, nothing else
      {0, c + 4 * kHour, 0, 0},
      {900, c + 6 * kHour, 2, 0},      // section and the discontinuity at its first sample: no extra start
      {100, c + 8 * kHour, 3, 0},      // the same, and a note
  };
  LONG total = 0;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(parts[i], PartPath(i).c_str());
    OpenedSplit part(Native(PartPath(i).c_str()));
    ASSERT_TRUE(part.IsOpen());
    EXPECT_EQ(part->GetNumRecords(), expected[i].records);
    EXPECT_EQ(part.Created(), expected[i].created);
    EXPECT_EQ(part->GetNumStatusItems(), expected[i].events);
    EXPECT_EQ(part->GetNumGroups(), 5u);
    EXPECT_EQ(part.Events(kStart).size(), expected[i].recordingStarts);
    total += part->GetNumRecords();
  }
  EXPECT_EQ(total, source.Samples() / kPerRecord) << "no section is left out";
  OpenedSplit fourth(Native(PartPath(3).c_str()));
  EXPECT_EQ(fourth.Events(kBreak).at(0).begin, 0);
  OpenedSplit last(Native(PartPath(4).c_str()));
  const std::vector<Event> resumedThere = last.Events(kBreak);
  ASSERT_EQ(resumedThere.size(), 1u);
  EXPECT_EQ(resumedThere[0].begin, 0);
  EXPECT_EQ(resumedThere[0].beginTime, c + 8.5 * kHour);
  EXPECT_EQ(last.FirstRecordTime(), c + 8.5 * kHour);
  EXPECT_EQ(last.Events(kNote).at(0).begin, 10);
}

TEST_F(SplitFile, ACreationTimeAfterTheLastSectionEndsWithThePartsFound) {
  Source source;
  source.SetCreated(Created() + CSTimeSpan(5 * kHour));
  source.AddSection(0, 2700);  // 3 h, ending two hours before the creation time
  ASSERT_TRUE(source.Write(kSource));
  CStringArray parts;
  ASSERT_EQ(Split(2, parts), 1);
  ASSERT_EQ(parts.GetSize(), 2);
  OpenedSplit second(Native(PartPath(1).c_str()));
  EXPECT_EQ(second->GetNumRecords(), 900);
}

// Cancels the progress dialog once it shows a title that begins with the given text: a thread timer of the
// test looks for it among the process's top-level windows. The clock moves 1 ms at every reading, so the
// timer of 10 ms is due after a few dozen readings (every handled message reads it) however fast the split
// goes, and never again at once after it was taken.
class CancelOnTitle {
 public:
  explicit CancelOnTitle(const char* titleStart) {
    s_title = titleStart;
    s_canceled = false;
    platform::SetClock(&m_clock);
    m_anchor.CreateEx(0, "STATIC", "Anker", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    s_anchor = m_anchor.GetSafeHwnd();
    m_timer = ::SetTimer(nullptr, 0, 10, &Tick);
  }
  ~CancelOnTitle() {
    ::KillTimer(nullptr, m_timer);
    s_anchor = nullptr;
    m_anchor.DestroyWindow();
    platform::SetClock(nullptr);
  }
  CancelOnTitle(const CancelOnTitle&) = delete;
  CancelOnTitle& operator=(const CancelOnTitle&) = delete;
  static bool Canceled() { return s_canceled; }

 private:
  class TickingClock : public platform::Clock {
   public:
    ULONGLONG NowFileTime() override { return 132'000'000'000'000'000ULL + m_ns / 100; }
    ULONGLONG MonotonicNanoseconds() override { return m_ns += 1'000'000; }
    LONG LocalOffsetSeconds(ULONGLONG) override { return 0; }
    void SleepMilliseconds(DWORD ms) override { m_ns += ULONGLONG(ms) * 1'000'000; }

   private:
    ULONGLONG m_ns = 1'000'000'000;
  };

  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (s_canceled || !s_anchor) return;
    for (HWND w = ::GetWindow(s_anchor, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      char title[256] = {};
      ::GetWindowText(w, title, static_cast<int>(sizeof title));
      if (std::string(title).rfind(s_title, 0) == 0) {
        ::SendMessage(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        s_canceled = true;
        return;
      }
    }
  }

  TickingClock m_clock;
  CWnd m_anchor;
  UINT_PTR m_timer = 0;
  static inline std::string s_title;
  static inline bool s_canceled = false;
  static inline HWND s_anchor = nullptr;
};

TEST_F(SplitFile, ACancelDuringTheSecondPartDeletesThePartsWritten) {
  Source source(64);
  source.AddSection(0, 4500);  // 5 h: three parts, of records of 8 KiB, so that a part goes over in several runs
  ASSERT_TRUE(source.Write(kSource));
  CStringArray parts;
  parts.Add(kSource);  // the caller's list keeps what it held, and that file stays
  {
    CancelOnTitle cancel("\xDC" "bertragung von Segment 2 von 3 f\xFCr Aufzeichnungen");
    EXPECT_EQ(Split(2, parts), 0);
    EXPECT_TRUE(CancelOnTitle::Canceled());
  }
  EXPECT_TRUE(Messages().empty()) << "a cancel is not reported";
  ASSERT_EQ(parts.GetSize(), 1);
  EXPECT_STREQ(parts[0], kSource);
  EXPECT_TRUE(Exists(Native(kSource)));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(PartExists(i)) << i;
  EXPECT_FALSE(fs::exists(Native("D:\\ZoroVoz\\NIGHT_S0.SIG")));
  EXPECT_FALSE(fs::exists(Native("D:\\ZoroVoz\\NIGHT_S1.SIG")));
}

TEST_F(SplitFile, ANameTakenOnDiskOrAFailedWriteLeavesNoPart) {
  Source source;
  source.AddSection(0, 5400);  // 6 h
  ASSERT_TRUE(source.Write(kSource));

  // The second part's name, or its folder, is taken: refused before anything is written, and what was there
  // stays.
  struct Taken {
    const char* what;
    const char* folder;  // made first, when given
    const char* file;
    const char* named;   // the path the message names
  };
  const Taken taken[] = {
      {"the part's file", "d/ZoroVoz/NIGHT_S1.SIG", "D:\\ZoroVoz\\NIGHT_S1.SIG\\NIGHT_S1.SIG",
       "D:\\ZoroVoz\\NIGHT_S1.SIG\\NIGHT_S1.SIG"},
      {"another file in the part's folder", "d/ZoroVoz/NIGHT_S1.SIG", "D:\\ZoroVoz\\NIGHT_S1.SIG\\ANDERE.TXT",
       "D:\\ZoroVoz\\NIGHT_S1.SIG"},
      {"a file of the folder's name", nullptr, "D:\\ZoroVoz\\NIGHT_S1.SIG", "D:\\ZoroVoz\\NIGHT_S1.SIG"},
  };
  CStringArray parts;
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.what);
    if (t.folder) Folder(t.folder);
    testsupport::WriteBytes(Native(t.file), "fremd");
    parts.RemoveAll();
    parts.Add(t.file);
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(Split(2, parts), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Die Datei " + std::string(t.named) +
                                                   " existiert bereits!\nBitte geben Sie einen anderen Namen ein und "
                                                   "versuchen Sie es erneut."});
    EXPECT_FALSE(PartExists(0));
    ASSERT_EQ(parts.GetSize(), 1);
    EXPECT_EQ(testsupport::ReadBytes(Native(t.file)), "fremd");
    fs::remove_all(Native("D:\\ZoroVoz\\NIGHT_S1.SIG"));
  }

  // A full disk while the first part's records are written: its sample file of 4,500 records (612,000
  // bytes) passes the limit, its status file (made 512 KiB long at once) does not.
  parts.RemoveAll();
  {
    testsupport::FileSizeLimit limit(516 * 1024);
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(Split(5, parts), 0);
  }
  const std::vector<std::string> shown = Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "Zielsignaldatei D:\\ZoroVoz\\NIGHT_S0.SIG\\NIGHT_S0.SIG kann nicht geschrieben werden!\n\n"
                          "Bitte \xFC" "berpr\xFC" "fen Sie, dass der Zieldatentr\xE4ger zug\xE4nglich ist\nund \xFC"
                          "ber genug freien Speicherplatz verf\xFCgt.");
  EXPECT_EQ(parts.GetSize(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(PartExists(i)) << i;
  uitest::TakeUnexpectedDialogs();
}

// Every file under the folder, by its path there, with its bytes; none when the folder is missing.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = testsupport::ReadBytes(entry.path().string());
  return files;
}

// The natural base of a folder-based recording is its path without the extension, inside its own folder.
// The parts still go into folders of their own beside it, so neither the clean-up of a failed split nor the
// delete of a part reaches the source, its status file or its video.
TEST_F(SplitFile, ABaseInsideTheSourcesFolderPutsEveryPartIntoAFolderOfItsOwn) {
  constexpr char kInFolder[] = "D:\\ZoroVoz\\LONG.SIG\\LONG.SIG";
  constexpr char kBaseInFolder[] = "D:\\ZoroVoz\\LONG.SIG\\LONG";
  const std::string video = Folder("d/ZoroVoz/LONG.SIG/DV");
  testsupport::WriteBytes(video + "/DV.MPG", "Video");
  Source source;
  source.AddSection(0, 5400);  // 6 h
  ASSERT_TRUE(source.Write(kInFolder));
  const std::string sourceFolder = Native("D:\\ZoroVoz\\LONG.SIG");
  const std::map<std::string, std::string> whole = FolderContents(sourceFolder);
  ASSERT_TRUE(whole.count("LONG.SIG") && whole.count("LONG.STS") && whole.count("DV/DV.MPG"));
  auto part = [](int i) {
    const std::string name = "LONG_S" + std::to_string(i) + ".SIG";
    return "D:\\ZoroVoz\\" + name + "\\" + name;
  };

  // A full disk while the first part's records are written (as in the test above).
  CStringArray parts;
  {
    testsupport::FileSizeLimit limit(516 * 1024);
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(CTools::SplitFile(kInFolder, kBaseInFolder, &parts, nullptr, 5), 0);
  }
  const std::vector<std::string> shown = Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().substr(0, shown.back().find('\n')),
            "Zielsignaldatei " + part(0) + " kann nicht geschrieben werden!");
  uitest::TakeUnexpectedDialogs();
  EXPECT_EQ(parts.GetSize(), 0);
  EXPECT_FALSE(Exists(Native(part(0).c_str())));
  ASSERT_EQ(FolderContents(sourceFolder), whole) << "the source's folder is as it was";

  ASSERT_EQ(CTools::SplitFile(kInFolder, kBaseInFolder, &parts, nullptr, 2), 1);
  ASSERT_EQ(parts.GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::string(parts[i]), part(i));
  EXPECT_EQ(CTools::SigFileDelete(parts[0], 0), 1);
  EXPECT_FALSE(fs::exists(Native("D:\\ZoroVoz\\LONG_S0.SIG")));
  EXPECT_EQ(FolderContents(sourceFolder), whole) << "deleting a part leaves the source";
  for (int i = 1; i < 3; ++i) EXPECT_TRUE(Exists(Native(parts[i]))) << i;
}

// ---------------------------------------------------------------------------------------------------------
// With a catalogue, on both engines.

class SplitCatalogue : public volumetest::VolumeTest {
 protected:
  SplitCatalogue() : VolumeTest("qm_splitcatalogue") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    m_d = MapDevice("D");
    std::filesystem::create_directories(m_d + "/ZoroVoz");
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    VolumeTest::TearDown();
  }
  void Catalogue(const char* description) {
    CFileInfo file;
    file.SetFileDescription(description);
    file.SetFileType("SIG");
    file.SetPath("\\ZoroVoz\\X.SIG");
    InsertFile(file);
  }
  std::string m_d;
};

TEST_P(SplitCatalogue, ANameIsTakenByItselfOrAsTheStartOfSplitParts) {
  for (const char* description : {"NAME_1", "AXB_1", "Ganz", "P%Q_2", "R*S", "T?U_x", "V[W]_1"}) Catalogue(description);
  testsupport::WriteBytes(m_d + "/ZoroVoz/DISK.SIG", "auf der Platte");
  struct Case {
    const char* path;
    int result;
    int onDisk;
  };
  const Case cases[] = {
      {"D:\\ZoroVoz\\NAME.SIG", 1, 0},            // only the split part NAME_1 is catalogued
      {"D:\\ZoroVoz\\NAME.SIG\\NAME.SIG", 1, 0},  // folder-based: the folder's name
      {"D:\\ZoroVoz\\NAM.SIG", 0, 0},
      {"D:\\ZoroVoz\\A_B.SIG", 0, 0},             // "_" is no wildcard: AXB_1 is another name
      {"D:\\ZoroVoz\\ganz.SIG", 1, 0},            // without regard to case
      {"D:\\ZoroVoz\\Gan.SIG", 0, 0},
      {"D:\\ZoroVoz\\P%Q.SIG", 1, 0},
      {"D:\\ZoroVoz\\P%.SIG", 0, 0},
      {"D:\\ZoroVoz\\R*.SIG", 0, 0},
      {"D:\\ZoroVoz\\T?U.SIG", 1, 0},
      {"D:\\ZoroVoz\\T?.SIG", 0, 0},
      {"D:\\ZoroVoz\\V[W].SIG", 1, 0},
      {"D:\\ZoroVoz\\V[.SIG", 0, 0},
      {"D:\\ZoroVoz\\DISK.SIG", 1, 1},            // not catalogued, but on disk
      {"D:\\ZoroVoz\\DIS?.SIG", 0, 0},            // no wildcard on disk either
  };
  for (const Case& c : cases) {
    int onDisk = -1;
    EXPECT_EQ(CTools::IsFileExistOnVolumes(&m_db, c.path, &onDisk), c.result) << c.path;
    EXPECT_EQ(onDisk, c.onDisk) << c.path;
    EXPECT_EQ(CTools::IsFileExistOnVolumes(&m_db, c.path, nullptr), c.result) << c.path;
  }
  EXPECT_EQ(CTools::IsFileExistOnVolumes(nullptr, "D:\\ZoroVoz\\NAME.SIG", nullptr), 0) << "no catalogue asked";
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(SplitCatalogue, APartNameInTheCatalogueRefusesTheSplit) {
  Source source;
  source.AddSection(0, 4500);  // three parts
  ASSERT_TRUE(source.Write(kSource));
  // The source's own name and a part of another split with a longer index take none of the names.
  Catalogue("NIGHT");
  Catalogue("NIGHT_S10");
  CStringArray parts;
  ASSERT_EQ(CTools::SplitFile(kSource, kBase, &parts, &m_db, 2), 1);
  ASSERT_EQ(parts.GetSize(), 3);
  for (int i = 0; i < 3; ++i) CTools::SigFileDelete(parts[i], 0);

  Catalogue("NIGHT_S1");
  parts.RemoveAll();
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(CTools::SplitFile(kSource, kBase, &parts, &m_db, 2), 0);
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].text, "Die Datei NIGHT_S1.SIG ist bereits in der Datenbank registriert!\nBitte geben Sie "
                              "einen anderen Namen ein und versuchen Sie es erneut.");
  EXPECT_NE(shown[0].type & MB_ICONERROR, 0u);
  EXPECT_EQ(parts.GetSize(), 0);
  EXPECT_FALSE(Exists(m_d + "/ZoroVoz/NIGHT_S0.SIG/NIGHT_S0.SIG"));
}

CATTEST_ENGINES(SplitCatalogue);

}  // namespace
