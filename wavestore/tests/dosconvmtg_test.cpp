/*
 * Checks the montages and the calibration that CDosFileConverter builds from a recording header,
 * the montage file CVT.MTG, the settings in doscfg.ini and the label file REC.LBL. Each test first
 * writes the settings, which point to the temporary folder, then the files it needs, and last
 * calls Convert, which writes REC.EEG and keeps the resulting montage and calibration in the
 * fixture. The helpers Recording, Channels and World read those two objects, so they are valid
 * only after a Convert that delivered them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dosfixture.h"
#include "montagetest.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

using namespace wstest;
using testsupport::TempFolder;

namespace {

// A channel line of the montage file: electrodes at 0-2 and 4-6, the colour index at 18-19 and the
// characters given at their positions.
std::string Line(const char* e1, const char* e2, const char* colour = "00",
                 std::vector<std::pair<size_t, std::string>> at = {}) {
  // The fixed width of 26 keeps each field in its column. Electrode names may have at most 3
  // characters, or the first would run into the hyphen or the second past its field.
  std::string line(26, ' ');
  line.replace(0, strlen(e1), e1);
  line[3] = '-';
  line.replace(4, strlen(e2), e2);
  line.replace(18, 2, colour);
  // Applied last, so these characters can overwrite anything set before. A position beyond 26
  // would make replace throw.
  for (const auto& [pos, text] : at) line.replace(pos, text.size(), text);
  return line;
}

// The settings file lives in the shared user root and not in the temporary folder. The destructor
// therefore removes it, or the settings of one test would reach the next.
class DosMontages : public ReportCounting {
 protected:
  DosMontages() { templates_ = TestUserRoot::Get().Templates(); }
  ~DosMontages() override { std::filesystem::remove(templates_ + "doscfg.ini"); }

  void Settings(const std::string& text) {
    // The path entry leads, so the text of a test may open sections of its own after it. The path
    // names the folder where MontageFile puts CVT.MTG.
    testsupport::WriteBytes(templates_ + "doscfg.ini", "[Korvanta Initialization]\r\nKvCoPath=" + folder_.path() +
                                                           "\r\n" + text);
  }
  void MontageFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    testsupport::WriteBytes(folder_ / "CVT.MTG", text);
  }
  // Writes REC.EEG with the header (changed by `edit`) and converts montages and calibration.
  template <class Edit>
  int Convert(DosHeaderShape shape, Edit edit) {
    Bytes b = DosHeader(shape);
    // The edit works on the finished header bytes, for fields that the tests set by offset.
    edit(b);
    testsupport::WriteBytes(folder_ / "REC.EEG", std::string(b.begin(), b.end()));
    CDosFileConverter converter;
    EXPECT_EQ(converter.Create((folder_ / "REC.EEG").c_str(), nullptr), 1);
    CPhysicalMontage* physical = nullptr;
    CCalibration* calibration = nullptr;
    // Runs without a preceding ReadPtntInfo, so the call has to read the header by itself. Both
    // objects outlive the local converter and are owned by the fixture.
    const int result = converter.ReadMontagesCalibration(&physical, &calibration);
    physical_.reset(physical);
    calibration_.reset(calibration);
    // Returned without a check because one test expects 0.
    return result;
  }
  int Convert(DosHeaderShape shape) {
    return Convert(shape, [](Bytes&) {});
  }
  CRecordingMontage* Recording() { return physical_->GetRecordingMontageAt(0); }
  std::vector<std::string> Channels() {
    std::vector<std::string> channels;
    for (UINT c = 0; c < Recording()->GetNumChannels(); ++c)
      channels.push_back(std::string(Recording()->GetElectrodeName1(c)) + "-" + Recording()->GetElectrodeName2(c));
    return channels;
  }
  // World values at the two calibration points of a channel.
  std::pair<float, float> World(UINT channel) {
    // Only the world values are of interest here; the A/D and volt values are dropped.
    LONG ad1, ad2;
    float v1, w1, v2, w2;
    calibration_->GetCalibPoints(channel, ad1, v1, w1, ad2, v2, w2);
    return {w1, w2};
  }

  std::string templates_;
  TempFolder folder_{"wsdos"};
  std::unique_ptr<CPhysicalMontage> physical_;
  std::unique_ptr<CCalibration> calibration_;
};

// Version 7.0 selects header type 0, whose header is a single block of 256 bytes.
DosHeaderShape TypeZero(unsigned channels) {
  DosHeaderShape shape;
  shape.tag = "TBQ";
  shape.version = "VER 7.0";
  shape.blocks = 1;
  shape.channels = channels;
  return shape;
}

// The default tag and version of DosHeaderShape already give header type 1.
DosHeaderShape TypeOne(unsigned channels) {
  DosHeaderShape shape;
  shape.channels = channels;
  return shape;
}

TEST_F(DosMontages, DefaultMontageWithoutMontageFile) {
  Settings("");
  // The block "AA4" fits the four channels of the first recording, so the default montage there
  // comes from the header type and not from a failed match.
  MontageFile({"--------------.-------", "AA4 ref", Line("C3", "C4"), Line("C3", "A1"), Line("O1", "A1"),
               Line("O2", "A2")});
  // Header type 0 never reads the montage file.
  ASSERT_EQ(Convert(TypeZero(4)), 1);
  // Four channel electrodes plus the one reference they share, which comes first.
  EXPECT_EQ(physical_->GetNumElectrodes(), 5u);
  EXPECT_STREQ(physical_->GetElectrodeName(0), "ref");
  EXPECT_EQ(Channels(), (std::vector<std::string>{"C01-ref", "C02-ref", "C03-ref", "C04-ref"}));
  EXPECT_EQ(Recording()->GetNumReformatedMontages(), 0u);
  EXPECT_EQ(physical_->GetMapType(), 0u);
  EXPECT_STREQ(Recording()->GetMontageName(), "AA");
  EXPECT_EQ(Recording()->GetBaseFrequency(), 256u);
  EXPECT_EQ(Recording()->GetColor(0), 0x000000u);
  // A montage file without the header's montage (another channel count) gives the same.
  ASSERT_EQ(Convert(TypeOne(3)), 1);
  EXPECT_EQ(Channels(), (std::vector<std::string>{"C01-ref", "C02-ref", "C03-ref"}));
  EXPECT_EQ(Reports(), 0);
}

TEST_F(DosMontages, MontageFromTheMontageFile) {
  // TRACE1 has three items and is ignored, so y1-A1 keeps type 1. TRACE2 matches C32-A1 despite
  // its blanks and lower case and sets type 7.
  Settings("[Trace Properties]\r\nNUMTRACES=2\r\nTRACE1=y1-A1,5,9\r\nTRACE2= c32-a1 ,7\r\n");
  MontageFile({
      "--------------.-------",
      "AA2 bip",  // another montage of the same name: skipped with its lines
      Line("X1", "X2"),
      Line("X3", "X4"),
      "AA6 bip",
      Line("1", "A1", "04"),
      Line("2", "A1", "04"),
      Line("z1", "A1", "15"),
      Line("C3", "A1", "99"),
      Line("C3", "A1"),
      Line("C3", "A1"),
      std::string("       .\x05") + "A2",
      Line("C3", "z1", "01", {{9, "i"}}),
      Line("1", "C3", "02"),
      "       .XY3",
      Line("C3", "z1", "03", {{21, "00"}}),
      Line("C3", "z1", "03", {{24, "00"}}),
      " " + Line("C3", "C4").substr(1),
      "BB1 ref",
  });
  ASSERT_EQ(Convert(TypeOne(6)), 1);
  // Numeric electrodes take the letter y, as z1 is taken; repeated pairs number electrode 1.
  EXPECT_EQ(Channels(), (std::vector<std::string>{"y1-A1", "y2-A1", "z1-A1", "C3-A1", "C31-A1", "C32-A1"}));
  EXPECT_EQ(Recording()->GetColor(0), 0x0000FFu);
  EXPECT_EQ(Recording()->GetColor(2), 0xC0C0C0u);
  EXPECT_EQ(Recording()->GetColor(3), 0x000000u);  // index 99: black
  // A trace entry of three items never matches; the label compares without regard to case and blanks.
  EXPECT_EQ(Recording()->GetType(0), 1u);
  EXPECT_EQ(Recording()->GetType(5), 7u);
  EXPECT_STREQ(Recording()->GetElectrodeName1(5), "C32");

  ASSERT_EQ(Recording()->GetNumReformatedMontages(), 2u);
  CReformatedMontage* average = Recording()->GetReformatedMontageAt(0);
  EXPECT_STREQ(average->GetMontageName(), "aA");
  ASSERT_EQ(average->GetNumChannels(), 2u);
  // Formulas name recorded channels by electrode 1; numeric names read with the letter of the montage.
  EXPECT_STREQ(average->GetLabel(0), "C3-z1");
  EXPECT_STREQ(average->GetLabel(1), "y1-C3");
  // The formula averages a single recorded channel, y1, so the divisor is 1.
  EXPECT_STREQ(average->GetGlobalFormula(0u), "(y1)/1");
  CReformatedMontage* cut = Recording()->GetReformatedMontageAt(1);
  EXPECT_STREQ(cut->GetMontageName(), "XY");
  // The head line announces 3 channels but only 2 result, because the line that starts with a
  // blank yields none. "00" at position 21 removes electrode 1 and at position 24 electrode 2,
  // which leaves the labels "-z1" and "C3".
  ASSERT_EQ(cut->GetNumChannels(), 2u);
  EXPECT_STREQ(cut->GetLabel(0), "-z1");
  EXPECT_STREQ(cut->GetLabel(1), "C3");
  EXPECT_EQ(cut->GetColor(0), 0xFFFF00u);

  // C3 and A1 have positions: map type 1, the others (-1, 0, 0).
  EXPECT_EQ(physical_->GetMapType(), 1u);
  std::map<std::string, CPolar3D> positions;
  for (UINT i = 0; i < physical_->GetNumElectrodes(); ++i)
    positions[physical_->GetElectrodeName(i)] = physical_->GetElectrodePosition(i);
  // Asserted first because operator[] on the map would insert a default position for a missing
  // name and hide the error.
  ASSERT_EQ(positions.count("C3") + positions.count("A1") + positions.count("y1"), 3u);
  EXPECT_EQ(positions["C3"].phi, 180.0);
  EXPECT_EQ(positions["C3"].theta, 45.0);
  EXPECT_EQ(positions["A1"].theta, 120.0);
  EXPECT_EQ(positions["y1"].radius, -1.0);
}

// The recording montage has as many channels as the header, whatever the montage file holds: the codec and
// the calibration are built for the header's channel count.
TEST_F(DosMontages, MontageOfTheHeadersChannelCountOrTheDefault) {
  // In the first case the head line promises 4 channels and the file ends after 2, so the whole
  // block is dropped for the default montage. In the second the repeated A1 would become A11,
  // which is taken, so the number moves on to A12.
  Settings("");
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> channels;
  } cases[] = {
      {"a block cut short by the end of the file",
       {"--------------.-------", "AA4 bip", Line("C3", "A1"), Line("C4", "A2")},
       {"C01-ref", "C02-ref", "C03-ref", "C04-ref"}},
      {"a numbered repeat that another line already names",
       {"--------------.-------", "AA3 bip", Line("A1", "A2"), Line("A11", "A2"), Line("A1", "A2")},
       {"A1-A2", "A11-A2", "A12-A2"}},
  };
  for (const Case& c : cases) {
    MontageFile(c.lines);
    // Clears the count so that a report is charged to the case that caused it.
    ResetReports();
    // The expected list also sets the channel count of the header, so the two cannot drift apart.
    ASSERT_EQ(Convert(TypeOne(static_cast<unsigned>(c.channels.size()))), 1) << c.what;
    EXPECT_EQ(Channels(), c.channels) << c.what;
    EXPECT_EQ(calibration_->GetNumChannels(), Recording()->GetNumChannels()) << c.what;
    EXPECT_EQ(Reports(), 0) << c.what;
  }
}

// The electrode "1" needs a letter, but a1 to z1 use up all 26. With that line the block has 27
// channels. The conversion returns 0 yet still delivers a physical montage, which the caller owns.
TEST_F(DosMontages, NoLetterLeftForNumericElectrodes) {
  Settings("");
  std::vector<std::string> lines = {"--------------.-------", "AA1 bip", Line("1", "A1")};
  for (char letter = 'a'; letter <= 'z'; ++letter) lines.push_back(Line((std::string(1, letter) + "1").c_str(), "A1"));
  // A count of two digits fills the column that is blank in "AA1 bip".
  lines[1] = "AA27bip";
  MontageFile(lines);
  EXPECT_EQ(Convert(TypeOne(27)), 0);
  ASSERT_NE(physical_, nullptr);
}

// The header range is split around zero: 200 gives -100 to 100 volts. With step 10 and deviation 0
// one A/D unit is worth 100, so -2048 to 2047 maps to -204800 to 204700. The deviation of -50 on
// channel 1 doubles this, in line with a division by 1 - 0.5.
TEST_F(DosMontages, CalibrationFromStepAndDeviation) {
  Settings("");
  DosHeaderShape shape = TypeOne(3);
  auto header = [](int step, int range) {
    return [step, range](Bytes& b) {
      Set32(b, 157, static_cast<unsigned>(step));
      b[161] = 0;
      // The deviation is a signed byte, one for each channel starting at 161; -50 is stored as
      // 206.
      b[162] = static_cast<BYTE>(-50);
      if (b.size() >= 498) Set16(b, 496, static_cast<unsigned>(range));  // type 0 headers end before it
    };
  };
  ASSERT_EQ(Convert(shape, header(10, 200)), 1);
  EXPECT_FLOAT_EQ(calibration_->GetVoltMin(), -100.0f);
  EXPECT_FLOAT_EQ(calibration_->GetVoltMax(), 100.0f);
  EXPECT_EQ(calibration_->GetAdMin(), -2048);
  EXPECT_EQ(World(0), std::make_pair(-204800.0f, 204700.0f));
  EXPECT_EQ(World(1), std::make_pair(-409600.0f, 409400.0f));
  // A step of 0 gives the plain volt mapping.
  ASSERT_EQ(Convert(shape, header(0, 200)), 1);
  EXPECT_EQ(World(0), std::make_pair(-100.0f, 100.0f));
  // Header type 0 takes the volt range -10 to 10 whatever the header's range.
  shape = TypeZero(3);
  shape.storageBits = 8;
  ASSERT_EQ(Convert(shape, header(10, 200)), 1);
  // The step of 10 is present in this header too, yet the world values of channel 2 equal the
  // volts.
  EXPECT_FLOAT_EQ(calibration_->GetVoltMin(), -10.0f);
  EXPECT_EQ(calibration_->GetAdMax(), 127);
  EXPECT_EQ(World(2), std::make_pair(-10.0f, 10.0f));
}

TEST_F(DosMontages, CalibrationFromLabelsWithTheirUnits) {
  Settings("");
  // The value is the height of the label on the A/D scale, and the text after "=" the physical
  // value it stands for.
  auto label = [](int chan, const char* text, int value) {
    LabelSpec l;
    l.chan = chan;
    l.text = text;
    l.value = value;
    l.pos = 100 + value;
    return l;
  };
  // REC.LBL has to exist before Convert opens the recording. The lambda is called on the spot so
  // that both iterators come from the same byte vector.
  testsupport::WriteBytes(folder_ / "REC.LBL",
                          [&] {
                            Bytes b = LabelFile({label(0, "=100mbar", 400), label(0, "=-100mbar", -400),
                                                 label(1, "=50mV", 1000), label(1, "=-50mV", -1000),
                                                 label(2, "=5\xE6V", 10), label(2, "=-5\xE6V", -10)});
                            return std::string(b.begin(), b.end());
                          }());
  // A range of 200 over 4096 steps makes a label value of 400 equal to 400 * 200 / 4096 = 19.53
  // volts.
  ASSERT_EQ(Convert(TypeOne(4), [](Bytes& b) { Set16(b, 496, 200); }), 1);
  EXPECT_EQ(Recording()->GetUnit(0), 5u);
  EXPECT_EQ(Recording()->GetUnit(1), 2u);
  EXPECT_EQ(Recording()->GetUnit(2), 1u);
  EXPECT_EQ(Recording()->GetUnit(3), 1u);  // unchanged
  LONG ad1, ad2;
  float v1, w1, v2, w2;
  calibration_->GetCalibPoints(0, ad1, v1, w1, ad2, v2, w2);
  // The lower point comes first although its label stands second in the file.
  EXPECT_EQ(ad1, -1);
  EXPECT_FLOAT_EQ(v1, -400 * 200.0f / 4096);
  EXPECT_FLOAT_EQ(w1, -100.0f);
  EXPECT_FLOAT_EQ(v2, 400 * 200.0f / 4096);
  EXPECT_FLOAT_EQ(w2, 100.0f);
  // A channel without labels reads volts over the header's range.
  EXPECT_EQ(World(3), std::make_pair(-100.0f, 100.0f));
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
