/*
 * Writes recording template files as text into a temporary folder, passes them through
 * CRecordingTemplate's LoadFromDisk and SaveToDisk, and checks the values read, the bytes written
 * and what a refused load or save leaves behind. The fixture fixes the clock and the application
 * mode before a test, because dates and the mode of a new template come from them. Bound ties a
 * template to a path, Loaded puts a valid version in front of the text and expects success, and
 * Golden builds a richly filled template. Snapshot turns a template into text, so that one
 * comparison covers its whole state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "assertcounter.h"
#include "platform/base/systime.h"
#include "testroot.h"
#include "texttest.h"
#include "testsupport/buildtree.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "workbench/recording/rectemplate.h"

namespace {

using TemplateFileTexts = wbtest::Texts;
using wbtest::Fill;
using wbtest::Of;

// Every field of a template as text, to compare two templates whole.
std::string Snapshot(CRecordingTemplate& t) {
  // One "name=value" line per group of fields, so that a failing EXPECT_EQ on two snapshots points
  // at the lines that differ.
  std::string s;
  auto add = [&](const char* name, const std::string& value) { s += std::string(name) + "=" + value + "\n"; };
  // The bar follows each entry instead of standing between entries, so empty entries still count:
  // {"L", "", ""} becomes "L|||" and {"L"} becomes "L|".
  auto list = [&](const char* name, const CStringArray& a) {
    std::string joined;
    for (const std::string& text : Of(a)) joined += text + "|";
    add(name, joined);
  };
  add("versions", std::string(t.GetMajorVersion()) + "." + t.GetMinorVersion().GetString());
  add("mode", std::to_string(t.GetQuilmaraMode()));
  add("study", t.GetStudyType().GetString());
  // The flags run together as digits and are told apart by position alone; the tenth digit, for
  // instance, is the push-button flag.
  add("flags", std::to_string(t.GetICUTemplate()) + std::to_string(t.GetUseAlarms()) +
                   std::to_string(t.IsGlobalPhysicalMontage()) + std::to_string(t.GetAnnotationOn()) +
                   std::to_string(t.GetPreDefinedDisable()) + std::to_string(t.GetBPAnnotationOn()) +
                   std::to_string(t.GetBposDisable()) + std::to_string(t.GetBioCalibrationOn()) +
                   std::to_string(t.GetManualSamplesOn()) + std::to_string(t.GetPushButtonsOn()) +
                   std::to_string(t.GetDVPushButton()) + std::to_string(t.GetDVEnabled()) +
                   std::to_string(t.GetDVContinuous()) + std::to_string(t.GetTraceAsAcquiredLocal()) +
                   std::to_string(t.GetStartTimeOn()) + std::to_string(t.GetStopTimeOn()) +
                   std::to_string(t.GetReStartTimeOn()) + std::to_string(t.GetTimeCodeOn()) +
                   std::to_string(t.GetPhoticOn()));
  add("montage", std::string(t.GetPhysicalMontage()) + "/" + t.GetRecordingMontage().GetString());
  add("calibration", t.GetCalibrationFileName().GetString());
  list("user", t.GetAnnotationsArray());
  list("userKeys", t.GetAnnotationsAccelArray());
  list("predef", t.GetPreDefAnnotationsArray());
  list("predefKeys", t.GetPreDefAnnotationsAccelArray());
  list("pap", t.GetPapAnnotationsArray());
  list("papKeys", t.GetPapAnnotationsAccelArray());
  list("bp", t.GetBPAnnotationsArray());
  list("bpKeys", t.GetBPAnnotationsAccelArray());
  CStringArray bio;
  t.GetBioCalibrationArray(bio);
  list("bio", bio);
  add("colours", std::to_string(t.GetAnnotationColor()) + "," + std::to_string(t.GetBPAnnotationColor()) + "," +
                     std::to_string(t.GetBioCalibrationColor()));
  add("delays", std::string(t.GetDelayBeforeManual()) + "," + t.GetDelayBeforePB().GetString() + "," +
                    t.GetDelayAfterPB().GetString());
  add("start", std::string(t.GetStartDateString()) + " " + t.GetStartTimeString().GetString());
  add("stop", std::string(t.GetStopDateString()) + " " + t.GetStopTimeString().GetString());
  add("restart", std::string(t.GetReStartTime()) + "," + t.GetReStartCount().GetString());
  add("filter", std::to_string(t.GetFilterKey()) + "," + std::to_string(t.GetFilterMode()));
  CStimuliProtocolArray protocols;
  t.GetStimuliProtocols(protocols);
  // A protocol becomes its name followed by "frequency/duration" for each step, in step order, so
  // a lost, added or reordered step changes the line.
  for (INT_PTR p = 0; p < protocols.GetSize(); ++p) {
    std::string steps = protocols[p].GetProtocolName();
    for (unsigned int i = 0; i < protocols[p].GetNumSteps(); ++i)
      steps += " " + std::to_string(protocols[p].GetStepFrequency(i)) + "/" + std::to_string(protocols[p].GetStepDuration(i));
    add("protocol", steps);
  }
  // Only the name is reached by index; the settings are then looked up by that name. The order of
  // the processors is thus part of the snapshot. The two numbers start at 0 so that no
  // uninitialised value can enter the text.
  for (UINT i = 0; i < t.GetNumProcessors(); ++i) {
    int active = 0;
    int video = 0;
    CString montage, general, additional;
    const CString name = t.GetProcessorAt(i);
    t.GetParameter(name, active, montage, general, additional, video);
    add("processor", std::string(name) + "," + std::to_string(active) + "," + montage.GetString() + "," +
                         general.GetString() + "," + additional.GetString() + "," + std::to_string(video));
  }
  return s;
}

// Googletest builds a new fixture object for each test, so folder and clock are fresh each time
// and the same file name may be used again in another test.
class RecTemplateFile : public testing::Test {
 protected:
  // Mode 3 becomes the application mode, which a template takes when it is constructed and which a
  // load uses for the filter mode when the file names none. Expected values in several tests rest
  // on it. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    wbtest::Templates();
    platform::SetClock(&m_clock);
    ASSERT_EQ(CQuilmaraModes::SetMode(3), 1);
  }
  // The clock was registered by address and is a member of the fixture. TearDown runs before the
  // members are destroyed, so the pointer is withdrawn while the clock still exists.
  void TearDown() override { platform::SetClock(nullptr); }

  std::string Path(const std::string& name) const { return m_folder / name; }
  // A template bound to the file that holds the text.
  std::unique_ptr<CRecordingTemplate> Bound(const std::string& name, const std::string& text = "") {
    // An empty text writes nothing: the path then either has no file yet or keeps the one already
    // there. The tests use this to load, with a second template, what a first one has just saved.
    if (!text.empty()) testsupport::WriteBytes(Path(name), text);
    auto t = std::make_unique<CRecordingTemplate>(name.c_str());
    t->SetTemplateFullPath(Path(name).c_str());
    return t;
  }
  // Both version keys are needed for a load to succeed, so they are supplied here. The text
  // follows directly after them and must open its own section, or its keys would land in
  // "[Version]". The check is an EXPECT because googletest's ASSERT macros cannot be used in a
  // function that returns a value.
  std::unique_ptr<CRecordingTemplate> Loaded(const std::string& text) {
    auto t = Bound("T.TEM", "[Version]\r\nMajor=2\r\nMinor=2\r\n" + text);
    EXPECT_EQ(t->LoadFromDisk(), 1);
    return t;
  }

  testsupport::TempFolder m_folder{"rectemplatefile"};
  // Local time 2024-03-01 10:00:00.
  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 0, 1, 10, 0, 0, 0}, 0};
};

// Keys missing from the file mostly set the file's defaults instead of keeping what the template
// had. The mode shows it: the template starts in application mode 3, yet reads 0 after the load.
TEST_F(RecTemplateFile, AFileOfOnlyItsVersionLoadsTheDefaultsOfTheFile) {
  auto t = Loaded("");
  EXPECT_EQ(t->IsGlobalPhysicalMontage(), 1);
  EXPECT_EQ(t->GetUseAlarms(), 1);
  EXPECT_EQ(t->GetQuilmaraMode(), 0u);
  EXPECT_EQ(t->GetPushButtonsOn(), 1);
  EXPECT_EQ(t->GetAnnotationColor(), 65535u);
  EXPECT_EQ(t->GetBPAnnotationColor(), 65280u);
  EXPECT_EQ(t->GetBioCalibrationColor(), 33023u);
  // A missing count gives the built-in texts and keys. That differs from a stored count of 0,
  // which gives an empty list, as the test of the switched-off annotations shows.
  EXPECT_EQ(Of(t->GetPreDefAnnotationsArray()), (TemplateFileTexts{"Freier Text", "Get. Nacht Markier."}));
  EXPECT_EQ(Of(t->GetPreDefAnnotationsAccelArray()), (TemplateFileTexts{"0", "9"}));
  EXPECT_EQ(Of(t->GetPapAnnotationsArray()), (TemplateFileTexts{"Cpap", "Bilevel"}));
  EXPECT_EQ(Of(t->GetPapAnnotationsAccelArray()), (TemplateFileTexts{"C", "B"}));
  CStimuliProtocolArray protocols;
  t->GetStimuliProtocols(protocols);
  EXPECT_EQ(protocols.GetSize(), 0);
  EXPECT_EQ(t->GetNumProcessors(), 0u);

  // Either half of the version missing is enough for a refusal. Bound is used here because Loaded
  // would add both halves and expect success.
  for (const char* text : {"[Version]\r\nMajor=2\r\n", "[Version]\r\nMinor=2\r\n"}) {
    auto refused = Bound("V.TEM", text);
    EXPECT_EQ(refused->LoadFromDisk(), 0) << text;
  }
}

TEST_F(RecTemplateFile, ValueFormsReadAsTheFileMeansThem) {
  // The lambdas capture nothing and so convert to plain function pointers. Some join several
  // getters into one text: "212" is mode 2, push-buttons on, filter mode 2, and "303" is mode 3,
  // push-buttons off, filter mode 3. Modes 7 and -1 fall back to 0. The flags are case-sensitive
  // and differ in their fallback: only "On" turns annotations on, so "on" reads 0, while "off"
  // leaves the alarms at 1 and "Off" clears them. A count of "1x" reads as 1.
  const struct {
    const char* base;
    std::string (*field)(CRecordingTemplate&);
    const char* expected;
  } cases[] = {
      {"Quilmara Mode=2\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetQuilmaraMode()) + std::to_string(t.GetPushButtonsOn()) + std::to_string(t.GetFilterMode()); }, "212"},
      {"Quilmara Mode=3\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetQuilmaraMode()) + std::to_string(t.GetPushButtonsOn()) + std::to_string(t.GetFilterMode()); }, "303"},
      {"Quilmara Mode=7\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetQuilmaraMode()) + std::to_string(t.GetFilterMode()); }, "00"},
      {"Quilmara Mode=-1\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetQuilmaraMode()) + std::to_string(t.GetFilterMode()); }, "00"},
      {"Annotations=on\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetAnnotationOn()); }, "0"},
      {"Annotations=On\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetAnnotationOn()); }, "1"},
      {"", [](CRecordingTemplate& t) { return std::to_string(t.IsGlobalPhysicalMontage()); }, "1"},
      {"Global Physical Montage=x\r\n", [](CRecordingTemplate& t) { return std::to_string(t.IsGlobalPhysicalMontage()); }, "0"},
      {"", [](CRecordingTemplate& t) { return std::to_string(t.GetUseAlarms()); }, "1"},
      {"UseAlarms=off\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetUseAlarms()); }, "1"},
      {"UseAlarms=Off\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetUseAlarms()); }, "0"},
      {"Filter Key=1\r\n", [](CRecordingTemplate& t) { return std::to_string(t.GetFilterKey()); }, "25"},
      {"Number of Photic Stimulators=1x\r\n[Protocol0]\r\nName=P\r\nNumber of Steps=0\r\n", [](CRecordingTemplate& t) { CStimuliProtocolArray p; t.GetStimuliProtocols(p); return std::to_string(p.GetSize()); }, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    // The case's text continues "[Base Parameters]"; the photic case then opens its own protocol
    // section after its count.
    auto t = Loaded(std::string("[Base Parameters]\r\n") + c.base);
    EXPECT_EQ(c.field(*t), c.expected);
  }

  // A missing "Filter Key" keeps the mask the template had.
  auto kept = Bound("K.TEM", "[Version]\r\nMajor=2\r\nMinor=2\r\n");
  kept->SetFilterKey(4);
  ASSERT_EQ(kept->LoadFromDisk(), 1);
  // The mask reads back with 24 on top of the 4 that was set, 28, just as the stored 1 in the
  // table above reads back as 25.
  EXPECT_EQ(kept->GetFilterKey(), 28u);

  // The count decides the length of both lists, not the entries found. With a count of 3, two
  // texts and one key, the gaps become empty texts, so a text and its key keep the same index.
  auto annotations = Loaded("[Base Parameters]\r\nNumber of Annotations=3\r\n[Annotation Strings]\r\nS1=Licht\r\nS2=Bad\r\n"
                            "[Annotation Accels]\r\nA1=L\r\n");
  EXPECT_EQ(Of(annotations->GetAnnotationsArray()), (TemplateFileTexts{"Licht", "Bad", ""}));
  EXPECT_EQ(Of(annotations->GetAnnotationsAccelArray()), (TemplateFileTexts{"L", "", ""}));
}

TEST_F(RecTemplateFile, AutomaticStopFallsOnTheDayAfterTheStartWhenItsTimeIsEarlier) {
  // The dates come from the test clock, not from the file. A stop at 06:00 lies before the 22:00
  // start and moves to 2 March; one at 23:00 lies after it and stays on 1 March.
  for (const auto& [stop, date] : {std::pair{"06:00:00", "2024-03-02"}, std::pair{"23:00:00", "2024-03-01"}}) {
    auto t = Loaded(std::string("[Base Parameters]\r\nStart Time On=On\r\nAuto Start Time=22:00:00\r\nStop Time On=On\r\n"
                                "Auto Stop Time=") + stop + "\r\n");
    EXPECT_STREQ(t->GetStartDateString(), "2024-03-01");
    EXPECT_STREQ(t->GetStartTimeString(), "22:00:00");
    EXPECT_STREQ(t->GetStopTimeString(), stop);
    EXPECT_STREQ(t->GetStopDateString(), date) << stop;
  }
  // A time whose flag is off is the current time.
  auto off = Loaded("[Base Parameters]\r\nAuto Start Time=22:00:00\r\n");
  EXPECT_EQ(off->GetStartTimeOn(), 0);
  EXPECT_STREQ(off->GetStartTimeString(), "10:00:00");
}

TEST_F(RecTemplateFile, SwitchedOffPredefinedAnnotationsAreSavedAsTheFreeTextAlone) {
  auto t = Bound("P.TEM");
  t->SetPreDefinedDisable(1);
  ASSERT_EQ(t->SaveToDisk(), 1);
  const std::string text = testsupport::ReadBytes(Path("P.TEM"));
  // Of the two predefined texts only the free text with its key "0" is written. The Pap count is
  // written as 0 and its key section is left out altogether.
  EXPECT_NE(text.find("Number of PD Annotations=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("[PreDefined Annotation Accels]\r\nPDA1=0\r\n"), std::string::npos);
  EXPECT_NE(text.find("Number of Pap Annotations=0\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[Pap Annotation Accels]"), std::string::npos);
  // A successful save sets this flag; the test of failing saves finds it still 0.
  EXPECT_EQ(t->GetToSaveObsSetgs(), 1);

  // A fresh template reads the file back. The stored Pap count of 0 must give empty lists here,
  // not the defaults "Cpap" and "Bilevel".
  auto loaded = Bound("P.TEM");
  ASSERT_EQ(loaded->LoadFromDisk(), 1);
  EXPECT_EQ(Of(loaded->GetPreDefAnnotationsArray()), (TemplateFileTexts{"Freier Text"}));
  EXPECT_EQ(Of(loaded->GetPapAnnotationsArray()), TemplateFileTexts{});
  EXPECT_EQ(Of(loaded->GetPapAnnotationsAccelArray()), TemplateFileTexts{});
}

TEST_F(RecTemplateFile, StepsAreWrittenInTheCNotation) {
  // The test program runs under a German locale too (LC_ALL=de_DE.UTF-8), whose decimal mark is a comma.
  auto t = Bound("S.TEM");
  CStimuliProtocolArray protocols;
  CStimuliProtocol protocol("3Hz");
  protocol.AddStep(3.0f, 120);
  protocols.Add(protocol);
  t->SetStimuliProtocols(protocols);
  ASSERT_EQ(t->SaveToDisk(), 1);
  // The comma separates frequency and duration. With a decimal comma the step would read
  // "3,000000,120" and fall into three fields. Searching for the whole section also fixes the
  // order of the keys and the line ends.
  EXPECT_NE(testsupport::ReadBytes(Path("S.TEM")).find("[Protocol0]\r\nName=3Hz\r\nNumber of Steps=1\r\nStep0=3.000000,120\r\n"),
            std::string::npos);
}

// A sleep template with two bio-calibration texts, one protocol and two processor settings.
std::unique_ptr<CRecordingTemplate> Golden(const std::string& path) {
  // The template takes its mode from the application mode set in SetUp. What is set here ends up
  // in golden.TEM, so any change to a stored value needs a matching change of that file.
  auto t = std::make_unique<CRecordingTemplate>("Golden");
  t->SetTemplateFullPath(path.c_str());
  CStringArray texts;
  t->SetBioCalibrationArray(Fill(texts, {"Augen zu", "Augen auf"}));
  t->SetBioCalibrationOn(1);
  t->SetStudyType("PSG");
  t->SetPhysicalMontage("Schlaf 10-20");
  t->SetRecordingMontage("PSG Standard");
  t->SetStartTimeOn(1);
  t->SetStartTimeString("22:00:00");
  t->SetReStartTimeOn(1);
  t->SetFilterKey(4);
  CStimuliProtocolArray protocols;
  CStimuliProtocol protocol("Treppe");
  // One whole and one fractional frequency, so that both a lost fraction and a wrong decimal mark
  // would show in the file.
  protocol.AddStep(3.0f, 120);
  protocol.AddStep(12.5f, 30);
  protocols.Add(protocol);
  t->SetStimuliProtocols(protocols);
  // The two processors differ in every setting, so a value stored under the wrong key or the wrong
  // processor is noticed.
  t->AddProcessor("Spindel", 1, "PSG Standard", "spindel.ini", "", 0);
  t->AddProcessor("Apnoe", 0, "Atmung", "apnoe.ini", "apnoe.par", 1);
  return t;
}

TEST_F(RecTemplateFile, ASavedTemplateMatchesTheGoldenFile) {
  auto t = Golden(Path("G.TEM"));
  // Checked first because the golden file holds a template of mode 3; in another mode the byte
  // comparison would fail without naming the cause.
  ASSERT_EQ(t->GetQuilmaraMode(), 3u);
  ASSERT_EQ(t->SaveToDisk(), 1);
  const std::string golden = testsupport::ReadBytes(testsupport::SourcePath("workbench/tests/files/golden.TEM"));
  EXPECT_EQ(testsupport::ReadBytes(Path("G.TEM")), golden);
}

TEST_F(RecTemplateFile, ASavedTemplateLoadsBackWhole) {
  auto t = Golden(Path("R.TEM"));
  const std::string longText(50, 'x');
  t->GetAnnotationsArray().SetAt(0, CString(longText.c_str()));
  // Alarms and the global montage flag are set against their defaults of 1. A key dropped by
  // saving or loading would bring the default back and show up in the snapshots.
  t->SetICUTemplate(1);
  t->SetUseAlarms(0);
  t->SetGlobalPhysicalMontage(0);
  t->SetStopTimeOn(1);
  t->SetStopTimeString("23:30:00");
  t->SetAnnotationColor(255);
  t->SetBPAnnotationColor(1);
  t->SetBioCalibrationColor(2);
  t->SetDelayBeforeManual("00:00:10");
  t->SetDVEnabled(1);
  t->SetTimeCodeOn(1);
  t->SetPhoticOn(1);
  t->SetBPAnnotationOn(1);
  t->SetBposDisable(1);
  t->SetFilterMode(3);  // the file keeps no key mode: loading takes the application mode
  ASSERT_EQ(t->SaveToDisk(), 1);
  EXPECT_EQ(t->GetBPAnnotationsArray().GetSize(), 0);  // emptied by the switch-off flag, for good

  auto loaded = Bound("R.TEM");
  // Starts in another mode, so that an equal snapshot proves that mode 3 was read from the file.
  loaded->SetQuilmaraMode(1);
  ASSERT_EQ(loaded->LoadFromDisk(), 1);
  // Not kept: the push-button flag (from the mode) and the dates (from the current time); the times are
  // kept because both flags are on.
  loaded->SetPushButtonsOn(t->GetPushButtonsOn());
  loaded->SetStartDateString(t->GetStartDateString());
  loaded->SetStopDateString(t->GetStopDateString());
  // The snapshot of the saved template is taken after the save, which has emptied its BP list; one
  // taken earlier could not match.
  EXPECT_EQ(Snapshot(*loaded), Snapshot(*t));
  // Two equal snapshots would not notice a text cut on both sides, so the loaded one is held
  // against the original 50 characters.
  EXPECT_EQ(loaded->GetAnnotationsArray()[0], longText.c_str());
}

TEST_F(RecTemplateFile, ARefusedLoadLeavesTheTemplateAsItWas) {
  // Valid values stand before the damaged protocol. A load that applied values as it read them
  // would leave mode 1 and study type "Neu" behind in place of Golden's mode 3 and "PSG".
  const std::string head = "[Version]\r\nMajor=2\r\nMinor=2\r\n[Base Parameters]\r\nQuilmara Mode=1\r\nStudy Type=Neu\r\n"
                           "Number of Processors=1\r\nNumber of Photic Stimulators=1\r\n[Processor 0]\r\nName=P\r\n";
  const char* damaged[] = {
      "[Protocol0]\r\nName=P\r\n",                                  // no step count
      "[Protocol0]\r\nName=P\r\nNumber of Steps=1\r\nStep0=3.0\r\n",  // a step of one field
      "[Protocol0]\r\nName=P\r\nNumber of Steps=2\r\nStep0=3.0,1\r\n",  // a step missing
      "[Protocol0]\r\nNumber of Steps=0\r\n",                       // no name
      // Frequencies the lamp cannot flash at, which the generator would hand on as whole numbers.
      "[Protocol0]\r\nName=P\r\nNumber of Steps=1\r\nStep0=100.0,120\r\n",
      "[Protocol0]\r\nName=P\r\nNumber of Steps=1\r\nStep0=-1,120\r\n",
      "[Protocol0]\r\nName=P\r\nNumber of Steps=1\r\nStep0=1e300,120\r\n",
      "[Protocol0]\r\nName=P\r\nNumber of Steps=1\r\nStep0=nan,120\r\n",
  };
  wbtest::AssertCounter quiet;
  for (const char* protocol : damaged) {
    SCOPED_TRACE(protocol);
    auto t = Golden(Path("D.TEM"));
    // Golden only binds the path and saves nothing, so the damaged text is the whole file.
    testsupport::WriteBytes(Path("D.TEM"), head + protocol);
    const std::string before = Snapshot(*t);
    EXPECT_EQ(t->LoadFromDisk(), 0);
    EXPECT_EQ(Snapshot(*t), before);
  }
  EXPECT_TRUE(quiet.Units().empty()) << "a damaged file is refused, not reported as a program error";
  // A count the file cannot hold.
  auto t = Golden(Path("C.TEM"));
  // The file is under a hundred bytes long but announces two thousand million texts; the load must
  // fail on the count and change nothing.
  testsupport::WriteBytes(Path("C.TEM"), "[Version]\r\nMajor=2\r\nMinor=2\r\n[Base Parameters]\r\nNumber of Annotations=2000000000\r\n");
  const std::string before = Snapshot(*t);
  EXPECT_EQ(t->LoadFromDisk(), 0);
  EXPECT_EQ(Snapshot(*t), before);
}

TEST_F(RecTemplateFile, SavingFailsWithoutAPathOrRoomAndLeavesTheFileAlone) {
  auto unbound = std::make_unique<CRecordingTemplate>("X");
  EXPECT_EQ(unbound->LoadFromDisk(), 0);
  EXPECT_EQ(unbound->SaveToDisk(), 0);

  const std::string old = "[Version]\r\nMajor=2\r\nMinor=2\r\n";
  auto t = Bound("F.TEM", old);
  // The list getters hand out the template's own lists, whose texts are not cut: three of 2 MiB outgrow the
  // 5 MiB text.
  Fill(t->GetAnnotationsArray(), TemplateFileTexts(3, std::string(2 << 20, 'a')));
  // A failed save shows in three places: the result, the flag that stays 0 and the old file, byte
  // for byte.
  EXPECT_EQ(t->SaveToDisk(), 0);
  EXPECT_EQ(t->GetToSaveObsSetgs(), 0);
  EXPECT_EQ(testsupport::ReadBytes(Path("F.TEM")), old);

  auto small = Bound("F.TEM");
  {
    // The limit holds only inside this block, so the read that follows runs without it. The old
    // file has 29 bytes, a saved template more than 100.
    testsupport::FileSizeLimit limit(100);
    // Without a working limit the save would succeed and replace the file, and the expectations
    // below would blame the wrong thing.
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(small->SaveToDisk(), 0);
  }
  EXPECT_EQ(testsupport::ReadBytes(Path("F.TEM")), old);
}

}  // namespace
