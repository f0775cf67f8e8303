// The PAP pressure module over recordings written through the signal-file layer: its settings record and
// its refusals, its texts, the pairs of its three sources (the pressure channel's window extremes against a
// plain reference, the PAP events' names, the staging markers' property) laid over sections and pauses in
// blocks of any size, its binding to the recording, its settings dialog and its two windows.
#include "liveplot/modules/dedmodulecpap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/lpmaxminwnd.h"
#include "modulekit.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"

namespace {

using modulekit::SectionSpec;

// C3 (EEG), then the pressure channels "Maske" and "Schlauch".
const std::vector<nativerecording::ChannelSpec> kCpapChannels = {
    {"C3", 1, 256}, {"Maske", 18, 256}, {"Schlauch", 18, 256}};

// The pressure channels' samples: a level of whole cmH2O from 4 to 23 for each ten seconds, and a pseudo-random
// swing of up to 0.5 cmH2O around it in tenths for each sample; C3 0.
float CpapPressure(UINT channel, LONG second, LONG sample) {
  if (channel == 0) return 0.0f;
  const unsigned hash = static_cast<unsigned>(channel * 31 + second * 7919 + sample * 104729) * 2654435761u;
  return static_cast<float>(4 + (second / 10 * 7 + static_cast<LONG>(channel)) % 20) +
         static_cast<float>(static_cast<int>((hash >> 20) % 11) - 5) / 10.0f;
}

// A group of the PAP kind, and an event of test group `group` at `seconds` of a recording without pauses
// before it (its file sample follows the time).
nativerecording::GroupSpec PapGroup(CString name) { return {StsGroupId::kPap, name, 3, 0, 7, 0}; }
nativerecording::ItemSpec EventAt(int group, double seconds, CString name, LONG sample) {
  nativerecording::ItemSpec item{group, sample, sample, name};
  item.beginSeconds = seconds;
  return item;
}
// A staging marker at `seconds` (its file samples from `begin` to `end`) with its "PAP" property.
nativerecording::ItemSpec MarkerAt(int group, double seconds, CString pap, LONG begin, LONG end) {
  nativerecording::ItemSpec item{group, begin, end, "W"};
  item.beginSeconds = seconds;
  item.properties = {{"PAP", pap}};
  return item;
}

// What the settings dialog answers for each source; a line graph from 0 to 20 in steps of 10.
tagCPAPANSWERS CpapAnswers(int source) {
  tagCPAPANSWERS answers;
  answers.strGraphName = "PAP";
  answers.nSource = source;
  answers.nDisplayType = CDedModuleCPAP::kLineGraph;
  answers.dYMin = 0;
  answers.dYMax = 20;
  answers.nYIncrement = 10;
  answers.nDecimals = 3;
  answers.crColor = RGB(0, 0, 160);
  return answers;
}
tagCPAPANSWERS ChannelAnswers(int channel, CString label, int window, int overEpoch = 0) {
  tagCPAPANSWERS answers = CpapAnswers(CDedModuleCPAP::kSourceChannel);
  answers.nChannel = channel;
  answers.strChannelName = label;
  answers.nWindowLength = window;
  answers.bOverStageEpoch = overEpoch;
  return answers;
}
tagCPAPANSWERS EventAnswers(CString group) {
  tagCPAPANSWERS answers = CpapAnswers(CDedModuleCPAP::kSourceEvents);
  answers.nEvent = 0;
  answers.strEventName = group;
  return answers;
}

std::vector<BYTE> PatchedLong(std::vector<BYTE> record, size_t offset, LONG value) {
  std::memcpy(&record[offset], &value, sizeof value);
  return record;
}

// The class record a module's record begins with.
std::vector<BYTE> CpapClassRecord() {
  const std::string name = "CDedModuleCPAP";
  std::vector<BYTE> bytes = {0xFF, 0xFF, 0x00, 0x00, static_cast<BYTE>(name.size()), 0x00};
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

// Pairs seconds [from, to) of a table become `pair`.
void Span(std::vector<tagMAXMIN>& pairs, size_t from, size_t to, tagMAXMIN pair) {
  for (size_t s = from; s < to && s < pairs.size(); ++s) pairs[s] = pair;
}
constexpr tagMAXMIN kCpapGap{0, kGapMarker};

}  // namespace

class CpapModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // Sets the module up through its settings dialog, as the user does.
  static void Configure(CDedModuleCPAP& module, const tagCPAPANSWERS& answers) {
    modulekit::DialogScript<CModDlgCPAP> dialog;
    dialog.answers = answers;
    module.SetDefaults();
    ASSERT_EQ(module.EditSettings(-1, 0), 0);
  }
  std::unique_ptr<modulekit::KitWorkspace> Follow(CDedModuleCPAP& module) {
    auto workspace = std::make_unique<modulekit::KitWorkspace>(manager, "Titration");
    workspace->Add(module);
    workspace->Bind();
    EXPECT_EQ(module.IsCompatible(), 1);
    EXPECT_TRUE(workspace->Prepare());
    return workspace;
  }
  // The pairs of a module configured with the answers and fed in blocks of `block` records.
  std::vector<tagMAXMIN> Fed(const tagCPAPANSWERS& answers, UINT block) {
    CDedModuleCPAP module;
    Configure(module, answers);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(block);
    modulekit::ExpectIdleBlockKeepsValues(*workspace, module);
    return PairsOf(module);
  }
  // The same pairs at once and in blocks of 1, 7 and 60 records (or of the sizes given).
  std::vector<tagMAXMIN> FedInAnyBlocks(const tagCPAPANSWERS& answers, std::vector<UINT> blocks = {1, 7, 60}) {
    const std::vector<tagMAXMIN> once = Fed(answers, 100000);
    for (UINT block : blocks) {
      const std::vector<tagMAXMIN> fed = Fed(answers, block);
      EXPECT_EQ(fed, once) << "blocks of " << block;
      for (size_t s = 0; s < fed.size() && s < once.size(); ++s)
        if (!(fed[s] == once[s])) {
          ADD_FAILURE() << "first difference at " << s << " of " << fed.size() << ": " << fed[s].dMax << "/"
                        << fed[s].dMin << " against " << once[s].dMax << "/" << once[s].dMin;
          break;
        }
    }
    return once;
  }
  static std::vector<tagMAXMIN> PairsOf(CDedModuleCPAP& module) {
    std::vector<tagMAXMIN> pairs;
    for (int s = 0; s < module.GetDataLength(); ++s) pairs.push_back(module.Pairs().Get(static_cast<UINT>(s)));
    return pairs;
  }
  // A channel's raw samples of the recording's first `records` records.
  std::vector<float> ChannelSamples(int channel, UINT records) {
    int montage = 0, withTime = 0;
    manager.UpdateSections(records);
    EXPECT_EQ(manager.ReadBlock(&montage, &channel, &withTime, 1, 0, records), 1);
    float* samples = nullptr;
    UINT count = 0;
    manager.GetChannelSamples(0, channel, 0, records, &samples, &count);
    return std::vector<float>(samples, samples + count);
  }
  // What the window lay-out gives with windows of L s: each second of a section shows the largest and the
  // smallest sample of its window, the seconds after the last complete window that window's, a section
  // without a complete window (0, 0); the pauses the gap marker.
  static std::vector<tagMAXMIN> ReferenceExtremes(const std::vector<float>& samples,
                                                  const std::vector<SectionSpec>& sections, LONG seconds) {
    std::vector<tagMAXMIN> pairs;
    LONG record = 0;
    for (const SectionSpec& section : sections) {
      const LONG windows = section.seconds / seconds;
      for (LONG s = 0; s < section.seconds; ++s) {
        if (windows == 0) {
          pairs.push_back({0, 0});
          continue;
        }
        const LONG k = std::min(s / seconds, windows - 1);
        const auto from = samples.begin() + (record + k * seconds) * modulekit::kSamplesRecord;
        const auto [low, high] = std::minmax_element(from, from + seconds * modulekit::kSamplesRecord);
        pairs.push_back({*high, *low});
      }
      pairs.insert(pairs.end(), static_cast<size_t>(section.pause), kCpapGap);
      record += section.seconds;
    }
    return pairs;
  }
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units())
      count += unit == "DedModuleCPAP" || unit == "SigFileManager" ? 1 : 0;
    return count;
  }

  testsupport::TempFolder folder{"liveplot-cpap"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(CpapModuleTest, TheSettingsRecordIsStoredWithItsMarkerAndLoadsWithItsPlacement) {
  CDedModuleCPAP module;
  module.SetDefaults();
  std::vector<BYTE> expected = CpapClassRecord();
  const std::vector<BYTE> settings = {
      0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // marker, version, type code
      0x03, 'P',  'a',  'p',                                                   // name
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,                    // source -1, channel -1, ""
      0x01, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00,                          // epoch flag, window 30
      0xFF, 0xFF, 0xFF, 0xFF, 0x00,                                            // group -1, ""
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                          // display -1, graph -1
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                          // Y min 0
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40,                          // Y max 10
      0x14, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,  // increment, decimals, colour
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,                          // placement -1, -1
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF};
  expected.insert(expected.end(), settings.begin(), settings.end());
  EXPECT_EQ(StoreModuleRecord(module), expected);

  // Every field of a configured module comes back, the placement with it.
  tagCPAPANSWERS answers = EventAnswers("PAP Titration");
  answers.nEvent = 5;
  answers.nDisplayType = CDedModuleCPAP::kDigital;
  answers.nDecimals = 1;
  Configure(module, answers);
  module.SetPlacement(0.25, 0.5);
  const std::vector<BYTE> stored = StoreModuleRecord(module);
  std::unique_ptr<CModule> loaded = LoadModuleRecord(stored);
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CDedModuleCPAP)));
  auto& pap = static_cast<CDedModuleCPAP&>(*loaded);
  EXPECT_EQ(pap.GetSource(), CDedModuleCPAP::kSourceEvents);
  EXPECT_EQ(pap.GetEventGroupIndex(), 5);
  EXPECT_EQ(std::string(pap.GetEventGroupName()), "PAP Titration");
  EXPECT_EQ(pap.GetDisplayStyle(), CDedModuleCPAP::kDigital);
  EXPECT_EQ(pap.GetGraphType(), CDedModuleCPAP::kReadoutWindow);
  EXPECT_EQ(pap.GetDecimals(), 1);
  EXPECT_EQ(pap.GetColor(), RGB(0, 0, 160));
  double top = 0, height = 0;
  pap.GetPlacement(&top, &height);
  EXPECT_EQ(top, 0.25);
  EXPECT_EQ(height, 0.5);
  EXPECT_EQ(pap.GetCalcState(), 0);
  EXPECT_EQ(StoreModuleRecord(pap), stored);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, ARecordTheModuleCannotWorkWithEndsTheLoad) {
  CDedModuleCPAP module;
  Configure(module, ChannelAnswers(1, "Maske", 30));
  const std::vector<BYTE> channel = StoreModuleRecord(module);
  Configure(module, CpapAnswers(CDedModuleCPAP::kSourceMarkers));
  const std::vector<BYTE> markers = StoreModuleRecord(module);
  // After the class record: marker, version, type code, name "PAP", source, channel index, its name.
  const size_t prefix = CpapClassRecord().size() + 4 + 4 + 4 + 4 + 4 + 4;
  const size_t epochFlag = prefix + 1 + std::strlen("Maske");
  const size_t window = epochFlag + 4;
  const size_t markerWindow = prefix + 1 + 4;
  struct Case {
    const char* name;
    std::vector<BYTE> record;
    int cause;
  } cases[] = {
      {"window 0", PatchedLong(channel, window, 0), CArchiveException::genericException},
      {"window -30", PatchedLong(channel, window, -30), CArchiveException::genericException},
      {"window 100000", PatchedLong(channel, window, 100000), CArchiveException::genericException},
      {"window 45", PatchedLong(channel, window, 45), 0},
      {"window a day", PatchedLong(channel, window, 86400), 0},
      {"window 0 over epochs", PatchedLong(PatchedLong(channel, window, 0), epochFlag, 1), 0},
      {"a marker record with window 0", PatchedLong(markers, markerWindow, 0), 0},
      {"a first value of 7", PatchedLong(channel, CpapClassRecord().size(), 7), CArchiveException::badSchema},
      {"a first value of 3", PatchedLong(channel, CpapClassRecord().size(), 3), CArchiveException::badSchema},
      {"cut short", std::vector<BYTE>(channel.begin(), channel.end() - 1), CArchiveException::endOfFile},
  };
  for (const Case& c : cases) EXPECT_EQ(modulekit::LoadFailure(c.record), c.cause) << c.name;
  // The window length the record gave.
  std::unique_ptr<CModule> loaded = LoadModuleRecord(PatchedLong(channel, window, 45));
  EXPECT_EQ(static_cast<CDedModuleCPAP&>(*loaded).GetWindowLength(), 45);
}

TEST_F(CpapModuleTest, AnOlderRecordLoadsWithoutGroupNameOrPlacement) {
  // The older layout as a workspace of that time holds it: type code 1 first, no marker.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<LONG>(1) << CString("Druck") << static_cast<LONG>(0) << static_cast<LONG>(2) << CString("Maske");
    ar << static_cast<LONG>(0) << static_cast<LONG>(20) << static_cast<LONG>(-1) << static_cast<LONG>(0)
       << static_cast<LONG>(2);
    ar << 1.5 << 15.0 << static_cast<LONG>(25) << static_cast<LONG>(2) << static_cast<DWORD>(RGB(9, 8, 7));
    ar.Close();
  }
  std::vector<BYTE> record = CpapClassRecord();
  std::vector<BYTE> fields(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(fields.data(), static_cast<UINT>(fields.size()));
  record.insert(record.end(), fields.begin(), fields.end());
  std::unique_ptr<CModule> loaded = LoadModuleRecord(record);
  ASSERT_NE(loaded, nullptr);
  auto& pap = static_cast<CDedModuleCPAP&>(*loaded);
  EXPECT_EQ(pap.GetVersion(), 0);
  int type = -1, montage = -1, channel = -1;
  pap.GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(montage, 0);
  EXPECT_EQ(channel, 2);
  EXPECT_EQ(std::string(pap.GetChannelName()), "Maske");
  EXPECT_EQ(pap.GetWindowLength(), 20);
  EXPECT_EQ(pap.GetEventGroupName(), CString());
  double top = -1, height = -1, low = 0, high = 0;
  int increment = 0;
  pap.GetPlacement(&top, &height);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(height, 0);
  pap.GetYRange(&low, &high, &increment);
  EXPECT_EQ(std::vector<double>({low, high, static_cast<double>(increment)}), std::vector<double>({1.5, 15, 25}));
  EXPECT_EQ(pap.GetColor(), RGB(9, 8, 7));
  // Stored again, it is a record of the current layout.
  const std::vector<BYTE> stored = StoreModuleRecord(pap);
  EXPECT_EQ(stored[CpapClassRecord().size()], 5);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, ACopyTakesTheSettingsButNotTheChannelNameOrThePlacement) {
  modulekit::KitRecording recording(folder / "copy.sig", {{40, 0}}, CpapPressure, -1, {}, {}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleCPAP module;
  Configure(module, ChannelAnswers(2, "Schlauch", 10));
  module.SetPlacement(0.5, 0.25);
  Follow(module)->PassToEnd(40);
  CDedModuleCPAP copy;
  copy.CopySettings(module);
  EXPECT_EQ(copy.GetChannelName(), CString());
  EXPECT_EQ(copy.IsCompatible(), 1);
  EXPECT_EQ(copy.GetCalcState(), 0);
  double top = 0, height = 0;
  copy.GetPlacement(&top, &height);
  EXPECT_EQ(top, -1);
  EXPECT_EQ(height, -1);
  copy.AttachToRecording();
  EXPECT_EQ(std::string(copy.GetChannelName()), "Schlauch");
  module.SetPlacement(-1, -1);
  EXPECT_EQ(StoreModuleRecord(copy), StoreModuleRecord(module));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, TheTextsFollowTheSourceAndTheDisplay) {
  CDedModuleCPAP module;
  module.SetDefaults();
  CString text;
  module.GetValueText(text, 0, 0);
  EXPECT_EQ(std::string(text), "0");
  EXPECT_EQ(module.GetAlarmStatus(), 0);
  struct Case {
    const char* name;
    tagCPAPANSWERS answers;
    const char* description;
  } cases[] = {
      {"channel over windows", ChannelAnswers(1, "Maske", 20),
       "Name: PAP\r\nTyp: Pap\r\n\r\nBerechnung:PAP Kanal\r\nKanal: Maske\r\nBerechnung:: \xDC"
       "ber Zeitfenster\r\n"
       "Fensterl\xE4nge: 20 Sekunden\r\n\r\nDiagrammtyp: Liniendiagramm\r\nY-Skala: Min: 0               Max: 20\r\n"
       "Zuwachs (%) 10%"},
      {"channel over epochs", ChannelAnswers(1, "Maske", 30, 1),
       "Name: PAP\r\nTyp: Pap\r\n\r\nBerechnung:PAP Kanal\r\nKanal: Maske\r\nBerechnung:: \xDC"
       "ber "
       "Klassifizierungsepoche\r\nFensterl\xE4nge: 30 Sekunden\r\n\r\nDiagrammtyp: Liniendiagramm\r\n"
       "Y-Skala: Min: 0               Max: 20\r\nZuwachs (%) 10%"},
      {"events", EventAnswers("PAP Titration"),
       "Name: PAP\r\nTyp: Pap\r\n\r\nBerechnung:PAP Ereignisgruppe\r\nName der PAP Ereignisgruppe: PAP Titration\r\n"
       "\r\nDiagrammtyp: Liniendiagramm\r\nY-Skala: Min: 0               Max: 20\r\nZuwachs (%) 10%"},
      {"markers as a read-out",
       [] {
         tagCPAPANSWERS a = CpapAnswers(CDedModuleCPAP::kSourceMarkers);
         a.nDisplayType = CDedModuleCPAP::kDigital;
         return a;
       }(),
       "Name: PAP\r\nTyp: Pap\r\n\r\nBerechnung:PAP aus den Eigenschaften des Epochenmarkers\r\n\r\n"
       "Diagrammtyp: Digitale Anzeige\r\nAnzahl Dezimalstellen: 3"},
  };
  for (const Case& c : cases) {
    Configure(module, c.answers);
    module.GetDescription(text);
    EXPECT_EQ(std::string(text), c.description) << c.name;
  }

  // Pairs over a recording with a pause: a gap second, and a pair cut to six decimals.
  modulekit::KitRecording recording(folder / "texts.sig", {{10, 5}, {10, 0}}, CpapPressure, -1, {}, {}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  Configure(module, ChannelAnswers(1, "Maske", 10));
  Follow(module)->PassToEnd(25);
  ASSERT_EQ(module.GetDataLength(), 25);
  module.GetValueText(text, 12, 0);
  EXPECT_EQ(std::string(text), "UNTERBRECHUNG");
  module.Pairs().Set(3, {7.5, 5});
  module.GetValueText(text, 3, 1);
  EXPECT_EQ(std::string(text), "7.500000/5.000000");
  module.Pairs().Set(4, {12.3456789, -0.0000019});
  module.GetValueText(text, 4, 0);
  EXPECT_EQ(std::string(text), "12.345678/-0.000001");
  EXPECT_EQ(Reports(), 0);
  module.GetValueText(text, 25, 0);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(CpapModuleTest, TheChannelGivesTheExtremesOfEachWindowInBlocksOfAnySize) {
  // 95 s, a pause of 60 s, 70 s.
  const std::vector<SectionSpec> sections = {{95, 60}, {70, 0}};
  modulekit::KitRecording recording(folder / "channel.sig", sections, CpapPressure, -1, {}, {}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  const std::vector<float> schlauch = ChannelSamples(2, 165);
  ASSERT_EQ(schlauch.size(), 165u * modulekit::kSamplesRecord);
  EXPECT_EQ(FedInAnyBlocks(ChannelAnswers(2, "Schlauch", 20)), ReferenceExtremes(schlauch, sections, 20));
  EXPECT_EQ(FedInAnyBlocks(ChannelAnswers(2, "Schlauch", 45)), ReferenceExtremes(schlauch, sections, 45));

  // Over the staging epoch of 30 s, whatever window length was stored: 90 s, a pause of 60 s, 60 s, scored
  // epoch by epoch. A staged recording has a section once its first epoch is complete, and the refresh hands
  // it blocks of two epochs and more.
  const std::vector<SectionSpec> staged = {{90, 60}, {60, 0}};
  const LONG r = modulekit::kSamplesRecord;
  std::vector<nativerecording::ItemSpec> epochs;
  for (LONG e = 0; e < 5; ++e)
    epochs.push_back(MarkerAt(2, e < 3 ? 30.0 * e : 60.0 + 30 * e, "", 30 * e * r, 30 * (e + 1) * r - 1));
  modulekit::KitRecording scored(folder / "scored.sig", staged, CpapPressure, -1, {nativerecording::StageGroup()},
                                 epochs, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(scored.IsWritten());
  ASSERT_TRUE(scored.Open(manager));
  EXPECT_EQ(FedInAnyBlocks(ChannelAnswers(2, "Schlauch", 10, 1), {60, 70}),
            ReferenceExtremes(ChannelSamples(2, 150), staged, 30));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, SecondsNotYetCoveredShowTheLastPair) {
  modulekit::KitRecording recording(folder / "growing.sig", {{100, 0}}, CpapPressure, 45, {}, {}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleCPAP module;
  Configure(module, ChannelAnswers(1, "Maske", 20));
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(7);
  // The open section ends with its last sample read, in the 45th second.
  ASSERT_EQ(module.GetDataLength(), 44);
  // Windows 0 and 1 are complete; seconds 40 to 43 show window 1's pair.
  for (UINT s = 40; s < 44; ++s) EXPECT_EQ(module.Pairs().Get(s), module.Pairs().Get(39)) << s;
  EXPECT_NE(module.Pairs().Get(39), module.Pairs().Get(19));
  ASSERT_TRUE(recording.Grow(manager, 55));
  ASSERT_TRUE(workspace->Prepare());
  workspace->PassToEnd(7);
  ASSERT_EQ(module.GetDataLength(), 100);
  EXPECT_EQ(PairsOf(module), ReferenceExtremes(ChannelSamples(1, 100), {{100, 0}}, 20));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, EventsGiveThePressuresOfTheirNamesFromTheirSecond) {
  // 60 s, a pause of 60 s, 60 s (records 60 to 119 at seconds 120 to 179). The titration group's events in
  // time order; another group of the kind and another kind's group with events of their own.
  const LONG r = modulekit::kSamplesRecord;
  const std::vector<nativerecording::ItemSpec> events = {
      EventAt(2, 10.4, "CPAP:8", 10 * r + 102),   EventAt(3, 15, "CPAP:20", 15 * r),
      EventAt(4, 16, "CPAP:30", 16 * r),          EventAt(2, 20.6, "Bilevel:14,6", 20 * r + 154),
      EventAt(2, 30, "Titration", 30 * r),        EventAt(2, 40, "CPAP:12.5", 40 * r),
      EventAt(2, 150, "Bilevel: 9.5 ,x", 90 * r),
  };
  modulekit::KitRecording recording(folder / "events.sig", {{60, 60}, {60, 0}}, CpapPressure, -1,
                                    {PapGroup("Titration"), PapGroup("Andere"), nativerecording::AnnotationGroup()},
                                    events, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  // The numbers are read with a point whatever the locale.
  const std::string locale = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const std::vector<tagMAXMIN> pairs = FedInAnyBlocks(EventAnswers("Titration"));
  std::setlocale(LC_NUMERIC, locale.c_str());
  std::vector<tagMAXMIN> expected(180, {0, 0});
  Span(expected, 10, 21, {8, 8});
  Span(expected, 21, 40, {14, 6});
  Span(expected, 40, 60, {12.5, 12.5});
  Span(expected, 60, 120, kCpapGap);
  // After the pause the pair starts again at (0, 0).
  Span(expected, 150, 180, {9.5, 0});
  EXPECT_EQ(pairs, expected);

  // A group without usable events: (0, 0) for every recorded second.
  modulekit::KitRecording unusable(folder / "unusable.sig", {{60, 60}, {60, 0}}, CpapPressure, -1,
                                   {PapGroup("Titration")}, {EventAt(2, 10, "Titration", 10 * r)}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(unusable.IsWritten());
  ASSERT_TRUE(unusable.Open(manager));
  expected.assign(180, {0, 0});
  Span(expected, 60, 120, kCpapGap);
  EXPECT_EQ(FedInAnyBlocks(EventAnswers("Titration")), expected);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, EventsAreLaidAnewOnceTheDataHaveCaughtUp) {
  const LONG r = modulekit::kSamplesRecord;
  modulekit::KitRecording recording(folder / "anew.sig", {{60, 0}}, CpapPressure, 30, {PapGroup("Titration")},
                                    {EventAt(2, 5, "CPAP:8", 5 * r)}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  for (int source : {CDedModuleCPAP::kSourceEvents, CDedModuleCPAP::kSourceChannel}) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(recording.Open(manager));
    CDedModuleCPAP module;
    Configure(module,
              source == CDedModuleCPAP::kSourceEvents ? EventAnswers("Titration") : ChannelAnswers(1, "Maske", 10));
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(10);
    const tagMAXMIN laid = module.Pairs().Get(7);
    module.Pairs().Set(7, {-5, -5});
    // The next pass of a growing recording: the event trend is laid from second 0, the channel's goes on.
    ASSERT_TRUE(recording.Grow(manager, 10));
    ASSERT_TRUE(workspace->Prepare());
    workspace->PassToEnd(10);
    const tagMAXMIN kept{-5, -5};
    EXPECT_EQ(module.Pairs().Get(7), source == CDedModuleCPAP::kSourceEvents ? laid : kept);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, MarkersGiveThePressuresOfTheEpochsInTheirOrder) {
  // 100 s, a pause of 60 s, 100 s (records 100 to 199 at seconds 160 to 259), scored in markers of 50 s;
  // the epochs are the staging's 30 s.
  const LONG r = modulekit::kSamplesRecord;
  const std::vector<nativerecording::ItemSpec> markers = {
      MarkerAt(2, 0, "7", 0, 50 * r - 1), MarkerAt(2, 50, "7.5,5", 50 * r, 100 * r - 1),
      MarkerAt(2, 160, "8", 100 * r, 150 * r - 1), MarkerAt(2, 210, "9", 150 * r, 200 * r - 1)};
  const std::vector<SectionSpec> sections = {{100, 60}, {100, 0}};
  modulekit::KitRecording recording(folder / "markers.sig", sections, CpapPressure, -1, {nativerecording::StageGroup()},
                                    markers, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  // The n-th marker gives the n-th epoch, whatever its own time; epochs beyond the markers (-1, -1).
  std::vector<tagMAXMIN> expected(260, {-1, -1});
  Span(expected, 0, 30, {7, 7});
  Span(expected, 30, 60, {7.5, 5});
  Span(expected, 60, 90, {8, 8});
  // The fourth epoch is cut by the pause; its rest continues after it with (0, 0).
  Span(expected, 90, 100, {9, 9});
  Span(expected, 100, 160, kCpapGap);
  Span(expected, 160, 180, {0, 0});
  EXPECT_EQ(FedInAnyBlocks(CpapAnswers(CDedModuleCPAP::kSourceMarkers)), expected);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, EachSourceBindsToWhatTheRecordingHas) {
  const LONG r = modulekit::kSamplesRecord;
  modulekit::KitRecording recording(folder / "binding.sig", {{40, 0}}, CpapPressure, -1,
                                    {PapGroup("Titration"), PapGroup("Nacht")}, {EventAt(3, 5, "CPAP:8", 5 * r)},
                                    modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  struct Case {
    const char* name;
    tagCPAPANSWERS answers;
    int compatible, channel;
    const char* label;
  } cases[] = {
      {"the second pressure channel stays", ChannelAnswers(2, "Schlauch", 20), 1, 2, "Schlauch"},
      {"a channel that is no pressure channel", ChannelAnswers(0, "C3", 20), 1, 1, "Maske"},
      {"a channel beyond the montage", ChannelAnswers(7, "X", 20), 1, 1, "Maske"},
      {"over epochs without staging", ChannelAnswers(2, "Schlauch", 30, 1), 0, 2, "Schlauch"},
      {"the group of exactly that name", EventAnswers("Nacht"), 1, -1, ""},
      {"a group name of other case", EventAnswers("nacht"), 0, -1, ""},
      {"no group of that name", EventAnswers("Tag"), 0, -1, ""},
      {"markers without staging", CpapAnswers(CDedModuleCPAP::kSourceMarkers), 0, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleCPAP module;
    Configure(module, c.answers);
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    EXPECT_EQ(module.IsCompatible(), c.compatible);
    int type = 0, montage = 5, channel = 5;
    module.GetTypeAndSource(&type, &montage, &channel);
    EXPECT_EQ(montage, c.answers.nSource == CDedModuleCPAP::kSourceChannel ? 0 : -1);
    if (montage == 0) {
      EXPECT_EQ(channel, c.channel);
    }
    EXPECT_EQ(std::string(module.GetChannelName()), c.label);
    if (c.answers.nSource == CDedModuleCPAP::kSourceChannel) {
      EXPECT_EQ(module.GetEventGroupIndex(), -1);
    }
  }
  // The group index is the group's among the recording's groups.
  CDedModuleCPAP module;
  Configure(module, EventAnswers("Nacht"));
  module.SetSigFileManager(&manager);
  module.AttachToRecording();
  ASSERT_GE(module.GetEventGroupIndex(), 0);
  EXPECT_EQ(
      std::string(manager.GetSigFile()->GetGroupAt(static_cast<UINT>(module.GetEventGroupIndex()))->GetGroupName()),
      "Nacht");
  // Staged, markers and the channel over epochs fit.
  modulekit::KitRecording staged(folder / "staged.sig", {{40, 0}}, CpapPressure, -1, {nativerecording::StageGroup()},
                                 {MarkerAt(2, 0, "7", 0, 30 * r - 1)}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(staged.IsWritten());
  ASSERT_TRUE(staged.Open(manager));
  for (const tagCPAPANSWERS& answers :
       {CpapAnswers(CDedModuleCPAP::kSourceMarkers), ChannelAnswers(2, "Schlauch", 30, 1)}) {
    CDedModuleCPAP fits;
    Configure(fits, answers);
    fits.SetSigFileManager(&manager);
    fits.AttachToRecording();
    EXPECT_EQ(fits.IsCompatible(), 1) << answers.nSource;
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, TheDialogRestartsOnlyWhatChangesThePairs) {
  modulekit::KitRecording recording(folder / "dialog.sig", {{40, 0}}, CpapPressure, -1,
                                    {PapGroup("Titration"), PapGroup("Andere")}, {}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  CDedModuleCPAP module;
  Configure(module, ChannelAnswers(1, "Maske", 20));
  Follow(module)->PassToEnd(40);

  modulekit::DialogScript<CModDlgCPAP> dialog;
  dialog.result = IDCANCEL;
  const std::vector<BYTE> before = StoreModuleRecord(module);
  EXPECT_EQ(module.EditSettings(4, 0), 1);
  EXPECT_EQ(StoreModuleRecord(module), before);
  ASSERT_EQ(dialog.received.size(), 1u);
  const tagCPAPARGS& args = dialog.received[0];
  EXPECT_EQ(args.pParent, nullptr);
  EXPECT_EQ(args.nGraphIndex, 4);
  EXPECT_EQ(args.pManager, &manager);
  EXPECT_EQ(std::string(args.strName), "PAP");
  EXPECT_EQ(args.nSource, 0);
  EXPECT_EQ(args.nChannelIndex, 1);
  EXPECT_EQ(args.bOverStageEpoch, 0);
  EXPECT_EQ(args.nWindowLength, 20);
  EXPECT_EQ(args.nDisplayType, 0);
  EXPECT_EQ(args.dYMax, 20);
  EXPECT_EQ(args.nYIncrement, 10);
  EXPECT_EQ(args.crColor, RGB(0, 0, 160));
  EXPECT_EQ(module.GetCalcState(), 1);

  const tagCPAPANSWERS channel = ChannelAnswers(1, "Maske", 20), events = EventAnswers("Titration");
  struct Case {
    const char* name;
    const tagCPAPANSWERS& from;
    void (*change)(tagCPAPANSWERS&);
    bool restarted;
  } cases[] = {
      {"the name", channel, [](tagCPAPANSWERS& a) { a.strGraphName = "Druck"; }, false},
      {"the colour", channel, [](tagCPAPANSWERS& a) { a.crColor = RGB(1, 2, 3); }, false},
      {"the display", channel, [](tagCPAPANSWERS& a) { a.nDisplayType = CDedModuleCPAP::kDigital; }, false},
      {"the source", channel, [](tagCPAPANSWERS& a) { a = EventAnswers("Titration"); }, true},
      {"the channel", channel, [](tagCPAPANSWERS& a) { a.nChannel = 2; }, true},
      {"the epoch flag", channel, [](tagCPAPANSWERS& a) { a.bOverStageEpoch = 1; }, true},
      {"the window length", channel, [](tagCPAPANSWERS& a) { a.nWindowLength = 60; }, true},
      // A stored recording worked through brings no further block to rebuild the pairs from.
      {"the event group", events, [](tagCPAPANSWERS& a) { a.nEvent = 1, a.strEventName = "Andere"; }, true},
      {"the graph name of an event source", events, [](tagCPAPANSWERS& a) { a.strGraphName = "Druck"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleCPAP edited;
    Configure(edited, c.from);
    Follow(edited)->PassToEnd(40);
    dialog.result = IDOK;
    dialog.answers = c.from;
    c.change(dialog.answers);
    EXPECT_EQ(edited.EditSettings(0, 0), 0);
    EXPECT_EQ(edited.IsCompatible(), 1);
    EXPECT_EQ(edited.IsInitialized(), 0);
    EXPECT_EQ(edited.GetCalcState(), c.restarted ? 0 : 1);
    EXPECT_EQ(edited.Pairs().GetCapacity() == 0, c.restarted);
  }

  // To the read-out: the decimals from the dialog, the line graph's range back to 0 to 10 in steps of 20.
  CDedModuleCPAP readout;
  Configure(readout, ChannelAnswers(1, "Maske", 20));
  dialog.answers = ChannelAnswers(1, "Maske", 20);
  dialog.answers.nDisplayType = CDedModuleCPAP::kDigital;
  dialog.answers.nDecimals = 4;
  ASSERT_EQ(readout.EditSettings(0, 0), 0);
  EXPECT_EQ(readout.GetDisplayStyle(), CDedModuleCPAP::kDigital);
  EXPECT_EQ(readout.GetGraphType(), CDedModuleCPAP::kReadoutWindow);
  EXPECT_EQ(readout.GetDecimals(), 4);
  double low = -1, high = -1;
  int increment = -1;
  readout.GetYRange(&low, &high, &increment);
  EXPECT_EQ(std::vector<double>({low, high, static_cast<double>(increment)}), std::vector<double>({0, 0, 0}));
  // The range the next dialog is handed.
  dialog.result = IDCANCEL;
  ASSERT_EQ(readout.EditSettings(0, 0), 1);
  const tagCPAPARGS& shown = dialog.received.back();
  EXPECT_EQ(std::vector<double>({shown.dYMin, shown.dYMax, static_cast<double>(shown.nYIncrement)}),
            std::vector<double>({0, 10, 20}));
  EXPECT_EQ(shown.nDecimals, 4);
  EXPECT_EQ(shown.nDisplayType, CDedModuleCPAP::kDigital);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CpapModuleTest, EachGraphTypeHasItsWindowAndItsOperations) {
  modulekit::KitRecording recording(folder / "window.sig", {{40, 0}}, CpapPressure, -1, {}, {}, modulekit::KitChannels(kCpapChannels));
  ASSERT_TRUE(recording.IsWritten());
  ASSERT_TRUE(recording.Open(manager));
  platform::ui::SetScreen(1920, 1080, 96);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 300), nullptr, 0));

  // No graph type yet: no window.
  CDedModuleCPAP unset;
  unset.SetDefaults();
  EXPECT_EQ(unset.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 0), 0);
  EXPECT_EQ(unset.GetMaxMinWindow(), nullptr);
  EXPECT_EQ(unset.GetReadout(), nullptr);
  EXPECT_EQ(Reports(), 0);

  for (int display : {CDedModuleCPAP::kLineGraph, CDedModuleCPAP::kDigital}) {
    SCOPED_TRACE(display);
    wbtest::AssertCounter reports;
    CDedModuleCPAP module;
    tagCPAPANSWERS answers = ChannelAnswers(1, "Maske", 10);
    answers.nDisplayType = display;
    Configure(module, answers);
    modulekit::ExpectWindowlessAnswers(module);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(40);
    module.SetLargeFont(1);
    EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 0), 0);
    module.SetXRange(0, 39);
    module.DisplayCursor(17, 0);
    module.MoveGraph(10, 20, 610, 220);
    module.SetCurrentTool(2);
    CRect rect;
    const tagMAXMIN pair = module.Pairs().Get(17);
    if (display == CDedModuleCPAP::kLineGraph) {
      CLPMaxMinWnd* w = module.GetMaxMinWindow();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(module.GetReadout(), nullptr);
      EXPECT_EQ(std::string(w->GetAxisLabel()), "cmH2O");
      EXPECT_EQ(std::string(w->GetTitle()), "PAP");
      EXPECT_EQ(w->GetDlgCtrlID(), 10);
      EXPECT_EQ(w->GetStyle(), 31u);
      EXPECT_FALSE(w->IsAutoModeOn());
      // No alarm state is shown, whatever the view asks.
      EXPECT_EQ(w->GetAlarmStatus(), 0);
      EXPECT_EQ(w->GetPlotColor(), RGB(0, 0, 160));
      EXPECT_EQ(w->IsLargeFont(), 1);
      double yLow = 0, yHigh = 0, low = 0, high = 0, step = 0;
      w->GetYRange(yLow, yHigh);
      EXPECT_EQ(yHigh, 20);
      module.SetYRange(2, 12, 5);
      w->GetYRange(yLow, yHigh);
      EXPECT_EQ(std::vector<double>({yLow, yHigh}), std::vector<double>({2, 12}));
      EXPECT_TRUE(w->EvalEv2(17, low, high));
      EXPECT_EQ(std::vector<double>({low, high}), std::vector<double>({pair.dMin, pair.dMax}));
      EXPECT_EQ(module.GetCursor(), 17);
      EXPECT_EQ(module.IsCursorVisible(), 1);
      EXPECT_EQ(w->GetCurrentTool(), 2);
      module.MarkSection(2, 5, 0);
      EXPECT_EQ(module.IsSectionMarked(), 1);
      module.HideSection();
      EXPECT_EQ(module.IsSectionMarked(), 0);
      module.SetTimeScale(0.5f);
      module.GetXRange(&low, &high);
      EXPECT_EQ(high, 1799);
      module.GetXDataRange(&low, &high, &step);
      EXPECT_EQ(high, 39);
      module.SetNumXTicks(1);
      EXPECT_EQ(w->GetNumXTicks(), 3u);
      module.SetYAxisPlacement(77);
      EXPECT_EQ(w->GetYAxisPlacement(), 77u);
      EXPECT_GT(module.GetValueTextWidth(), 0);
      EXPECT_EQ(module.GetXAxisPlacement(), static_cast<int>(w->GetXAxisPlacement()));
      w->GetWindowRect(&rect);
      EXPECT_TRUE(reports.Units().empty());
      // A later layout hands the window its range and the array again.
      module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0);
      EXPECT_EQ(module.GetMaxMinWindow(), w);
    } else {
      CDigitalBaseWnd* w = module.GetReadout();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(module.GetMaxMinWindow(), nullptr);
      EXPECT_EQ(w->GetDlgCtrlID(), 1);
      EXPECT_EQ(w->GetAlarmStatus(), 0);
      EXPECT_EQ(w->GetCursor(), 17);
      EXPECT_EQ(w->GetCurrentTool(), 2);
      EXPECT_EQ(w->GetBaseHeight(), 160);
      double first = -1, last = -1, step = -1;
      module.GetXDataRange(&first, &last, &step);
      EXPECT_EQ(std::vector<double>({first, last, step}), std::vector<double>({0, 39, 1}));
      // The pair of the cursor's second, minimum first, with the dialog's decimals.
      w->UpdateWindow();
      uitest::PumpMessages();
      EXPECT_EQ(std::string(w->GetShownText()), std::string(CDigitalBaseWnd::FormatNumber(pair.dMin, 3)) + " \\ " +
                                                    std::string(CDigitalBaseWnd::FormatNumber(pair.dMax, 3)));
      // What a read-out does not have answers 0; its axis and printing are failed preconditions.
      EXPECT_EQ(module.IsCursorVisible(), 0);
      EXPECT_EQ(module.GetCursor(), 0);
      EXPECT_EQ(module.GetValueTextWidth(), 0);
      EXPECT_EQ(module.GetXAxisPlacement(), 0);
      EXPECT_EQ(module.GetPrBaseFont(nullptr), nullptr);
      EXPECT_EQ(reports.Units(), (std::vector<std::string>{"DedModuleCPAP", "DedModuleCPAP"}));
      w->GetWindowRect(&rect);
      module.CreateGraphWindow(CRect(0, 0, 800, 200), 0, &host, 1, 0);
      EXPECT_EQ(module.GetReadout(), w);
    }
    EXPECT_EQ(rect.Width(), 600);
    EXPECT_EQ(rect.Height(), 200);
    EXPECT_EQ(module.GetAlarmStatus(), 0);
    module.DestroyGraphWindow();
    EXPECT_EQ(module.GetMaxMinWindow() || module.GetReadout(), false);
    modulekit::ExpectWindowlessAnswers(module);
  }

  // Switched to the read-out in the dialog, the next layout makes a read-out in pair mode in place of the
  // minimum/maximum window, and the trend goes on.
  wbtest::AssertCounter reports;
  CDedModuleCPAP switched;
  Configure(switched, ChannelAnswers(1, "Maske", 10));
  Follow(switched)->PassToEnd(40);
  switched.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 0);
  ASSERT_NE(switched.GetMaxMinWindow(), nullptr);
  const HWND plot = switched.GetMaxMinWindow()->m_hWnd;
  {
    modulekit::DialogScript<CModDlgCPAP> dialog;
    dialog.answers = ChannelAnswers(1, "Maske", 10);
    dialog.answers.nDisplayType = CDedModuleCPAP::kDigital;
    ASSERT_EQ(switched.EditSettings(0, 0), 0);
  }
  EXPECT_EQ(switched.GetCalcState(), 1);
  switched.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0);
  EXPECT_EQ(switched.GetMaxMinWindow(), nullptr);
  EXPECT_FALSE(::IsWindow(plot));
  CDigitalBaseWnd* readout = switched.GetReadout();
  ASSERT_NE(readout, nullptr);
  switched.DisplayCursor(5, 0);
  readout->UpdateWindow();
  uitest::PumpMessages();
  const tagMAXMIN pair = switched.Pairs().Get(5);
  EXPECT_EQ(std::string(readout->GetShownText()), std::string(CDigitalBaseWnd::FormatNumber(pair.dMin, 3)) + " \\ " +
                                                      std::string(CDigitalBaseWnd::FormatNumber(pair.dMax, 3)));
  EXPECT_TRUE(reports.Units().empty());
  switched.DestroyGraphWindow();
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
}
