// The recording template's processor key filter object and its checks: the whole template, the calibration
// choice against calibration recordings of the calibration folder, the push-button times against the record
// length, and the processing plug-ins of the processing stand-in that the template switches on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "caltest.h"
#include "platform/ui/testdriver.h"
#include "procviewtest.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/recording/rectemplate.h"

namespace {

// The reason the manager gives for status 3.
constexpr char kGeneralFileReason[] =
    "Die Prozessorparameterdatei wurde in der Vorlage nicht spezifiziert oder kann nicht aufgerufen werden "
    "(m\xF6gliche Gr\xFCnde:Datei existiert nicht, Zugang verweigert, ung\xFCltiges Format).";

// A processor object of scripted class 0 (the test's reference).
IKvtProcessor* MakeProcessor() {
  // The result is checked with EXPECT because an ASSERT cannot be used in a function that returns
  // a value. After a failure the pointer may still be null, so the caller has to test it. The
  // caller also owns the reference and must call Release.
  IKvtProcessor* processor = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ScriptedProcessors[0], nullptr, CLSCTX_INPROC_SERVER, __uuidof(IKvtProcessor),
                             reinterpret_cast<void**>(&processor)),
            S_OK);
  return processor;
}

// Most tests start from a template of Passing(), change one thing and compare the returned message
// with the string resource of the expected number. GoogleTest builds a new fixture object for each
// test, so scripts, log and folder start afresh with every test.
class TemplateChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_env.Ready());
    uitest::StartToolkit();
    uitest::ClearScripts();
    // The result is dropped on purpose: boxes left from before must not be counted by a test that
    // expects an exact number of them.
    uitest::TakeMessageBoxes();
    ASSERT_EQ(CQuilmaraModes::SetMode(0), 1);
  }
  void TearDown() override {
    uitest::ClearScripts();
    // A dialog nobody scripted fails the test here, even when the expectations in its body held.
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
  }

  // A template on the stand-in's recording montage (or on the montage given), every optional part off, that
  // passes every check.
  std::unique_ptr<CRecordingTemplate> Passing(const CPhysicalMontage* montage = nullptr) {
    // The default factors pass the calibration check without a recording in the folder, and with
    // manual samples and push-buttons off the whole-template check ignores their times. A test
    // that wants one of these checked has to switch it on itself.
    auto t = std::make_unique<CRecordingTemplate>("Pruef");
    t->SetMontage(montage ? montage : m_env.file->GetPhysicalMontage(), 0);
    t->SetCalibrationFileName(CRecordingTemplate::kDefaultCalibrationFactors);
    t->SetManualSamplesOn(0);
    t->SetPushButtonsOn(0);
    return t;
  }
  // The template as its file holds it.
  std::string Saved(CRecordingTemplate& t) {
    // The template's full path is changed as a side effect. Callers compare two results of this
    // function, and because the same path is set each time, the path itself cannot make them
    // differ.
    const std::string path = m_folder / "abzug.TEM";
    t.SetTemplateFullPath(path.c_str());
    EXPECT_EQ(t.SaveToDisk(), 1);
    return testsupport::ReadBytes(path);
  }
  static std::string Text(UINT id) { return KvtLoadString(id); }
  int Releases(const std::string& name) const {
    // The whole log line must be equal, so the name has to be given exactly as the script has it,
    // for example "Eeg" for the line "Eeg Release".
    return static_cast<int>(std::count(m_env.library.Log().begin(), m_env.library.Log().end(), name + " Release"));
  }
  int Calls(const std::string& prefix) const {
    // Searching backwards from position 0 can match only at the start of the line. This makes it a
    // starts-with test, and whatever the log adds after the prefix does not matter.
    return static_cast<int>(std::count_if(m_env.library.Log().begin(), m_env.library.Log().end(),
                                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }

  procview::Surroundings m_env;
  testsupport::TempFolder m_folder{"rectemplatecheck"};
};

// ---------------------------------------------------------------------------------------------------------
// The key filter object

TEST_F(TemplateChecks, TheKeyFilterIsTheTemplatesFilterObject) {
  // Category 4 is one bit of the filter mask. The first mask 31 (binary 11111) contains it, so the
  // processor passes; after key 3 the mask is 27 (binary 11011), which lacks it, so the processor
  // is refused.
  m_env.Script(0).categories = 4;
  // The deleter calls Release instead of delete, so the COM reference is given back on every way
  // out, a failed ASSERT included.
  std::unique_ptr<IKvtProcessor, void (*)(IKvtProcessor*)> processor(MakeProcessor(),
                                                                       [](IKvtProcessor* p) { p->Release(); });
  ASSERT_TRUE(processor);
  auto t = std::make_unique<CRecordingTemplate>("Neu");
  CKeyBooleanFilter<IKvtProcessor>* filter = t->GetKeyFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetMask(), 31u);
  EXPECT_EQ(filter->GetKeyMode(), 0u);
  EXPECT_TRUE((*filter)(processor.get()));
  // The key replaces the low three bits and leaves 24 standing: key 3 gives 24 + 3 = 27, and key 5
  // further down gives 24 + 5 = 29. The filter object itself is changed, not exchanged, so the
  // pointer fetched above sees the new mask.
  t->SetFilterKey(3);
  EXPECT_EQ(filter->GetMask(), 27u);
  EXPECT_FALSE((*filter)(processor.get()));
  t->SetFilterMode(1);
  EXPECT_EQ(filter->GetKeyMode(), 1u);

  // Replaced by none: the old filter is the caller's, the template answers 0 and Copy makes a new one.
  std::unique_ptr<CKeyBooleanFilter<IKvtProcessor>> old(t->GetKeyFilter());
  // The old filter has to be fetched before this call. Afterwards the template no longer knows it,
  // GetKeyFilter answers null, and nobody could delete it.
  t->SetKeyFilter(nullptr);
  EXPECT_EQ(t->GetKeyFilter(), nullptr);
  EXPECT_EQ(t->GetFilterKey(), 0u);
  EXPECT_EQ(t->GetFilterMode(), 0u);
  auto source = std::make_unique<CRecordingTemplate>("Quelle");
  source->SetFilterKey(5);
  source->SetFilterMode(2);
  EXPECT_EQ(source->GetFilterKey(), 29u);
  ASSERT_EQ(t->Copy(source.get()), 1);
  ASSERT_NE(t->GetKeyFilter(), nullptr);
  // The copy needs a filter object of its own. Each template deletes the filter it holds, so a
  // shared one would be deleted twice.
  EXPECT_NE(t->GetKeyFilter(), source->GetKeyFilter());
  EXPECT_EQ(t->GetKeyFilter()->GetMask(), 29u);
  EXPECT_EQ(t->GetKeyFilter()->GetKeyMode(), 2u);
  EXPECT_EQ(old->GetMask(), 27u) << "the replaced filter stays as it was";

  // A filter handed over is the template's (deleted with it; the sanitizer build would see a leak); the one
  // it replaces is the caller's.
  std::unique_ptr<CKeyBooleanFilter<IKvtProcessor>> copied(t->GetKeyFilter());
  // release() gives up the test's ownership at the moment the template takes over; with get() both
  // would delete the filter. The one replaced here is already held by the pointer above.
  t->SetKeyFilter(old.release());
  EXPECT_EQ(t->GetFilterKey(), 27u);
  EXPECT_EQ(t->GetFilterMode(), 1u);
  // Setting the mode of a template without a filter makes one of mask 24 first.
  std::unique_ptr<CKeyBooleanFilter<IKvtProcessor>> returned(t->GetKeyFilter());
  t->SetKeyFilter(nullptr);
  t->SetFilterMode(2);
  ASSERT_NE(t->GetKeyFilter(), nullptr);
  // 24 is the mask with no key bits set, as no key was ever chosen for this new filter.
  EXPECT_EQ(t->GetFilterKey(), 24u);
  EXPECT_EQ(t->GetFilterMode(), 2u);
}

// ---------------------------------------------------------------------------------------------------------
// The whole template

TEST_F(TemplateChecks, EachFaultGivesItsMessageAndNoCheckChangesTheTemplate) {
  const auto noCopy = [](CRecordingTemplate& t) { t.SetMontage(nullptr, 0); };
  // Each case spoils a passing template in one respect. The restart cases probe the limits: 24
  // hours and a count of 200 still pass, while 0 or 25 hours and a count of 0 or 201 are refused.
  // "12abc" passes, so letters after the number do no harm. A negative start or stop text is
  // refused even with its flag off.
  const struct {
    const char* what;
    std::function<void(CRecordingTemplate&)> make;
    std::string message;  // empty: passes
  } cases[] = {
      {"passes", [](CRecordingTemplate&) {}, ""},
      {"no montage copy", noCopy, Text(23502)},
      {"no recording montage",
       [](CRecordingTemplate& t) {
         // This set has an electrode but no recording montage, hence the index -1. It is local to
         // the lambda and gone before the check runs, so the template must work on its own copy.
         CPhysicalMontage set("Nur Elektroden", 0);
         set.AddElectrode("C3", CPhysicalMontage::GetStdElecPosition("Cz"));
         t.SetMontage(&set, -1);
       },
       Text(23503)},
      {"empty calibration choice", [](CRecordingTemplate& t) { t.SetCalibrationFileName(""); }, Text(23504)},
      {"calibration check fails",
       [](CRecordingTemplate& t) {
         // An ICU template may not calibrate every recording. The whole-template check puts a line
         // of its own before the reason that the calibration check gives.
         t.SetICUTemplate(1);
         t.SetCalibrationFileName(CRecordingTemplate::kCalibrateEveryRecording);
       },
       "Ung\xFCltige Kalibrationsdatei.\n" + Text(23076)},
      {"start text negative, flags off", [](CRecordingTemplate& t) { t.SetStartTimeString("-01:00:00"); },
       Text(23540)},
      {"stop text negative, flags off", [](CRecordingTemplate& t) { t.SetStopTimeString("-5"); }, Text(23540)},
      {"start text negative, start flag on",
       [](CRecordingTemplate& t) {
         t.SetStartTimeOn(1);
         t.SetStartTimeString("-06:00:00");
       },
       Text(23540)},
      {"restart 0", [](CRecordingTemplate& t) { t.SetReStartTimeOn(1); t.SetReStartTime("0"); t.SetReStartCount("1"); },
       Text(23525)},
      {"restart 25",
       [](CRecordingTemplate& t) { t.SetReStartTimeOn(1); t.SetReStartTime("25"); t.SetReStartCount("1"); },
       Text(23525)},
      {"restart 24 x 200",
       [](CRecordingTemplate& t) { t.SetReStartTimeOn(1); t.SetReStartTime("24"); t.SetReStartCount("200"); }, ""},
      {"restart 12 and letters",
       [](CRecordingTemplate& t) { t.SetReStartTimeOn(1); t.SetReStartTime("12abc"); t.SetReStartCount("3"); }, ""},
      {"restart count 201",
       [](CRecordingTemplate& t) { t.SetReStartTimeOn(1); t.SetReStartTime("12"); t.SetReStartCount("201"); },
       Text(23526)},
      {"restart count 0 (the defaults)", [](CRecordingTemplate& t) { t.SetReStartTimeOn(1); }, Text(23526)},
      {"restart values ignored when off", [](CRecordingTemplate& t) { t.SetReStartTime("0"); }, ""},
      {"manual lead negative",
       [](CRecordingTemplate& t) { t.SetManualSamplesOn(1); t.SetDelayBeforeManual("-00:00:10"); }, Text(23529)},
      {"manual lead no time span",
       [](CRecordingTemplate& t) { t.SetManualSamplesOn(1); t.SetDelayBeforeManual("zehn"); }, Text(23528)},
      {"manual lead fine", [](CRecordingTemplate& t) { t.SetManualSamplesOn(1); t.SetDelayBeforeManual("00:00:10"); },
       ""},
      {"push-button check fails",
       [](CRecordingTemplate& t) {
         // The times are looked at only because the push-buttons are on. Their message comes
         // through unchanged, without a line before it as for the calibration.
         t.SetPushButtonsOn(1);
         t.SetDelayBeforePB("00:00:00");
         t.SetDelayAfterPB("00:00:00");
       },
       Text(60158)},
      {"push-button times ignored when off", [](CRecordingTemplate& t) { t.SetDelayBeforePB("-1"); }, ""},
      {"processor check fails",
       [](CRecordingTemplate& t) { t.AddProcessor("ID-Eeg", 1, "Rec", "", "", 0); },
       "Die Analyse <ID-Eeg> ist nicht bereit.\n" + std::string(kGeneralFileReason)},
  };
  // Processor 0 reports status 3 throughout the loop, yet only the last case adds it to the
  // template. The other cases therefore also show that a processor the template does not name is
  // no obstacle.
  m_env.Scripted(0, "Eeg").setParametersStatus = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = Passing();
    c.make(*t);
    // Taken after the fault is made, so that the comparison below covers the check alone and not
    // the change made by the case.
    const std::string before = Saved(*t);
    // The old text makes a check that fails without writing a message visible, since "alt" matches
    // no expected text.
    CString message = "alt";
    const int passed = t->ValidateParameters(nullptr, nullptr, message, 0);
    EXPECT_EQ(passed, c.message.empty() ? 1 : 0);
    if (!c.message.empty()) {
      EXPECT_EQ(std::string(message), c.message);
    }
    EXPECT_EQ(Saved(*t), before);
  }
}

TEST_F(TemplateChecks, AutomaticStopLiesAfterTheStartAndWithinADay) {
  // The stop must lie after the start and at most 24 hours later. From 22:00 on, 06:00 the next
  // day is 8 hours and passes, 22:00 the next day is exactly 24 and still passes, and 23:00 is 25
  // and gives 23507. An equal or earlier stop gives 23506, as do texts that are no dates. With
  // just one flag on, the two are not compared.
  const struct {
    const char* startDate;
    const char* startTime;
    const char* stopDate;
    const char* stopTime;
    int onFlags;  // 3: both on
    UINT message;  // 0: passes
  } cases[] = {
      {"2024-03-01", "22:00:00", "2024-03-02", "06:00:00", 3, 0},
      {"2024-03-01", "22:00:00", "2024-03-01", "21:00:00", 3, 23506},
      {"2024-03-01", "22:00:00", "2024-03-01", "22:00:00", 3, 23506},
      {"2024-03-01", "22:00:00", "2024-03-02", "23:00:00", 3, 23507},
      {"2024-03-01", "22:00:00", "2024-03-02", "22:00:00", 3, 0},
      {"gestern", "abend", "heute", "morgen", 3, 23506},
      {"2024-03-01", "22:00:00", "2024-03-01", "21:00:00", 1, 0},
      {"2024-03-01", "22:00:00", "2024-03-01", "21:00:00", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stopDate) + " " + c.stopTime + " flags " + std::to_string(c.onFlags));
    auto t = Passing();
    t->SetStartTimeOn(c.onFlags & 1);
    // The shift turns the bit value 2 into 1, so both setters receive 0 or 1. Flag value 1 is the
    // start alone, 2 the stop alone.
    t->SetStopTimeOn((c.onFlags & 2) >> 1);
    t->SetStartDateString(c.startDate);
    t->SetStartTimeString(c.startTime);
    t->SetStopDateString(c.stopDate);
    t->SetStopTimeString(c.stopTime);
    CString message;
    EXPECT_EQ(t->ValidateParameters(nullptr, nullptr, message, 0), c.message ? 0 : 1);
    if (c.message) {
      EXPECT_EQ(std::string(message), Text(c.message));
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// The calibration choice

class CalibrationChecks : public TemplateChecks {
 protected:
  // The base class goes first because it readies the surroundings and the toolkit. The montage has
  // the three channels of ThreeEeg(), the measure for the recordings that the tests make.
  void SetUp() override {
    TemplateChecks::SetUp();
    m_calibration = caltest::CalibrationFolder();
    m_montage.reset(caltest::MakeMontage("Kal", "Ableitung", caltest::ThreeEeg()));
  }
  void TearDown() override {
    // The three names are removed whether or not the test made them, so a recording left by one
    // test cannot be found by the next. A test that makes a further recording must add its name
    // here.
    for (const char* name : {"PASST", "ZWEI", "EINHEIT"}) caltest::RemoveRecording(name);
    TemplateChecks::TearDown();
  }
  // Must end with a path separator, since file names are appended to it directly.
  std::string m_calibration;
  std::unique_ptr<CPhysicalMontage> m_montage;
};

TEST_F(CalibrationChecks, TheChoiceMustNameARecordingThatFitsTheMontage) {
  // PASST has the same three channels as the montage. ZWEI has two and is refused with 23510.
  // EINHEIT has three, but the last number of its second channel is 2 instead of 1, which gives
  // 23511.
  caltest::MakeCalibrationFile(m_calibration + "PASST.SIG", caltest::ThreeEeg(), 2, false);
  caltest::MakeCalibrationFile(m_calibration + "ZWEI.SIG", {{"E1", "", 1, 1}, {"E2", "", 1, 1}}, 2, false);
  caltest::MakeCalibrationFile(m_calibration + "EINHEIT.SIG", {{"E1", "", 1, 1}, {"E2", "", 1, 2}, {"E3", "", 1, 1}}, 2,
                               false);
  const struct {
    const char* choice;
    int icu;
    UINT message;  // 0: passes
  } cases[] = {
      {"Default Calibration Factors", 0, 0},    {"Default Calibration Factors", 1, 0},
      {"Calibrate Every Recording", 0, 0},      {"Calibrate Every Recording", 1, 23076},
      {"ZWEI.SIG", 0, 23510},                   {"EINHEIT.SIG", 0, 23511},
      {"PASST.SIG", 0, 0},                      {"PASST.SIG", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.choice) + " icu " + std::to_string(c.icu));
    auto t = Passing(m_montage.get());
    t->SetICUTemplate(c.icu);
    t->SetCalibrationFileName(c.choice);
    CString message;
    // The part is called directly here, so the message is the bare reason, without the line that
    // the whole-template check puts before it.
    EXPECT_EQ(t->ValidateCalibrationFile(nullptr, message), c.message ? 0 : 1);
    if (c.message) {
      EXPECT_EQ(std::string(message), Text(c.message));
    }
  }
  // Each recording was closed again: it can be removed and made anew.
  caltest::RemoveRecording("PASST");
  EXPECT_FALSE(caltest::RecordingExists("PASST"));
  // A recording that opens but does not fit is reported through the message alone; no box may
  // appear.
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(CalibrationChecks, AMissingRecordingIsNamedAfterTheFactorysOwnMessage) {
  auto t = Passing(m_montage.get());
  t->SetCalibrationFileName("FEHLT.SIG");
  // The answer has to be queued beforehand, because the factory shows its box while the check
  // below is still running.
  uitest::AnswerMessageBox(IDOK);
  CString message;
  EXPECT_EQ(t->ValidateCalibrationFile(nullptr, message), 0);
  const std::string path = std::string(CCalibrationDlg::CalibrationFolder()) + "FEHLT.SIG";
  CString expected;
  // The resource text has a placeholder for the path, so the expected message is built with the
  // full path and not with the bare file name of the choice.
  expected.Format(KvtLoadString(23509), path.c_str());
  EXPECT_EQ(message, expected);
  EXPECT_EQ(uitest::TakeMessageBoxTexts().size(), 1u) << "the factory's own message";
}

TEST_F(CalibrationChecks, ThePartsWithoutAMontageTakeTheCopysOrFail) {
  caltest::MakeCalibrationFile(m_calibration + "ZWEI.SIG", {{"E1", "", 1, 1}, {"E2", "", 1, 1}}, 2, false);
  auto t = Passing(m_montage.get());
  t->SetCalibrationFileName("ZWEI.SIG");
  CString message;
  EXPECT_EQ(t->ValidateCalibrationFile(nullptr, message), 0);
  EXPECT_EQ(std::string(message), Text(23510)) << "the copy's montage of three channels";
  // A montage given is the one compared: the stand-in's second channel is of another type.
  EXPECT_EQ(t->ValidateCalibrationFile(proctest::MontageOf(m_env.file.get()), message), 0);
  // 23511 instead of 23510 shows that the given montage was used: its channel count agrees with
  // the two of the recording, and the comparison goes on to the channels themselves.
  EXPECT_EQ(std::string(message), Text(23511));

  // Without a copy and without a montage argument nothing is left to check against. Each part then
  // answers 23508, whereas ValidateParameters answers 23502 for a template in this state.
  t->SetMontage(nullptr, 0);
  // The three checks take different arguments. The lambdas bring them to one signature so that a
  // single loop can run them.
  const std::vector<std::function<int(CString&)>> parts = {
      [&](CString& m) { return t->ValidateCalibrationFile(nullptr, m); },
      [&](CString& m) { return t->ValidatePBParam(nullptr, m); },
      [&](CString& m) { return t->ValidateProcessors(nullptr, nullptr, nullptr, m, 0); },
  };
  for (const auto& part : parts) {
    message = "alt";
    EXPECT_EQ(part(message), 0);
    EXPECT_EQ(std::string(message), Text(23508));
  }
}

// ---------------------------------------------------------------------------------------------------------
// The push-button times

TEST_F(TemplateChecks, PushButtonTimesMustExceedTwoAndAHalfRecords) {
  // Records of one second: 64 samples per record at 64 Hz.
  CPhysicalMontage second("Sekunde", 0);
  second.AddElectrode("C3", CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = second.CreateRecordingMontage();
  recording->SetMontageName("Rec");
  ASSERT_EQ(recording->SetBaseFrequency(64), 1);
  ASSERT_EQ(recording->AddChannel("C3", "", 1, 1, 64, 0, 0, ""), 1);
  // The expected results below rest on this value: 64 samples at 64 Hz make a record of one
  // second.
  ASSERT_EQ(recording->GetSamplesRecord(), 64u);
  // Records of a quarter second: the stand-in's recording (64 samples at 256 Hz).
  const CRecordingMontage* quarter = proctest::MontageOf(m_env.file.get());
  // The sum of both times must be more than 2.5 records. For one-second records that is 2.5 s: 1 +
  // 1 = 2 is refused, 2 + 1 = 3 passes. For quarter-second records it is 0.625 s, and a sum of
  // exactly 0.625 is still refused. Two zero times have their own message, 60158, but pass in an
  // ICU template. A negative or unreadable time is refused there as well.
  const struct {
    const CRecordingMontage* montage;
    const char* before;
    const char* after;
    int icu;
    UINT message;  // 0: passes
  } cases[] = {
      {recording, "00:00:01", "00:00:01", 0, 60159}, {recording, "00:00:02", "00:00:01", 0, 0},
      {recording, "00:00:00", "00:00:00", 0, 60158}, {recording, "00:00:00", "00:00:00", 1, 0},
      {recording, "-00:00:01", "00:00:05", 0, 23530}, {recording, "00:00:05", "-00:00:01", 1, 23530},
      {recording, "1:xx", "00:00:05", 0, 23527},     {recording, "00:00:05", "1:xx", 1, 23527},
      {quarter, "00:00:00", "00:00:01", 0, 0},        {quarter, "00:00:00", "0.625", 0, 60159},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " + " + c.after + " icu " + std::to_string(c.icu));
    auto t = Passing();
    t->SetICUTemplate(c.icu);
    t->SetDelayBeforePB(c.before);
    t->SetDelayAfterPB(c.after);
    CString message;
    // Passing() switched the push-buttons off, yet the times are checked: the switch counts for
    // ValidateParameters, not for this part. The montage handed in decides the record length, not
    // the template's copy.
    EXPECT_EQ(t->ValidatePBParam(c.montage, message), c.message ? 0 : 1);
    if (c.message) {
      EXPECT_EQ(std::string(message), Text(c.message));
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// The processing plug-ins

TEST_F(TemplateChecks, OnlyTheProcessorsTheFilterPassesAreChecked) {
  m_env.Scripted(0, "Eeg", 1);
  // Status 3 would fail the check, so the result tells whether this processor was looked at.
  m_env.Scripted(1, "Schlaf", 4).setParametersStatus = 3;
  auto t = Passing();
  t->AddProcessor("ID-Eeg", 1, "Rec", "", "", 0);
  t->AddProcessor("ID-Schlaf", 1, "Rec", "", "", 0);
  // Key 1 gives the mask 25 (binary 11001), which holds category 1 but not 4. Eeg is checked and
  // the faulty Schlaf is left out.
  t->SetFilterKey(1);
  CString message;
  EXPECT_EQ(t->ValidateProcessors(nullptr, nullptr, nullptr, message, 0), 1) << message;
  EXPECT_EQ(Calls("Schlaf SetParameters"), 0);
  EXPECT_EQ(Calls("Eeg SetParameters"), 1);

  // Key 5 gives the mask 29 (binary 11101), which holds 1 and 4. Schlaf is now checked too, and
  // its status makes the result 0.
  t->SetFilterKey(5);
  EXPECT_EQ(t->ValidateProcessors(nullptr, nullptr, nullptr, message, 0), 0);
  EXPECT_EQ(std::string(message), "Die Analyse <ID-Schlaf> ist nicht bereit.\n" + std::string(kGeneralFileReason));
  // Key mode 1 lets nothing through.
  t->SetFilterMode(1);
  // Passes although Schlaf still reports status 3, because with no processor let through there is
  // nothing to refuse.
  EXPECT_EQ(t->ValidateProcessors(nullptr, nullptr, nullptr, message, 0), 1);
  // Every run released both processors.
  EXPECT_EQ(Releases("Eeg"), 3);
  // Three runs give three releases, the first one included, where the filter left Schlaf out: a
  // filtered processor is still created and has to be released.
  EXPECT_EQ(Releases("Schlaf"), 3);
}

TEST_F(TemplateChecks, ProcessorFaultsNameTheProcessor) {
  // An inactive processor, or one the template does not name, may report any of these faults
  // without harm. The additional parameter file is a fault only when the processor is active and
  // dbLess is 1.
  const struct {
    const char* what;
    std::function<void(ProcessorScript&, CRecordingTemplate&)> make;
    int dbLess;
    std::string message;  // empty: passes
  } cases[] = {
      {"ready", [](ProcessorScript&, CRecordingTemplate& t) { t.AddProcessor("ID-Eeg", 1, "Rec", "", "", 0); }, 0, ""},
      {"not ready but inactive",
       [](ProcessorScript& s, CRecordingTemplate& t) {
         s.setParametersStatus = 3;
         t.AddProcessor("ID-Eeg", 0, "Rec", "", "", 0);
       },
       0, ""},
      {"unknown to the template (inactive)", [](ProcessorScript& s, CRecordingTemplate&) { s.setParametersStatus = 3; },
       0, ""},
      {"not ready",
       [](ProcessorScript& s, CRecordingTemplate& t) {
         s.setParametersStatus = 3;
         t.AddProcessor("ID-Eeg", 1, "Rec", "", "", 0);
       },
       0, "Die Analyse <ID-Eeg> ist nicht bereit.\n" + std::string(kGeneralFileReason)},
      {"additional parameters without the catalogue",
       [](ProcessorScript& s, CRecordingTemplate& t) {
         s.specs.SetUsesAdditionalParameterFile(1);
         t.AddProcessor("ID-Eeg", 1, "Rec", "", "", 0);
       },
       1,
       "ID-Eeg Erkennung ist aktiviert, kann aber in einer Nicht-Datenbank-Aufzeichnung nicht verwendet werden. "
       "Bitte dekativieren Sie das Ger\xE4t bevor Sie fortfahren."},
      {"additional parameters with the catalogue",
       [](ProcessorScript& s, CRecordingTemplate& t) {
         s.specs.SetUsesAdditionalParameterFile(1);
         t.AddProcessor("ID-Eeg", 1, "Rec", "", "", 0);
       },
       0, ""},
      {"additional parameters, inactive, without the catalogue",
       [](ProcessorScript& s, CRecordingTemplate& t) {
         s.specs.SetUsesAdditionalParameterFile(1);
         t.AddProcessor("ID-Eeg", 0, "Rec", "", "", 0);
       },
       1, ""},
      {"set-up refused",
       [](ProcessorScript& s, CRecordingTemplate& t) {
         // The processor's own text becomes the whole message, without the line naming the
         // analysis that status 3 gets.
         s.initSettingsResult = 1;
         s.initSettingsText = "kein Signal";
         t.AddProcessor("ID-Eeg", 1, "Rec", "", "", 0);
       },
       0, "kein Signal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessorScript& script = m_env.Scripted(0, "Eeg");
    // Assigning a fresh script wipes what the case before had set, but also name, id and category,
    // so these are set again. The case's own change must come after this, or it would be lost.
    script = ProcessorScript{};
    script.name = "Eeg";
    script.ids[0] = "ID-Eeg";
    script.categories = 1;
    script.specs.SetRunsDuringRecording(1);
    // Without this the releases of earlier cases would be counted too, and the expected count of 1
    // below would hold for the first case alone.
    m_env.library.Log().clear();
    auto t = Passing();
    c.make(script, *t);
    CString message;
    EXPECT_EQ(t->ValidateProcessors(nullptr, nullptr, nullptr, message, c.dbLess), c.message.empty() ? 1 : 0);
    // Compared for passing cases as well: a check that passes must leave the message empty.
    EXPECT_EQ(std::string(message), c.message);
    EXPECT_EQ(Releases("Eeg"), 1) << "the manager is gone";
  }
}

}  // namespace
