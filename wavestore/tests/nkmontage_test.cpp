// The montages and calibration of Nihon Kohden recordings, and the EEG-1100 montage patterns of the
// registry.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "montagetest.h"
#include "nkfixture.h"
#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/formats/nihonkohden/nkconv.h"
#include "wavestore/formats/nihonkohden/nknames.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

using namespace wstest;

namespace {

// WritePattern creates this key, and the last test expects the same path spelled out in the log
// when the key is absent.
constexpr char kPatternKey[] = "Software\\NFX\\EEG-1100\\SET1";

// The outcome of one conversion, owning both objects. Recording() only borrows from the montage,
// so its pointer must not outlive this value; a call on a temporary Convert(...) is good until the
// end of that statement.
struct Converted {
  // Starts at -1 so that a conversion that never ran differs from the 0 and 1 the tests compare
  // with.
  int result = -1;
  std::unique_ptr<CPhysicalMontage> montage;
  std::unique_ptr<CCalibration> calibration;

  const CRecordingMontage* Recording() const { return montage->GetRecordingMontageAt(0); }
  std::vector<std::string> Electrodes() const {
    // The names keep the montage's own index order, so the tests find "ref" at index 0 and the
    // first recorded electrode at index 1.
    std::vector<std::string> names;
    for (UINT i = 0; i < montage->GetNumElectrodes(); ++i) names.emplace_back(montage->GetElectrodeName(i));
    return names;
  }
  // volt low, world low, volt high, world high of a channel.
  std::array<float, 4> Points(UINT channel) const {
    // GetCalibPoints also reports the two converter values, which are dropped here. The array
    // pairs volt with world, unlike a trace definition, which lists both volts first and then both
    // worlds.
    LONG ad1 = 0, ad2 = 0;
    float v1 = 0, w1 = 0, v2 = 0, w2 = 0;
    calibration->GetCalibPoints(channel, ad1, v1, w1, ad2, v2, w2);
    return {v1, w1, v2, w2};
  }
};

// Fixture that writes a recording, converts it and hands back the montage and calibration.
// Settings go through "nkfile.ini" in the templates folder, which lies outside the fixture's
// temporary folders and is therefore cleaned up by the destructor.
class NkMontages : public ReportCounting {
 protected:
  NkMontages() : templates_(TestUserRoot::Get().Templates()) {}
  ~NkMontages() override {
    // Left behind, these files would carry one test's settings or log messages into the next.
    // Removing a file that does not exist is no error, so tests that wrote neither need nothing
    // special.
    for (const char* file : {"nkfile.ini", "NKOpen.LOG"}) std::filesystem::remove(templates_ + file);
  }

  // Converts the montages of a recording with these electrode codes.
  Converted Convert(const std::vector<int>& codes, const char* signature = "EEG-2100", int settings = 0) {
    // The layout's defaults give one block of 10 tenths at 200 Hz: 200 samples, rounded down to
    // 192, which are 3 records of 64. The tests that depend on "nkfile.ini" pass 1 for `settings`,
    // the others leave it 0.
    NkRecordingLayout layout;
    layout.signature = signature;
    layout.codes = codes;
    const Bytes eeg = NkEeg(layout);
    testsupport::WriteBytes(folder_ / "R.EEG", std::string(eeg.begin(), eeg.end()));
    CNkFileConverter converter(settings);
    Converted out;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a Converted.
    EXPECT_EQ(converter.Create((folder_ / "R.EEG").c_str()), 1);
    CPhysicalMontage* montage = nullptr;
    CCalibration* calibration = nullptr;
    out.result = converter.ReadMontagesCalibration(&montage, &calibration, std::string(signature) == "EEG-2100");
    // Ownership is taken whatever the result, since a refused conversion hands out a montage too.
    // Both pointers start as null, so a pointer left unset simply gives an empty unique_ptr.
    out.montage.reset(montage);
    out.calibration.reset(calibration);
    return out;
  }
  // "nkfile.ini" naming the electrode name file with these lines, and more settings.
  void WriteSettings(const std::vector<std::string>& nameLines, const std::string& more = "") {
    std::string names;
    for (const std::string& line : nameLines) names += line + "\r\n";
    testsupport::WriteBytes(folder_ / "names.txt", names);
    testsupport::WriteBytes(templates_ + "nkfile.ini", "[Nihon Kohden Initialization]\r\nElectrode Names=" +
                                                           (folder_ / "names.txt") + "\r\n" + more);
  }

  // Writes the same "nkfile.ini" as WriteSettings but without its section, so no name file is
  // configured and the built-in names apply. A test can use only one of the two at a time.
  void WriteTraces(const std::string& traces) {
    testsupport::WriteBytes(templates_ + "nkfile.ini", "[Trace Properties]\r\n" + traces);
  }
  // The 78 lines of an EEG-2100 name file whose first names are given, followed by more lines.
  static std::vector<std::string> NameLines(const std::vector<std::string>& first, const std::vector<std::string>& more) {
    std::vector<std::string> lines = first;
    while (lines.size() < 78) lines.push_back("=N" + std::to_string(lines.size()));
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  }

  // The order of these members matters: config_ and temporary_ take their paths from the two
  // folders, so the folders must be built first, and they are destroyed last.
  testsupport::TempFolder folder_{"wsnkmtg"};
  testsupport::TempFolder runtime_{"wsnkmtgrun"};
  testsupport::ScopedVariable config_{"XDG_CONFIG_HOME", folder_ / "config"};
  testsupport::ScopedVariable temporary_{"XDG_RUNTIME_DIR", runtime_.path()};
  std::string templates_;
};

TEST_F(NkMontages, DefaultMontageAndCalibration) {
  const Converted c = Convert({0, 42});
  ASSERT_EQ(c.result, 1);
  EXPECT_STREQ(c.montage->GetMontageName(), "EEG-2100");
  EXPECT_EQ(c.Electrodes(), (std::vector<std::string>{"ref", "FP1", "D01"}));
  EXPECT_EQ(c.montage->GetMapType(), 1u);
  EXPECT_EQ(c.montage->GetElectrodePosition(1).theta, 90);
  const CRecordingMontage* r = c.Recording();
  EXPECT_STREQ(r->GetMontageName(), "Referential");
  EXPECT_EQ(r->GetBaseFrequency(), 200u);
  ASSERT_EQ(r->GetNumChannels(), 2u);
  EXPECT_STREQ(r->GetElectrodeName2(0), "ref");
  EXPECT_EQ(r->GetType(0), 1u);
  EXPECT_EQ(r->GetUnit(0), 1u);
  // The DC input has no reference and reads millivolts after the calibration.
  EXPECT_STREQ(r->GetElectrodeName1(1), "D01");
  EXPECT_STREQ(r->GetElectrodeName2(1), "");
  EXPECT_EQ(r->GetType(1), 1u);
  EXPECT_EQ(r->GetUnit(1), 2u);
  // The high point lies one step below 3200: a 16-bit word has 65536 steps over 6400, so a step is
  // 0.09765625 and 3200 - 0.09765625 = 3199.90234375.
  EXPECT_EQ(c.Points(0), (std::array<float, 4>{-10.0f, -3200.0f, 10.0f, 3199.90234375f}));
  const std::array<float, 4> dc = c.Points(1);
  EXPECT_NEAR(dc[1], -12002.931, 1e-3);
  EXPECT_NEAR(dc[3], 12002.564, 1e-3);
  EXPECT_EQ(c.calibration->GetTrueFrequency(), 200.0);
  EXPECT_EQ(c.Recording()->GetNumReformatedMontages(), 0u);
}

TEST_F(NkMontages, EegElevenHundredNamesComeFromTheThreadsTable) {
  // The table outlives a test on the same thread, so it is filled again here. The path has no
  // ".21E" file beside it, which leaves the built-in names, such as "ZZZZ" for code 90.
  nkfmt::QueryElectrodeNames1100((folder_ / "none").c_str(), nullptr);
  const Converted c = Convert({0, 90}, "EEG-1100");
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(c.Electrodes(), (std::vector<std::string>{"ref", "FP1", "ZZZZ"}));
}

TEST_F(NkMontages, NameFileNamesAreMadeUnique) {
  // A repeated name of two letters gets a digit appended, T1 to T11, while a repeated name of
  // three has its last letter replaced, ABC to AB1. Repeated names of four or eight letters fail
  // the conversion, even though only code 0 is recorded: the whole name file is checked, not just
  // the codes in use.
  const struct {
    std::vector<std::string> lines;
    std::vector<int> codes;
    int result;
    std::vector<std::string> electrodes;
  } cases[] = {
      {{"0=T1", "1=T1", "2=T1"}, {0, 1, 2}, 1, {"ref", "T1", "T11", "T12"}},
      {{"a=ABC", "b=ABC"}, {0, 1}, 1, {"ref", "ABC", "AB1"}},
      {{"a=ABCD", "b=ABCD"}, {0}, 0, {"ref"}},
      {{"a=ABCDEFGH", "b=ABCDEFGH"}, {0}, 0, {"ref"}},
      // The fifth line names code 4 whatever its key; a line without "=" is the name; long names are cut.
      {{"x=A", "x=B", "x=C", "x=D", "0001=FIFTH", "WHOLE", "=LONGNAME12"}, {4, 5, 6}, 1,
       {"ref", "FIFTH", "WHOLE", "LONGNAME"}},
  };
  for (const auto& t : cases) {
    WriteSettings(t.lines);
    const Converted c = Convert(t.codes, "EEG-2100", 1);
    EXPECT_EQ(c.result, t.result) << t.lines[0];
    // After a refused conversion the electrode list says nothing useful, so the "ref" rows are
    // there only for completeness.
    if (c.result == 1) {
      EXPECT_EQ(c.Electrodes(), t.electrodes) << t.lines[0];
    }
  }
}

TEST_F(NkMontages, TraceDefinitionsSetTypeUnitAndCalibration) {
  // No name file: the EEG-2100 table names the codes.
  WriteTraces("NUMTRACES=3\r\nTRACE1=FP2-ref,3,4,-1,1,-2,2\r\nTRACE2= fp1-REF ,1,2,-5,5,-100,100\r\n"
              "TRACE3=FP1-ref,7,7,-1,1,-1,1\r\n");
  // TRACE2 matches channel FP1-ref despite its blanks and different case, and it wins over TRACE3,
  // which names the same pair later. TRACE1 belongs to no channel. The fields after the name are
  // type, unit, volt low, volt high, world low and world high, so -5,5,-100,100 comes back from
  // Points as -5, -100, 5, 100.
  const Converted c = Convert({0, 42}, "EEG-2100", 1);
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(c.Electrodes(), (std::vector<std::string>{"ref", "FP1", "D01"}));
  EXPECT_EQ(c.Recording()->GetType(0), 1u);
  EXPECT_EQ(c.Recording()->GetUnit(0), 2u);
  EXPECT_EQ(c.Points(0), (std::array<float, 4>{-5.0f, -100.0f, 5.0f, 100.0f}));
  // A definition of another length is ignored.
  WriteTraces("NUMTRACES=1\r\nTRACE1=FP1-ref,1,2,-5,5,-100\r\n");
  const Converted ignored = Convert({0}, "EEG-2100", 1);
  // Unit 1 and the 3199.9 end point are the defaults, so none of the short definition was applied,
  // not even the fields it does contain.
  EXPECT_EQ(ignored.Recording()->GetUnit(0), 1u);
  EXPECT_EQ(ignored.Points(0)[3], 3199.90234375f);
}

TEST_F(NkMontages, MapTypeNeedsAKnownPosition) {
  // Code 26 is X1, code 17 CZ.
  EXPECT_EQ(Convert({26}).montage->GetMapType(), 0u);
  // One electrode with a known position is enough; X1 stays without one and the map type is still
  // 1.
  EXPECT_EQ(Convert({26, 17}).montage->GetMapType(), 1u);
}

TEST_F(NkMontages, SleepPairsMakeTheSleepMontage) {
  // "sl2" announces two pairs, numbered from 1: "1  2" gives FP1-FP2. A second number of 0 gives
  // FP1-FP1 here. The count 2 is accepted because it is below the three stored channels.
  WriteSettings(NameLines({"0=FP1", "1=FP2", "2=C3"}, {"sl2", "1  2", "1  0"}));
  const Converted c = Convert({0, 1, 2}, "EEG-2100", 1);
  ASSERT_EQ(c.result, 1);
  ASSERT_EQ(c.Recording()->GetNumReformatedMontages(), 1u);
  const CReformatedMontage* sleep = c.Recording()->GetReformatedMontageAt(0);
  EXPECT_STREQ(sleep->GetMontageName(), "Sleep");
  ASSERT_EQ(sleep->GetNumChannels(), 2u);
  EXPECT_STREQ(sleep->GetLabel(0), "FP1-FP2");
  EXPECT_STREQ(sleep->GetLabel(1), "FP1-FP1");
  // A count not below the stored channels gives no sleep montage.
  WriteSettings(NameLines({"0=FP1", "1=FP2", "2=C3"}, {"SL3", "1  2", "1  2", "2  3"}));
  EXPECT_EQ(Convert({0, 1, 2}, "EEG-2100", 1).Recording()->GetNumReformatedMontages(), 0u);
}

TEST_F(NkMontages, RefusedStoredChannelsFailTheConversion) {
  // The same pair twice, and a code that the EEG-2100 table does not name.
  EXPECT_EQ(Convert({0, 0}).result, 0);
  // Name2100 gives an empty string for code 100, so this channel has no electrode name to be
  // stored under.
  EXPECT_EQ(Convert({0, 100}).result, 0);
  // The montage is handed out in every case.
  EXPECT_NE(Convert({0, 0}).montage, nullptr);
}

// The montage patterns of the registry.
class NkPatterns : public NkMontages {
 protected:
  // Pattern p with its name and the shown traces as (G1 code, G2 code); `skip` leaves out one value.
  void WritePattern(int p, const std::string& name, const std::vector<std::pair<int, int>>& traces,
                    const std::string& skip = "") {
    // RegCreateKeyEx opens the key if it already exists, so several calls in one test add their
    // patterns side by side.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kPatternKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Entries beyond the given traces stay zero. Code 0 is a real electrode, FP1, so DISP alone
    // tells a shown trace from an unused entry. The arrays limit a pattern to 256 traces and the
    // codes to 0 to 255.
    std::array<BYTE, 256> disp{}, g1{}, g2{};
    for (size_t q = 0; q < traces.size(); ++q) {
      disp[q] = 1;
      g1[q] = static_cast<BYTE>(traces[q].first);
      g2[q] = static_cast<BYTE>(traces[q].second);
    }
    auto set = [&](const char* part, DWORD type, const BYTE* data, DWORD size) {
      // The value is left out altogether, not written empty, so reading it has to fail. An ASSERT
      // that fails in this lambda leaves only the lambda, and the key is still closed below.
      if (skip == part) return;
      char value[40];
      snprintf(value, sizeof value, "PATTERN_TABLE%02d.%s", p, part);
      ASSERT_EQ(RegSetValueEx(key, value, 0, type, data, size), ERROR_SUCCESS);
    };
    set("NAME", REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), static_cast<DWORD>(name.size() + 1));
    set("DISP", REG_BINARY, disp.data(), 256);
    set("G1", REG_BINARY, g1.data(), 256);
    set("G2", REG_BINARY, g2.data(), 256);
    RegCloseKey(key);
  }
  std::string Log() const { return testsupport::ReadBytes(templates_ + "NKOpen.LOG"); }
};

TEST_F(NkPatterns, PatternsBecomeReformattedMontages) {
  // FP1 (0) against A1 (22); a pattern with C3 (4), which no channel has; pattern 7 without its G2.
  WritePattern(1, "Bipolar", {{0, 22}});
  WritePattern(2, "Missing", {{0, 22}, {0, 4}});
  WritePattern(7, "Broken", {{0, 22}}, "G2");
  // The order is fixed: the table must hold the names before the conversion builds the channels,
  // and the import then looks for its electrodes among those channels.
  nkfmt::QueryElectrodeNames1100((folder_ / "R").c_str(), nullptr);
  const Converted c = Convert({0, 22}, "EEG-1100");
  ASSERT_EQ(c.result, 1);
  CRecordingMontage* r = c.montage->GetRecordingMontageAt(0);
  EXPECT_EQ(nkfmt::ImportReformatMontages1100((folder_ / "R").c_str(), r, 1), 1);
  // Patterns 1 and 2 each yield a montage; pattern 7, which lacks its G2, yields none. The import
  // still returns 1.
  ASSERT_EQ(r->GetNumReformatedMontages(), 2u);
  const CReformatedMontage* bipolar = r->GetReformatedMontageAt(0);
  EXPECT_STREQ(bipolar->GetMontageName(), "Bipolar");
  ASSERT_EQ(bipolar->GetNumChannels(), 1u);
  EXPECT_STREQ(bipolar->GetLabel(0), "FP1 - A1");
  EXPECT_STREQ(bipolar->GetFormula(0), "FP1 - A1");
  // The incompatible pattern keeps what it could add.
  EXPECT_EQ(r->GetReformatedMontageAt(1)->GetNumChannels(), 1u);
  const std::string log = Log();
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // heading opens the log.
  EXPECT_EQ(log.rfind("NK Importing Reformatting Montages LOG:\r\n", 0), 0u) << log;
  for (const char* message :
       {"\r\nCannot find the channel C3 in the recording montage", "\r\nCannot read the registry value PATTERN_TABLE07.G2",
        "\r\nCannot read the registry value PATTERN_TABLE03.NAME",
        "\r\nSome patterns are not compatible to the KORVANTA reformatting montage definitionand can not be applied "
        "to the KORVANTA detectors."})
    EXPECT_NE(log.find(message), std::string::npos) << message;
  // The name of pattern 7 was readable, so only its missing G2 may be reported.
  EXPECT_EQ(log.find("PATTERN_TABLE07.NAME"), std::string::npos);
  // Nothing goes to the current folder.
  EXPECT_FALSE(testsupport::Exists("NKOpen.LOG"));
  EXPECT_FALSE(testsupport::Exists("Temp.21E"));
}

TEST_F(NkPatterns, WithoutTheKeyTheLogSaysSo) {
  nkfmt::QueryElectrodeNames1100((folder_ / "R").c_str(), nullptr);
  const Converted c = Convert({0}, "EEG-1100");
  CRecordingMontage* r = c.montage->GetRecordingMontageAt(0);
  // No pattern was written, so the key does not exist in this test's own hive. The import returns
  // 0 and leaves the recording montage without reformatted montages.
  EXPECT_EQ(nkfmt::ImportReformatMontages1100((folder_ / "R").c_str(), r, 0), 0);
  EXPECT_EQ(r->GetNumReformatedMontages(), 0u);
  EXPECT_NE(Log().find("\r\nCannot open the NK registry key HKEY_CURRENT_USER\\Software\\NFX\\EEG-1100\\SET1"),
            std::string::npos);
}

}  // namespace
