/*
 * Checks CRecordingTemplate through its public methods: the defaults it takes from the application
 * mode, what SetToDefault and Copy change or leave alone, how it takes over and matches montages,
 * and its processor, filter and time settings. Templates come from Made, which sets the
 * application-wide mode first because the constructor reads it. The fixture fixes the clock and
 * removes the biocalibration file beforehand, so that start times and biocalibration texts depend
 * on the test alone. Lists of texts and their parallel key lists are compared as pairs, and
 * AssertCounter records the assertions that a call raises.
 */
#include "workbench/recording/rectemplate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "assertcounter.h"
#include "platform/base/systime.h"
#include "testroot.h"
#include "texttest.h"
#include "testsupport/raises.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using RecTemplateTexts = wbtest::Texts;
using wbtest::Fill;
using wbtest::Of;

// Texts beside their keys; a key list of another length shows as a pair of its own.
Pairs PairsOf(const CStringArray& texts, const CStringArray& keys) {
  Pairs pairs;
  for (INT_PTR i = 0; i < texts.GetSize(); ++i)
    pairs.emplace_back(texts[i].GetString(), i < keys.GetSize() ? keys[i].GetString() : "<no key>");
  // Surplus keys have no text to stand beside and would go unnoticed. Two texts with three keys
  // give a third pair {"<keys>", "3"}.
  if (keys.GetSize() != texts.GetSize()) pairs.emplace_back("<keys>", std::to_string(keys.GetSize()));
  return pairs;
}

const Pairs kSleepPredefined = {{"Freier Text", "0"}, {"Get. Nacht Markier.", "9"}};
const Pairs kPap = {{"Cpap", "C"}, {"Bilevel", "B"}};
// The literal is split after \xFC because a hex escape takes in every hex digit that follows, and
// the "c" of "cken" is one. The same holds for the other split literals below.
const Pairs kBodyPositions = {{"R\xFC" "cken.", "s"}, {"Rechts", "R"}, {"Links", "L"}, {"Bauchl.", "P"}, {"Aufr.", "U"}};

class RecTemplate : public testing::Test {
 protected:
  // Must run before a template is made, as the constructor reads both the biocalibration file and
  // the clock. A test that wants biocalibration texts writes the file itself.
  void SetUp() override {
    m_templates = wbtest::Templates();
    std::filesystem::remove(BioCalibrationFile());
    platform::SetClock(&m_clock);
  }
  // The clock is a member of the fixture, so the platform must let go of its pointer before the
  // fixture is destroyed.
  void TearDown() override { platform::SetClock(nullptr); }

  // The name is appended without a separator, so the templates folder has to end in one.
  std::string BioCalibrationFile() const { return m_templates + "Biocalibration.Ini"; }
  // A new template made while the application works in the mode.
  static std::unique_ptr<CRecordingTemplate> Made(UINT mode) {
    // The mode has to be set before the constructor runs. It stays set afterwards, so a later
    // template made without this helper would take the same defaults.
    EXPECT_EQ(CQuilmaraModes::SetMode(mode), 1);
    return std::make_unique<CRecordingTemplate>("Neu");
  }

  std::string m_templates;
  // Local time 2024-01-31 23:30:00, an hour ahead of UTC.
  platform::TestClock m_clock{SYSTEMTIME{2024, 1, 0, 31, 22, 30, 0, 0}, 3600};
};

TEST_F(RecTemplate, NewTemplateHoldsTheDefaultsOfTheApplicationMode) {
  // Two flags sum up the differences between the modes. With sleepAnnotations (modes 0 and 3) the
  // predefined list gets its second entry and the PAP and body position lists are filled; without
  // it these two are empty. With protocols (modes 0 and 1) there are 25 stimulation protocols,
  // otherwise none.
  const struct {
    UINT mode;
    const char* calibration;
    Pairs user;
    bool sleepAnnotations;
    bool protocols;
  } cases[] = {
      {0, "Default Calibration Factors", {}, true, true},
      {1, "Default Calibration Factors",
       {{"AUGEN OFFEN", "O"}, {"AUGEN GESCHLOSSEN", "C"}, {"SCHL\xC4" "FRIG", "D"}, {"SCHLAFEND", "A"}, {"BEWEGUNG", "M"}},
       false, true},
      {2, "Default Calibration Factors",
       {{"LICHTER AN", "1"}, {"LICHTER AUS", "2"}, {"AUGEN OFFEN", "O"}, {"AUGEN GESCHLOSSEN", "C"}, {"SCHL\xC4" "FRIG", "D"}},
       false, false},
      {3, "Calibrate Every Recording",
       {{"LICHTER AN", "1"}, {"LICHTER AUS", "2"}, {"BAD", "H"}, {"SCHNARCHEN", "G"}, {"TECH", "T"}}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    auto t = Made(c.mode);
    EXPECT_EQ(t->GetQuilmaraMode(), c.mode);
    EXPECT_STREQ(t->GetCalibrationFileName(), c.calibration);
    EXPECT_EQ(PairsOf(t->GetAnnotationsArray(), t->GetAnnotationsAccelArray()), c.user);
    const Pairs predefined = c.sleepAnnotations ? kSleepPredefined : Pairs{{"Freier Text", "0"}};
    EXPECT_EQ(PairsOf(t->GetPreDefAnnotationsArray(), t->GetPreDefAnnotationsAccelArray()), predefined);
    EXPECT_EQ(PairsOf(t->GetPapAnnotationsArray(), t->GetPapAnnotationsAccelArray()),
              c.sleepAnnotations ? kPap : Pairs{});
    EXPECT_EQ(PairsOf(t->GetBPAnnotationsArray(), t->GetBPAnnotationsAccelArray()),
              c.sleepAnnotations ? kBodyPositions : Pairs{});

    CStimuliProtocolArray protocols;
    t->GetStimuliProtocols(protocols);
    // An ASSERT, so that the test stops before the loop takes a wrong number of protocols for
    // granted.
    ASSERT_EQ(protocols.GetSize(), c.protocols ? 25 : 0);
    // Protocol k sits at index k - 1 and has a single step at k Hz: index 9 is "10Hz" with
    // frequency 10 and duration 120.
    for (int k = 1; k <= protocols.GetSize(); ++k) {
      const CStimuliProtocol& p = protocols[k - 1];
      EXPECT_EQ(std::string(p.GetProtocolName()), std::to_string(k) + "Hz");
      ASSERT_EQ(p.GetNumSteps(), 1u);
      EXPECT_EQ(p.GetStepFrequency(0), static_cast<float>(k));
      EXPECT_EQ(p.GetStepDuration(0), 120u);
    }

    EXPECT_EQ(t->GetAnnotationColor(), 65535u);
    EXPECT_EQ(t->GetBPAnnotationColor(), 65280u);
    EXPECT_EQ(t->GetBioCalibrationColor(), 33023u);
    EXPECT_EQ(t->GetFilterKey(), 31u);
    EXPECT_EQ(t->GetFilterMode(), 0u);
    EXPECT_STREQ(t->GetDelayBeforeManual(), "00:00:00");
    EXPECT_STREQ(t->GetDelayBeforePB(), "00:02:00");
    EXPECT_STREQ(t->GetDelayAfterPB(), "00:02:00");
    EXPECT_STREQ(t->GetReStartTime(), "24");
    EXPECT_STREQ(t->GetReStartCount(), "0");
    // Start is the clock's local time and stop lies 24 hours later. From 2024-01-31 23:30 that
    // crosses the end of the month, so the date must be carried over and not just its day raised.
    EXPECT_STREQ(t->GetStartDateString(), "2024-01-31");
    EXPECT_STREQ(t->GetStartTimeString(), "23:30:00");
    EXPECT_STREQ(t->GetStopDateString(), "2024-02-01");
    EXPECT_STREQ(t->GetStopTimeString(), "23:30:00");
    EXPECT_EQ(t->GetBPAnnotationOn(), 0);
    EXPECT_STREQ(t->GetMajorVersion(), "2");
    EXPECT_STREQ(t->GetMinorVersion(), "2");
    EXPECT_STREQ(t->GetTemplateFileName(), "Neu");
    EXPECT_STREQ(t->GetTemplateFullPath(), "");
    EXPECT_EQ(t->GetMontage(), nullptr);
    EXPECT_EQ(t->GetNumProcessors(), 0u);
  }
}

// Each value set here differs from the default of a new template, so that afterwards it is plain
// which ones SetToDefault put back and which it left.
TEST_F(RecTemplate, SetToDefaultClearsTheSwitchOffFlagsAndKeepsWhatTheUserChose) {
  auto t = Made(3);
  CStringArray bio;
  t->SetBioCalibrationArray(Fill(bio, {"Augen zu", "Augen auf"}));
  t->SetBioCalibrationColor(255);
  t->SetBioCalibrationOn(1);
  t->SetBPAnnotationOn(1);
  t->SetDVEnabled(1);
  t->SetDVContinuous(1);
  t->SetTemplateFullPath("C:\\TEMPLATE\\Schlaf.TEM");
  // Changes the template's own mode while the application stays in mode 3. The calibration file
  // name expected below is the default of mode 0; mode 3 would give "Calibrate Every Recording".
  t->SetQuilmaraMode(0);
  // The flag empties both the predefined and the PAP list, texts and keys alike, at the next
  // SetToDefault, which then resets the flag to 0.
  t->SetPreDefinedDisable(1);
  t->SetCalibrationFileName("Kal.SIG");
  t->AddProcessor("Spindeln", 1, "", "", "", 0);

  EXPECT_EQ(t->SetToDefault(), 1);
  EXPECT_EQ(t->GetPreDefAnnotationsArray().GetSize(), 0);
  EXPECT_EQ(t->GetPreDefAnnotationsAccelArray().GetSize(), 0);
  EXPECT_EQ(t->GetPapAnnotationsArray().GetSize(), 0);
  EXPECT_EQ(t->GetPapAnnotationsAccelArray().GetSize(), 0);
  EXPECT_EQ(t->GetPreDefinedDisable(), 0);
  // The body positions were not switched off; the mode the template was changed to decides the rest.
  EXPECT_EQ(PairsOf(t->GetBPAnnotationsArray(), t->GetBPAnnotationsAccelArray()), kBodyPositions);
  EXPECT_STREQ(t->GetCalibrationFileName(), "Default Calibration Factors");
  EXPECT_EQ(t->GetNumProcessors(), 0u);

  // From here on the values that SetToDefault must keep: the template's mode, the DV settings, the
  // body position switch, the biocalibration settings, and the template's name and path.
  EXPECT_EQ(t->GetQuilmaraMode(), 0u);
  EXPECT_EQ(t->GetDVEnabled(), 1);
  EXPECT_EQ(t->GetDVContinuous(), 1);
  EXPECT_EQ(t->GetBPAnnotationOn(), 1);
  EXPECT_EQ(t->GetBioCalibrationOn(), 1);
  t->GetBioCalibrationArray(bio);
  EXPECT_EQ(Of(bio), (RecTemplateTexts{"Augen zu", "Augen auf"}));
  EXPECT_EQ(t->GetBioCalibrationColor(), 255u);
  EXPECT_STREQ(t->GetTemplateFileName(), "Neu");
  EXPECT_STREQ(t->GetTemplateFullPath(), "C:\\TEMPLATE\\Schlaf.TEM");
}

TEST_F(RecTemplate, ReadsTheBioCalibrationDefaults) {
  // The count tells how many texts BC1, BC2 and so on are read. A missing one leaves an empty text
  // in its place, so BC3 stays third. With another major version, no file, or a count of
  // 2000000000 without any texts, the list stays empty.
  const struct {
    const char* name;
    const char* file;  // null: no file
    RecTemplateTexts texts;
  } cases[] = {
      {"three texts, the second missing",
       "[Version]\r\nMajor=1\r\nMinor=0\r\n[Parameters]\r\nNumber of BioCalibration=3\r\n"
       "[BioCalibration Strings]\r\nBC1=Augen zu\r\nBC3=Z\xE4hne zusammenbei\xDF" "en\r\n",
       {"Augen zu", "", "Z\xE4hne zusammenbei\xDF" "en"}},
      {"another major version",
       "[Version]\r\nMajor=2\r\nMinor=0\r\n[Parameters]\r\nNumber of BioCalibration=1\r\n"
       "[BioCalibration Strings]\r\nBC1=Augen zu\r\n",
       {}},
      {"no file", nullptr, {}},
      {"a count the file cannot hold",
       "[Version]\r\nMajor=1\r\nMinor=0\r\n[Parameters]\r\nNumber of BioCalibration=2000000000\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(BioCalibrationFile());
    if (c.file) testsupport::WriteBytes(BioCalibrationFile(), c.file);
    // Has to exist before the template is made, since the file is read in the constructor. Even
    // the unusable files must raise no assertion.
    wbtest::AssertCounter asserts;
    auto t = Made(0);
    CStringArray texts;
    t->GetBioCalibrationArray(texts);
    EXPECT_EQ(Of(texts), c.texts);
    EXPECT_TRUE(asserts.Units().empty());
  }
  // The file of the other major version was replaced by its version section alone.
  testsupport::WriteBytes(BioCalibrationFile(), "[Version]\r\nMajor=2\r\nMinor=0\r\n[Parameters]\r\nNumber of BioCalibration=1\r\n");
  // The template itself is not needed: making it is enough to rewrite the file.
  Made(0);
  EXPECT_EQ(testsupport::ReadBytes(BioCalibrationFile()), "[Version]\r\nMajor=1\r\nMinor=0\r\n");
}

// SetAnnotationsArray cuts a text to 40 characters, whereas texts put straight into the array that
// a getter returns are not cut, and neither are they when Copy takes them over.
TEST_F(RecTemplate, ListsCutTheirTextsAndCopyKeepsWhatTheTargetOwns) {
  auto source = Made(3);
  const std::string fifty(50, 'x');
  CStringArray texts;
  source->SetAnnotationsArray(Fill(texts, {fifty, "kurz"}));
  EXPECT_EQ(Of(source->GetAnnotationsArray()), (RecTemplateTexts{std::string(40, 'x'), "kurz"}));
  // A third PAP entry in the source. The target has two places, and Copy fills those without
  // growing the list, so neither "Auto-PAP" nor its key "K" arrives.
  source->GetPapAnnotationsArray().Add("Auto-PAP");
  source->GetPapAnnotationsAccelArray().Add("K");
  source->GetPapAnnotationsArray().SetAt(0, CString(fifty.c_str()));
  source->SetBioCalibrationColor(1);
  source->SetFilterKey(2);
  source->SetFilterMode(3);

  auto target = Made(3);
  target->SetBioCalibrationColor(2);
  // Makes the target's predefined texts differ from the source's, as otherwise a copy of them
  // would go unseen.
  target->GetPreDefAnnotationsArray().SetAt(0, "Eigener Text");
  const RecTemplateTexts predefined = Of(target->GetPreDefAnnotationsArray());

  EXPECT_EQ(target->Copy(source.get()), 1);
  // Two PAP places, uncut, and the target's own length.
  EXPECT_EQ(Of(target->GetPapAnnotationsArray()), (RecTemplateTexts{fifty, "Bilevel"}));
  EXPECT_EQ(Of(target->GetPapAnnotationsAccelArray()), (RecTemplateTexts{"C", "B"}));
  EXPECT_EQ(Of(target->GetAnnotationsArray()), Of(source->GetAnnotationsArray()));
  EXPECT_EQ(target->GetBioCalibrationColor(), 2u);
  EXPECT_EQ(Of(target->GetPreDefAnnotationsArray()), predefined);
  // The source was given 2; with the fixed bits 24 that makes 26.
  EXPECT_EQ(target->GetFilterKey(), 26u);
  EXPECT_EQ(target->GetFilterMode(), 3u);
}

// An electrode set of three electrodes and a grid between them, with three recording montages.
std::unique_ptr<CPhysicalMontage> MakeSet(const char* name) {
  auto set = std::make_unique<CPhysicalMontage>(name, 1);
  set->AddElectrode("Fp1", CPhysicalMontage::GetStdElecPosition("Fp1"));
  // Both places of the grid's one row and two columns are marked as used, which gives the
  // electrodes G1 and G2 that the montage "Gitter" connects.
  CElecGroup::Flags flags = {};
  flags[0][0] = flags[0][1] = 1;
  set->AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 1, 2, &flags, 2.0, 1.0, 255, 1, 1));
  set->AddElectrode("Fp2", CPhysicalMontage::GetStdElecPosition("Fp2"));
  set->AddElectrode("Cz", CPhysicalMontage::GetStdElecPosition("Cz"));
  // The order matters to the tests below: Bipolar has index 0, Referenz 1 and Gitter 2. The first
  // electrode follows from the second: G1 beside G2, otherwise Fp1.
  const struct {
    const char* name;
    const char* electrode2;
  } montages[] = {{"Bipolar", "Fp2"}, {"Referenz", "Cz"}, {"Gitter", "G2"}};
  for (const auto& m : montages) {
    CRecordingMontage* recording = set->CreateRecordingMontage();
    recording->SetMontageName(m.name);
    recording->SetBaseFrequency(256);
    recording->AddChannel(m.electrode2[0] == 'G' ? "G1" : "Fp1", m.electrode2, 1, 1, 256, 0, 0, "");
  }
  return set;
}

// A group counts as one electrode under its own name, so the set gives Fp1, [G], Fp2, Cz and not
// G1 and G2.
RecTemplateTexts Electrodes(const CPhysicalMontage& montage) {
  RecTemplateTexts names;
  for (UINT e = 0; e < montage.GetNumElectrodes(); ++e) names.emplace_back(montage.GetElectrodeName(e));
  return names;
}

RecTemplateTexts RecordingMontages(const CPhysicalMontage& montage) {
  RecTemplateTexts names;
  for (UINT m = 0; m < montage.GetNumRecordingMontages(); ++m)
    names.emplace_back(montage.GetRecordingMontageAt(static_cast<int>(m))->GetMontageName());
  return names;
}

TEST_F(RecTemplate, CopyBuildsItsOwnMontageOfTheFirstRecordingMontage) {
  auto set = MakeSet("Klinik");
  auto source = Made(0);
  // -1 takes over all three recording montages, so that the single one in the copy is the work of
  // Copy.
  source->SetMontage(set.get(), -1);
  auto target = Made(0);
  target->Copy(source.get());
  const CPhysicalMontage* copy = target->GetMontage();
  ASSERT_NE(copy, nullptr);
  // Two templates must not share a montage object. The checks that follow compare by value,
  // against the set from which the source got its montage.
  ASSERT_NE(copy, source->GetMontage());
  EXPECT_STREQ(copy->GetMontageName(), "Klinik");
  EXPECT_EQ(copy->GetMapType(), 1u);
  EXPECT_EQ(Electrodes(*copy), (RecTemplateTexts{"Fp1", "[G]", "Fp2", "Cz"}));
  ASSERT_NE(copy->GetElecGroupAt(1), nullptr);
  EXPECT_TRUE(*copy->GetElecGroupAt(1) == *set->GetElecGroupAt(1));
  ASSERT_EQ(copy->GetNumRecordingMontages(), 1u);
  EXPECT_TRUE(*copy->GetRecordingMontageAt(0) == *set->GetRecordingMontageAt(0));
  EXPECT_STREQ(target->GetRecordingMontage(), "Bipolar");
}

// Index -1 keeps every recording montage and names the first as the chosen one; index 1 keeps
// Referenz alone. The set passed in still has its three afterwards, so the template trims a
// montage of its own.
TEST_F(RecTemplate, SetMontageKeepsTheChosenRecordingMontage) {
  auto set = MakeSet("Klinik");
  auto t = Made(0);
  t->SetMontage(set.get(), -1);
  ASSERT_NE(t->GetMontage(), nullptr);
  EXPECT_EQ(RecordingMontages(*t->GetMontage()), (RecTemplateTexts{"Bipolar", "Referenz", "Gitter"}));
  EXPECT_STREQ(t->GetPhysicalMontage(), "Klinik");
  EXPECT_STREQ(t->GetRecordingMontage(), "Bipolar");

  t->SetMontage(set.get(), 1);
  EXPECT_EQ(RecordingMontages(*t->GetMontage()), (RecTemplateTexts{"Referenz"}));
  EXPECT_STREQ(t->GetRecordingMontage(), "Referenz");
  EXPECT_EQ(set->GetNumRecordingMontages(), 3u);

  {
    wbtest::AssertCounter asserts;
    // Valid indexes are 0 to 2; 3 is the first one beyond them. It raises an assertion as well as
    // the exception.
    EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { t->SetMontage(set.get(), 3); }));
    EXPECT_EQ(asserts.Units().at(0), "RecTemplate");
  }

  // A null montage clears both names too, and the index given with it does not matter.
  t->SetMontage(nullptr, 0);
  EXPECT_EQ(t->GetMontage(), nullptr);
  EXPECT_STREQ(t->GetPhysicalMontage(), "");
  EXPECT_STREQ(t->GetRecordingMontage(), "");
}

TEST_F(RecTemplate, FindsTheFirstCompatibleMontage) {
  auto other = MakeSet("Andere");
  auto fewer = MakeSet("Klinik");
  // Leaves Bipolar at index 0 and moves Gitter from 2 to 1. This set therefore fits Klinik/Gitter
  // with recording index 1 but not Klinik/Referenz, for which the search goes on to "klinik" at
  // index 2.
  fewer->DeleteRecordingMontage("Referenz");
  auto klinik = MakeSet("Klinik");
  auto again = MakeSet("Klinik");
  auto t = Made(0);
  const struct {
    const char* physical;
    const char* recording;
    RecTemplateTexts compatible;  // the names of the montages IsMontageCompatible accepts
    int physicalIndex;
    int recordingIndex;
  } cases[] = {
      {"Klinik", "Referenz", {"klinik", "again"}, 2, 1},
      {"Klinik", "Gitter", {"fewer", "klinik", "again"}, 1, 1},
      {"Andere", "Bipolar", {"other"}, 0, 0},
      {"Klinik", "referenz", {}, -1, -1},
      {"KLINIK", "Bipolar", {}, -1, -1},
  };
  const std::pair<const char*, const CPhysicalMontage*> montages[] = {
      {"other", other.get()}, {"fewer", fewer.get()}, {"klinik", klinik.get()}, {"again", again.get()}};
  CObArray array;
  // CObArray takes non-const pointers and does not delete what it holds, so the sets still belong
  // to their unique_ptrs.
  for (const auto& [name, montage] : montages) array.Add(const_cast<CPhysicalMontage*>(montage));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.physical) + "/" + c.recording);
    // The template has no montage here. The two names alone decide, and they are compared with
    // regard to case: "KLINIK" and "referenz" find nothing.
    t->SetPhysicalMontage(c.physical);
    t->SetRecordingMontage(c.recording);
    RecTemplateTexts compatible;
    for (const auto& [name, montage] : montages) {
      if (t->IsMontageCompatible(*montage)) compatible.emplace_back(name);
    }
    EXPECT_EQ(compatible, c.compatible);
    // Without a match both indexes must come out as -1. The message starts with a text to show
    // that it is emptied whether or not a montage was found.
    int physical = -1, recording = -1;
    CString message = "alt";
    EXPECT_EQ(t->HasMontageCompatible(array, physical, recording, message) != 0, c.physicalIndex >= 0);
    EXPECT_EQ(physical, c.physicalIndex);
    EXPECT_EQ(recording, c.recordingIndex);
    EXPECT_STREQ(message, "");
  }
}

// Bits 8 and 16 are added to whatever key is set: 1 becomes 1 + 24 = 25. The filter mode is kept
// apart and does not change the key.
TEST_F(RecTemplate, FilterKeyAlwaysHoldsTheFixedBits) {
  auto t = Made(0);
  t->SetFilterKey(1);
  EXPECT_EQ(t->GetFilterKey(), 25u);
  t->SetFilterMode(2);
  EXPECT_EQ(t->GetFilterKey(), 25u);
  EXPECT_EQ(t->GetFilterMode(), 2u);
}

// SetProcessor overwrites the entry of the same name in its place and appends one if there is
// none. The second "Spindeln" thus stays at index 0, while "spindeln" becomes a third entry.
TEST_F(RecTemplate, ProcessorSettingsAreFoundByTheirExactName) {
  auto t = Made(0);
  t->SetProcessor("Spindeln", 1, "Bipolar", "a.ini", "b.par", 0);
  // The two numbers do not fit in a byte, and just the low byte is kept: 257 reads back as 1 and
  // 258 as 2.
  t->AddProcessor("Apnoe", 257, "Referenz", "c.ini", "", 258);
  t->SetProcessor("Spindeln", 0, "Referenz", "d.ini", "e.par", 1);
  t->SetProcessor("spindeln", 1, "", "", "", 0);
  ASSERT_EQ(t->GetNumProcessors(), 3u);
  EXPECT_STREQ(t->GetProcessorAt(0), "Spindeln");
  EXPECT_STREQ(t->GetProcessorAt(1), "Apnoe");
  EXPECT_STREQ(t->GetProcessorAt(2), "spindeln");

  const struct {
    const char* name;
    int active;
    const char* montage;
    const char* general;
    const char* additional;
    int video;
  } cases[] = {
      {"Spindeln", 0, "Referenz", "d.ini", "e.par", 1},
      {"Apnoe", 1, "Referenz", "c.ini", "", 2},
      {"Unbekannt", 0, "", "", "", 0},
  };
  for (const auto& c : cases) {
    // Start values that no case expects, to show that GetParameter writes each output, for an
    // unknown name too, which gives 0 and empty texts.
    int active = -1, video = -1;
    CString montage = "x", general = "x", additional = "x";
    t->GetParameter(c.name, active, montage, general, additional, video);
    EXPECT_EQ(active, c.active) << c.name;
    EXPECT_STREQ(montage, c.montage) << c.name;
    EXPECT_STREQ(general, c.general) << c.name;
    EXPECT_STREQ(additional, c.additional) << c.name;
    EXPECT_EQ(video, c.video) << c.name;
  }

  wbtest::AssertCounter asserts;
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { t->GetProcessorAt(3); }));
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"RecTemplate"}));
  t->ClearProcessors();
  EXPECT_EQ(t->GetNumProcessors(), 0u);
}

TEST_F(RecTemplate, RecordingTimesAreLocalDateAndTimeTexts) {
  auto t = Made(0);
  t->SetStartDateString("2024-01-31");
  t->SetStartTimeString("23:30:00");
  EXPECT_TRUE(t->GetRecordingStartTime() == CSDateTime(2024, 1, 31, 23, 30, 0, 0));
  // A time text that cannot be read spoils the whole value: the date, though still valid, is
  // dropped and the result is a default CSDateTime, whose year is 1.
  t->SetStartTimeString("halb zw\xF6lf");
  EXPECT_TRUE(t->GetRecordingStartTime() == CSDateTime());
  EXPECT_EQ(t->GetRecordingStartTime().GetYear(), 1u);

  // The year is padded to four digits. The texts hold whole seconds, so the last argument, 100, is
  // lost and reads back as 0.
  t->SetRecordingStopTime(CSDateTime(987, 6, 5, 4, 3, 2, 100));
  EXPECT_STREQ(t->GetStopDateString(), "0987-06-05");
  EXPECT_STREQ(t->GetStopTimeString(), "04:03:02");
  EXPECT_TRUE(t->GetRecordingStopTime() == CSDateTime(987, 6, 5, 4, 3, 2, 0));
}

TEST_F(RecTemplate, SplitNightAccessorsAreReportedAndStillWork) {
  auto t = Made(3);
  wbtest::AssertCounter asserts;
  t->SetSplitNightAnnot("Teilung");
  EXPECT_STREQ(t->GetSplitNightAnnot(), "Teilung");
  // One assertion for the set and one for the get. The count is taken before the calls further
  // down, which would add to it.
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"RecTemplate", "RecTemplate"}));
  // No other operation reads or writes the text.
  auto copy = Made(3);
  copy->Copy(t.get());
  t->SetToDefault();
  EXPECT_STREQ(copy->GetSplitNightAnnot(), "");
  EXPECT_STREQ(t->GetSplitNightAnnot(), "Teilung");
}

}  // namespace
