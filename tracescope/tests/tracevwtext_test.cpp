// The trace view's marked sections saved as text: the header with the channels and their filters, a line per
// sample of every selection, the save dialog, cancelling and a file that cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "inloop.h"
#include "platform/base/paths.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/testdriver.h"
#include "testsupport/filesizelimit.h"
#include "traceviewtest.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/logmtg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

constexpr UINT kSaveAsText = 33049;

// Channel c holds 1000 c + its sample number, stored one to one: every value names where it came from.
float TextRamp(UINT channel, LONG sample) { return static_cast<float>(1000 * channel + sample); }

// Fp1, C3 (both EEG) and EKG (type 2); the patient's name holds a quotation mark.
SignalSpec ThreeTextChannels() {
  SignalSpec signal;
  signal.channels = {{"Fp1", 1, 256}, {"C3", 1, 256}, {"EKG", 2, 256}};
  signal.adMin = -32768;
  signal.worldMin = -32768.0f;
  signal.adMax = 32767;
  signal.worldMax = 32767.0f;
  signal.value = TextRamp;
  signal.firstName = "Anna \"Nan\"";
  signal.lastName = "Berg";
  return signal;
}

// The file's lines without their line ends (the file is text: CR LF).
std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.empty() ? '\0' : line.back(), '\r') << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class TraceViewText : public traceviewtest::TraceViewTest {
 protected:
  // Records of 64 samples (four unless given); the selections over samples 10 to 12 and 100 to 101; C3
  // hidden; no filters.
  ProbeView* OpenThree(LONG records = 4) {
    MakeProgram();
    ProbeView* view = Open(records, {}, {}, ThreeTextChannels());
    if (view == nullptr) return nullptr;
    CVSigFile* set = doc->GetVSigFile();
    set->AddSelection(10, 12, 0);
    set->AddSelection(100, 101, 0);
    CDspFile* file = view->GetDspFile();
    file->ShowChannel(1, 0);
    // No display filter unless a test sets them: the values are the samples.
    EXPECT_TRUE(file->SetMontageWithFilters(file->GetMontage(), nullptr, nullptr, nullptr));
    uitest::PumpMessages();
    return view;
  }
  // The data line of a sample: its clock time and the values of Fp1 and EKG.
  static std::string DataLine(LONG sample) {
    char line[128];
    const CSDateTime time = filesettest::TimeOf(static_cast<double>(sample));
    snprintf(line, sizeof line, "%s,%f,%f", time.AsString(1), static_cast<double>(TextRamp(0, sample)),
             static_cast<double>(TextRamp(2, sample)));
    return line;
  }
  std::string Out(const char* name) const { return Path(name); }
};

TEST_F(TraceViewText, TheHeaderNamesTheRecordingAndTheChannelsWithTheirFilters) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  // A high pass for the EEG (0.50 keeps its decimals), an IIR low pass for the EEG and an FIR one for the
  // EKG, a band reject for every trace.
  CFilter low;
  low.SetName("HP");
  low.SetFilterType(2);
  low.Add(256, 1, "", 1, 2, 0.5f, 128.0f);
  CFilter high;
  high.SetName("TP");
  high.SetFilterType(1);
  high.Add(256, 1, "", 1, 4, 0.0f, 35.0f);
  high.Add(256, 2, "", 2, 31, 0.0f, 70.0f);
  CFilter notch;
  notch.SetName("Kerbe");
  notch.SetFilterType(4);
  notch.Add(256, 0, "", 2, 63, 49.5f, 51.0f);
  CDspFile* file = view->GetDspFile();
  ASSERT_TRUE(file->SetMontageWithFilters(file->GetMontage(), &low, &high, &notch));
  ASSERT_TRUE(view->WriteSelectionAsText(Out("head.txt").c_str()));

  const std::string hp = KvtGetFilterTypeName(2);
  const std::string lp = KvtGetFilterTypeName(1);
  const std::string br = KvtGetFilterTypeName(4);
  const std::string eeg = std::string(KvtGetTraceTypeName(1)) + "," + KvtGetUnitName(file->GetMontage()->GetUnit(0));
  const std::string ekg = std::string(KvtGetTraceTypeName(2)) + "," + KvtGetUnitName(file->GetMontage()->GetUnit(2));
  const std::string montage = file->GetMontage()->GetMontageName();
  const std::vector<std::string> golden = {
      "\"File name\", \"rec.sig\"",
      "\"Montage\", \"" + montage + "\"",
      "\"Patient name\", \"Anna \"\"Nan\"\" Berg\"",
      "\"Recorded at\", \"Labor\"",
      "\"Date recorded\", 2020-05-04",
      "\"Time recorded\", 10:00:00",
      "",
      "\"Channels information:\"",
      "\"#1 Fp1," + eeg + ",256 Hz\"",
      "\"Filter1: HP(IIR," + hp + ",Order = 2,CutFreq = 0.50Hz)\"",
      "\"Filter2: TP(IIR," + lp + ",Order = 4,CutFreq = 35 Hz)\"",
      "\"Filter3: Kerbe(FIR," + br + ",Order = 63,CutFreq1 = 49.50Hz,CutFreq2 = 51 Hz)\"",
      "\"#2 EKG," + ekg + ",256 Hz\"",
      "\"Filter1: None\"",
      "\"Filter2: TP(FIR," + lp + ",Order = 31,CutFreq = 0Hz)\"",
      "\"Filter3: Kerbe(FIR," + br + ",Order = 63,CutFreq1 = 49.50Hz,CutFreq2 = 51 Hz)\"",
      "",
      "\"TIME\", \"Fp1\", \"EKG\"",
  };
  const std::vector<std::string> lines = FileLines(Out("head.txt"));
  ASSERT_EQ(lines.size(), golden.size() + 5);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(golden.size())),
            golden);
  // The filtered values follow, a line per sample: three of the first selection, two of the second.
  const std::vector<LONG> samples = {10, 11, 12, 100, 101};
  for (size_t i = 0; i < samples.size(); ++i)
    EXPECT_EQ(lines[golden.size() + i].substr(0, 12), DataLine(samples[i]).substr(0, 12)) << i;
}

TEST_F(TraceViewText, EachSampleOfTheSelectionsIsALineOfTheShownRows) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  CDspFile* file = view->GetDspFile();
  // A page of fewer points than samples per record that starts inside its record (scrolled by a share of a
  // page).
  file->SetPointsPerRecord(file->GetPointsPerRecord() / 4);
  const int pointsBefore = file->GetPointsPerRecord();
  ASSERT_GT(pointsBefore, 2);
  view->SetPointOffset(static_cast<UINT>(pointsBefore / 2));
  ASSERT_TRUE(view->WriteSelectionAsText(Out("values.txt").c_str()));
  // The view's own display file and its page start are left as they were.
  EXPECT_EQ(file->GetPointsPerRecord(), pointsBefore);
  EXPECT_EQ(view->GetPointOffset(), pointsBefore / 2);

  const std::vector<std::string> lines = FileLines(Out("values.txt"));
  ASSERT_GE(lines.size(), 5u);
  const std::vector<std::string> data(lines.end() - 5, lines.end());
  EXPECT_EQ(lines[lines.size() - 6], "\"TIME\", \"Fp1\", \"EKG\"");
  EXPECT_EQ(data, (std::vector<std::string>{DataLine(10), DataLine(11), DataLine(12), DataLine(100), DataLine(101)}));
  EXPECT_EQ(data[0], "10:00:00.039,10.000000,2010.000000");
}

TEST_F(TraceViewText, TheCommandAsksForTheFileInTheRecordingsFolder) {
  uitest::TakeUnexpectedDialogs();  // those of earlier tests
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  // Enabled exactly while there are selections.
  EXPECT_TRUE(Update(view, kSaveAsText).enabled);
  doc->GetVSigFile()->RemoveSelectionRange(0, 2147483647);
  EXPECT_FALSE(Update(view, kSaveAsText).enabled);
  doc->GetVSigFile()->AddSelection(10, 12, 0);
  EXPECT_TRUE(Update(view, kSaveAsText).enabled);

  char before[4096];
  ASSERT_GT(GetCurrentDirectory(sizeof before, before), 0u);
  uitest::DialogDriver::Request asked;
  CString folderDuring;
  const std::string chosen = Out("chosen.txt");
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    asked = d.Asked();
    char during[4096];
    GetCurrentDirectory(sizeof during, during);
    folderDuring = during;
    d.AnswerPath(chosen.c_str());
  });
  view->SendMessage(WM_COMMAND, kSaveAsText, 0);
  EXPECT_FALSE(asked.open);
  EXPECT_EQ(asked.filter, CString(KvtLoadString(5102)) + " (*.txt)|*.txt");
  EXPECT_EQ(asked.defaultExtension.TrimLeft('.'), "txt");
  EXPECT_EQ(asked.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  // The dialog opened in the recording's folder; the process's folder is back afterwards.
  const std::filesystem::path recordingFolder = std::filesystem::path(Path("rec.sig")).parent_path();
  EXPECT_TRUE(std::filesystem::equivalent(shelltest::Native(folderDuring), recordingFolder)) << folderDuring;
  char after[4096];
  GetCurrentDirectory(sizeof after, after);
  EXPECT_STREQ(after, before);
  EXPECT_EQ(FileLines(chosen).back(), DataLine(12));
  EXPECT_EQ(uitest::TakeUnexpectedDialogs(), std::vector<CString>{});

  // Cancel: nothing is written, the folder is back.
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) { d.End(IDCANCEL); });
  std::filesystem::remove(chosen);
  view->SendMessage(WM_COMMAND, kSaveAsText, 0);
  EXPECT_FALSE(std::filesystem::exists(chosen));
  GetCurrentDirectory(sizeof after, after);
  EXPECT_STREQ(after, before);
  EXPECT_EQ(uitest::TakeUnexpectedDialogs(), std::vector<CString>{});
}

TEST_F(TraceViewText, CancellingAsksWhetherToStop) {
  // 25,600 lines: the export is still running when the reader cancels.
  constexpr LONG kSamples = 400 * 64;
  ProbeView* view = OpenThree(400);
  ASSERT_NE(view, nullptr);
  doc->GetVSigFile()->AddSelection(0, kSamples - 1, 0);
  const std::string title = KvtLoadString(5101);
  const std::string ask = KvtLoadString(5118);
  auto cancel = [](HWND progress) { uitest::DialogDriver(progress).Click(IDCANCEL); };

  // Yes: the partial file goes.
  {
    shelltest::InLoop inLoop(title.c_str(), cancel);
    uitest::AnswerMessageBox(IDYES);
    EXPECT_FALSE(view->WriteSelectionAsText(Out("stopped.txt").c_str()));
    EXPECT_TRUE(inLoop.acted);
  }
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{ask});
  EXPECT_FALSE(std::filesystem::exists(Out("stopped.txt")));

  // No: the export goes on with the next sample; every sample once.
  {
    shelltest::InLoop inLoop(title.c_str(), cancel);
    uitest::AnswerMessageBox(IDNO);
    EXPECT_TRUE(view->WriteSelectionAsText(Out("resumed.txt").c_str()));
    EXPECT_TRUE(inLoop.acted);
  }
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{ask});
  const std::vector<std::string> lines = FileLines(Out("resumed.txt"));
  ASSERT_GE(lines.size(), static_cast<size_t>(kSamples));
  const std::vector<std::string> data(lines.end() - kSamples, lines.end());
  for (LONG s = 0; s < kSamples; ++s) ASSERT_EQ(data[static_cast<size_t>(s)], DataLine(s)) << s;
}

TEST_F(TraceViewText, AFailedWriteIsReportedAndLeavesNoFile) {
  ProbeView* view = OpenThree(400);
  ASSERT_NE(view, nullptr);
  doc->GetVSigFile()->AddSelection(0, 400 * 64 - 1, 0);
  {
    // A full medium after 64 KB of the export's 1.2 MB.
    testsupport::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Active());
    EXPECT_FALSE(view->WriteSelectionAsText(Out("full.txt").c_str()));
  }
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].text.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(Out("full.txt")));
}

TEST_F(TraceViewText, AFileThatCannotBeMadeIsReported) {
  ProbeView* view = OpenThree();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->WriteSelectionAsText(Out("missing/out.txt").c_str()));
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{KvtLoadString(5100)});
  EXPECT_FALSE(std::filesystem::exists(Out("missing")));
}

}  // namespace
