// A physical montage with two recording montages of two reformatted montages each, through the object
// stream as a status file writes it: every montage refers back to its owner by a back-reference.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archivebytes.h"
#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

class MontageArchive : public ReportCounting {
 protected:
  void SetUp() override {
    physical_.SetMontageName("Phys");
    physical_.SetMapType(1);
    physical_.AddElectrode("C3", CPolar3D(1, 45, 180));
    physical_.AddElectrode("C4", CPolar3D(1, 45, 0));
    physical_.AddElectrode("A2", CPolar3D(-1, 120, 0));
    CElecGroup::Flags flags = {};
    flags[0][0] = 1;
    physical_.AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 1, 1, &flags, 2.0, 1.0, 255, 1, 1));

    AddRecordingMontages(physical_);
  }

  CPhysicalMontage physical_;
};

Bytes Write(const CObject* object) {
  return ArchiveBytes([&](CArchive& ar) { ar.WriteObject(object); });
}

CObject* Read(const Bytes& bytes, const CRuntimeClass* expected = RUNTIME_CLASS(CPhysicalMontage)) {
  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CObject* object = ar.ReadObject(expected);
  ar.Close();
  return object;
}

// The cause with which reading an object of the class from the bytes fails; 0 when it does not (the object
// read is deleted then, with its owners when it has them).
int ReadFailure(const Bytes& bytes, const CRuntimeClass* expected) {
  try {
    std::unique_ptr<CObject> object(Read(bytes, expected));
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return 0;
}

void PutClass(Bytes& b, const char* name) {
  Put16(b, 0xFFFF);
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(std::string(name).size()));
  for (const char* p = name; *p; ++p) b.push_back(static_cast<BYTE>(*p));
}

void PutTexts(Bytes& b, const std::vector<std::string>& texts) {
  Put16(b, static_cast<unsigned>(texts.size()));
  for (const std::string& t : texts) PutText(b, t.c_str());
}

struct Channel {
  unsigned frequency, type, unit, colour;
};

void PutLogical(Bytes& b, const char* name, const std::vector<Channel>& channels) {
  Put16(b, 7);
  PutText(b, name);
  const unsigned n = static_cast<unsigned>(channels.size());
  Put16(b, n);
  Put16(b, n);
  for (const Channel& c : channels) Put16(b, c.frequency);
  Put16(b, n);
  for (const Channel& c : channels) Put16(b, c.type);
  Put16(b, n);
  for (const Channel& c : channels) Put16(b, c.unit);
  for (int options = 0; options < 2; ++options) {
    Put16(b, n);
    for (size_t i = 0; i < n; ++i) Put16(b, 0);
  }
  Put16(b, n);
  for (const Channel& c : channels) Put32(b, c.colour);
}

void PutReformatted(Bytes& b, const char* name, const Channel& channel, unsigned owner, const char* label,
                    const char* formula, const std::vector<std::string>& globalNames,
                    const std::vector<std::string>& globalFormulas) {
  PutLogical(b, name, {channel});
  Put16(b, owner);  // back-reference to the recording montage
  PutTexts(b, {label});
  PutTexts(b, {formula});
  PutTexts(b, globalNames);
  PutTexts(b, globalFormulas);
}

// The physical montage's stream; gOwner is the object that reformatted montage "G" names as its owner.
Bytes Expected(unsigned gOwner = 8) {
  Bytes b;
  b.reserve(1024);
  PutClass(b, "CPhysicalMontage");  // class 1, montage 2
  Put16(b, 7);
  PutText(b, "Phys");
  Put16(b, 4);
  PutTexts(b, {"C3", "C4", "A2", "[G]"});
  Put16(b, 1);
  Put16(b, 12);
  for (double v : {1.0, 45.0, 180.0, 1.0, 45.0, 0.0, -1.0, 120.0, 0.0, 0.0, 0.0, -1.0}) PutDouble(b, v);
  Put16(b, 2);

  PutClass(b, "CRecordingMontage");  // class 3, montage 4
  PutLogical(b, "EEG", {{256, 1, 1, 0xFF}, {256, 1, 1, 0xFF00}});
  Put16(b, 2);  // back-reference to the physical montage
  Put16(b, 64);
  Put16(b, 256);
  PutTexts(b, {"C3", "C4"});
  PutTexts(b, {"A2", "A2"});
  Put16(b, 2);
  Put16(b, 0);
  Put16(b, 2);
  PutTexts(b, {"", "HP"});
  Put16(b, 2);
  PutClass(b, "CReformatedMontage");  // class 5, montage 6
  PutReformatted(b, "Diff", {256, 1, 1, 1}, 4, "C3-C4", "C3-C4", {}, {});
  Put16(b, 0x8005);  // montage 7
  PutReformatted(b, "Avg", {256, 1, 1, 2}, 4, "C3-M", "C3-M", {"M"}, {"(C3+C4)/2"});

  Put16(b, 0x8003);  // montage 8
  PutLogical(b, "Raw", {{128, 1, 1, 3}});
  Put16(b, 2);
  Put16(b, 64);
  Put16(b, 128);
  PutTexts(b, {"G1"});
  PutTexts(b, {"A2"});
  Put16(b, 1);
  Put16(b, 0);
  PutTexts(b, {""});
  Put16(b, 2);
  Put16(b, 0x8005);  // montage 9
  PutReformatted(b, "G", {128, 1, 1, 4}, gOwner, "G1", "G1*2", {}, {});
  Put16(b, 0x8005);  // montage 10
  PutReformatted(b, "H", {128, 1, 1, 5}, 8, "H", "-G1", {}, {});

  Put16(b, 1);
  PutClass(b, "CElecGroup");  // class 11, group 12
  Put16(b, 1);
  PutText(b, "[G]");
  PutDouble(b, 1.0);
  PutDouble(b, 2.0);
  for (unsigned v : {0u, 1u, 1u, 1u, 255u, 1u}) Put32(b, v);
  Put16(b, 1);
  PutClass(b, "CElectrode");  // class 13, electrode 14
  Put16(b, 1);
  PutText(b, "G1");
  Put32(b, 1);
  Put32(b, 1);
  return b;
}

TEST_F(MontageArchive, RoundTripWithBackReferences) {
  ASSERT_EQ(physical_.GetRecordingMontageAt(1)->GetNumReformatedMontages(), 2u);
  ASSERT_EQ(physical_.GetRecordingMontageAt(0)->GetReformatedMontageAt(1)->GetNumChannels(), 1u);
  ASSERT_EQ(physical_.GetRecordingMontageAt(1)->GetReformatedMontageAt(1)->GetNumChannels(), 1u);
  const Bytes bytes = Write(&physical_);
  EXPECT_EQ(bytes, Expected());

  std::unique_ptr<CPhysicalMontage> read(static_cast<CPhysicalMontage*>(Read(bytes)));
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == physical_);
  for (UINT m = 0; m < 2; ++m) {
    CRecordingMontage* recording = read->GetRecordingMontageAt(static_cast<int>(m));
    EXPECT_EQ(recording->GetPhysicalMontage(), read.get());
    for (UINT r = 0; r < 2; ++r)
      EXPECT_EQ(recording->GetReformatedMontageAt(static_cast<int>(r))->GetRecordingMontage(), recording);
  }
  EXPECT_EQ(read->GetRecordingMontage("EEG")->GetReformatedMontage("Avg")->GetFrequency(0), 256u);
  EXPECT_EQ(Write(read.get()), bytes);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(MontageArchive, AssignmentCopiesDeeplyAndEqualityLooksEverywhere) {
  CPhysicalMontage copy;
  copy = physical_;
  EXPECT_TRUE(copy == physical_);
  EXPECT_EQ(copy.GetRecordingMontageAt(0)->GetPhysicalMontage(), &copy);
  EXPECT_EQ(copy.GetRecordingMontageAt(0)->GetReformatedMontageAt(0)->GetRecordingMontage(),
            copy.GetRecordingMontageAt(0));
  EXPECT_NE(copy.GetElecGroup("[G]"), physical_.GetElecGroup("[G]"));
  EXPECT_EQ(Write(&copy), Write(&physical_));

  struct Change {
    const char* what;
    void (*apply)(CPhysicalMontage&);
  } changes[] = {
      {"name", [](CPhysicalMontage& m) { m.SetMontageName("phys"); }},
      {"map type", [](CPhysicalMontage& m) { m.SetMapType(2); }},
      {"position", [](CPhysicalMontage& m) { m.SetElectrodePosition(1, CPolar3D(1, 45, 1e-9)); }},
      {"electrode name", [](CPhysicalMontage& m) { m.SetElectrodeName(0, "c3"); }},
      {"recording montage",
       [](CPhysicalMontage& m) { m.GetRecordingMontageAt(1)->GetReformatedMontageAt(1)->ReplaceLabelConfirmed(0, "h"); }},
      {"montage count", [](CPhysicalMontage& m) { m.DeleteRecordingMontage("Raw"); }},
  };
  for (const Change& change : changes) {
    CPhysicalMontage changed;
    changed = physical_;
    change.apply(changed);
    EXPECT_TRUE(changed != physical_) << change.what;
  }
  CPhysicalMontage colours;
  colours = physical_;
  colours.GetRecordingMontageAt(0)->SetColor(0, 0);
  EXPECT_TRUE(colours == physical_);
}

TEST_F(MontageArchive, RecordingMontagesAreImportedAndInsertedAfterChecks) {
  CPhysicalMontage other;
  other.AddElectrode("C3", CPolar3D());
  other.AddElectrode("c4", CPolar3D());
  other.AddElectrode("A2", CPolar3D());
  const CRecordingMontage* eeg = physical_.GetRecordingMontage("EEG");
  ASSERT_EQ(other.ImportRecordingMontage(eeg, nullptr, 512), 1);
  const CRecordingMontage* imported = other.GetRecordingMontage("EEG");
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(imported->GetBaseFrequency(), 512u);
  EXPECT_EQ(imported->GetFrequency(1), 512u);
  EXPECT_EQ(imported->GetNumReformatedMontages(), 2u);
  EXPECT_EQ(imported->GetReformatedMontage("Avg")->GetFrequency(0), 512u);
  EXPECT_EQ(other.ImportRecordingMontage(eeg, nullptr, 0), 0);  // the name exists
  EXPECT_EQ(other.ImportRecordingMontage(eeg, "eeg", 0), 0);    // taken ignoring case by the name test
  // G1 is not an electrode there: the copy is refused and removed again.
  EXPECT_EQ(other.ImportRecordingMontage(physical_.GetRecordingMontage("Raw"), nullptr, 0), 0);
  EXPECT_EQ(other.GetNumRecordingMontages(), 1u);

  auto* made = new CRecordingMontage;
  made->SetPhysicalMontage(&physical_);
  made->SetBaseFrequency(256);
  ASSERT_EQ(made->AddChannel("G1", "C3", 1, 1, 256, 0, 0, ""), 1);
  made->SetMontageName("Grid");
  made->SetPhysicalMontage(nullptr);
  EXPECT_EQ(other.AddRecordingMontage(made), 0);  // G1 unknown there
  EXPECT_EQ(made->GetPhysicalMontage(), nullptr);
  ASSERT_EQ(physical_.InsertRecordingMontageAt(0, made), 1);
  EXPECT_EQ(made->GetPhysicalMontage(), &physical_);
  EXPECT_EQ(physical_.GetRecordingMontageAt(0), made);
  EXPECT_EQ(physical_.CheckElectrode("G1"), 1);

  physical_.DeleteRecordingMontage("grid");  // exact names only
  EXPECT_EQ(physical_.GetNumRecordingMontages(), 3u);
  physical_.DeleteRecordingMontage(made);
  physical_.DeleteRecordingMontageAt(0);
  EXPECT_EQ(physical_.GetNumRecordingMontages(), 1u);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { physical_.DeleteRecordingMontageAt(1); }));
}

// A recording or reformatted montage written alone (the montage editors' clipboard) names its owners as new
// objects; read back, the physical montage at the top owns everything again.
TEST_F(MontageArchive, MontagesWrittenAloneReadBackWithTheirOwners) {
  CRecordingMontage* eeg = physical_.GetRecordingMontageAt(0);
  CReformatedMontage* avg = eeg->GetReformatedMontageAt(1);
  for (const CObject* alone : {static_cast<const CObject*>(eeg), static_cast<const CObject*>(avg)}) {
    const bool isRecording = alone == eeg;
    const Bytes bytes = Write(alone);
    CObject* object = Read(bytes, isRecording ? RUNTIME_CLASS(CRecordingMontage) : RUNTIME_CLASS(CReformatedMontage));
    ASSERT_NE(object, nullptr);
    CRecordingMontage* recording = isRecording ? static_cast<CRecordingMontage*>(object)
                                               : static_cast<CReformatedMontage*>(object)->GetRecordingMontage();
    ASSERT_NE(recording, nullptr);
    std::unique_ptr<CPhysicalMontage> owner(recording->GetPhysicalMontage());
    ASSERT_TRUE(owner);
    EXPECT_TRUE(*owner == physical_);
    EXPECT_EQ(owner->GetRecordingMontageAt(0), recording);
    EXPECT_TRUE(*recording == *eeg);
    if (!isRecording) {
      EXPECT_EQ(recording->GetReformatedMontageAt(1), object);
      EXPECT_TRUE(*static_cast<CReformatedMontage*>(object) == *avg);
    }
    // Written alone again, it gives the same bytes. Deleting the physical montage frees everything.
    EXPECT_EQ(Write(object), bytes);
  }
  EXPECT_EQ(Reports(), 0);
}

// Damaged streams fail with the bad-index cause and leave nothing behind (the sanitizer build checks).
TEST_F(MontageArchive, OwnerReferencesThatGiveTwoOwnersOrNoneFail) {
  // A reformatted montage of "Raw" names its sibling "EEG" as its owner: it would keep pointing there.
  EXPECT_EQ(ReadFailure(Expected(4), RUNTIME_CLASS(CPhysicalMontage)), CArchiveException::badIndex);

  // The physical montage's stream names the first reformatted montage of "EEG" twice (montage 6).
  Bytes twice = Expected();
  Bytes reformatted;
  PutClass(reformatted, "CReformatedMontage");
  const auto at = std::search(twice.begin(), twice.end(), reformatted.begin(), reformatted.end());
  ASSERT_NE(at, twice.end());
  Bytes diff;
  PutReformatted(diff, "Diff", {256, 1, 1, 1}, 4, "C3-C4", "C3-C4", {}, {});
  twice.resize(static_cast<size_t>(at - twice.begin()) + reformatted.size() + diff.size());
  Put16(twice, 6);
  EXPECT_EQ(ReadFailure(twice, RUNTIME_CLASS(CPhysicalMontage)), CArchiveException::badIndex);

  // "EEG" alone, its physical montage's list naming it twice, or not at all (then nobody would own the
  // physical montage read for it).
  const Bytes alone = Write(physical_.GetRecordingMontageAt(0));
  Bytes physical;
  PutClass(physical, "CPhysicalMontage");
  const auto owner = std::search(alone.begin(), alone.end(), physical.begin(), physical.end());
  ASSERT_NE(owner, alone.end());
  // Class tag and data of the physical montage before its list count: schema, "Phys", the four names,
  // the map type and the twelve positions.
  const size_t count = static_cast<size_t>(owner - alone.begin()) + physical.size() + 2 + 5 + 2 + 15 + 2 + 98;
  ASSERT_EQ(alone[count], 2);
  ASSERT_EQ(alone[count + 2], 2);  // back-reference to "EEG", object 2
  Bytes named = Bytes(alone.begin(), alone.begin() + static_cast<std::ptrdiff_t>(count + 4));
  Put16(named, 2);
  EXPECT_EQ(ReadFailure(named, RUNTIME_CLASS(CRecordingMontage)), CArchiveException::badIndex);
  Bytes unnamed = alone;
  unnamed[count] = 1;
  unnamed.erase(unnamed.begin() + static_cast<std::ptrdiff_t>(count + 2), unnamed.begin() + static_cast<std::ptrdiff_t>(count + 4));
  EXPECT_EQ(ReadFailure(unnamed, RUNTIME_CLASS(CRecordingMontage)), CArchiveException::badIndex);
  // "Avg" alone, its recording montage "EEG" not naming it (found by fuzzing: "EEG" belongs to the
  // physical montage read for it, which must go with it).
  Bytes avgAlone = Write(physical_.GetRecordingMontageAt(0)->GetReformatedMontageAt(1));
  Bytes diffEntry;
  Put16(diffEntry, 0x8001);  // a new CReformatedMontage, class 1
  PutReformatted(diffEntry, "Diff", {256, 1, 1, 1}, 4, "C3-C4", "C3-C4", {}, {});
  const auto diffAt = std::search(avgAlone.begin(), avgAlone.end(), diffEntry.begin(), diffEntry.end());
  ASSERT_NE(diffAt, avgAlone.end());
  const size_t diffPos = static_cast<size_t>(diffAt - avgAlone.begin());
  ASSERT_EQ(avgAlone[diffPos - 2], 2);                  // two reformatted montages
  ASSERT_EQ(avgAlone[diffPos + diffEntry.size()], 2);   // the second: "Avg", object 2
  avgAlone[diffPos - 2] = 1;
  avgAlone.erase(avgAlone.begin() + static_cast<std::ptrdiff_t>(diffPos + diffEntry.size()),
                 avgAlone.begin() + static_cast<std::ptrdiff_t>(diffPos + diffEntry.size() + 2));
  EXPECT_EQ(ReadFailure(avgAlone, RUNTIME_CLASS(CReformatedMontage)), CArchiveException::badIndex);

  // Cut anywhere after the owner took it, the read fails and frees the owner again.
  for (size_t cut = count + 4; cut < alone.size(); cut += 7)
    EXPECT_NE(ReadFailure(Bytes(alone.begin(), alone.begin() + static_cast<std::ptrdiff_t>(cut)),
                          RUNTIME_CLASS(CRecordingMontage)),
              0)
        << cut;
}

}  // namespace
