// The preparation of a calibration file for editing (the calibration dialog's working copy of it: a new
// recording in the calibration folder, every record copied record by record, the calibration events carried
// over) against the signal-file layer's copy of the same recording.
//
// The automatic calibration's handling of the device's records, 128 channels of 64 samples at 2,048 Hz (a
// record every 31 ms): each appended to the temporary recording, converted to volts, tracked and its column
// painted by the trace window on the raster back end; one record a message, and a queue of 200 records
// drained by one message. The times of single messages are kept for their 99th percentile, in wall time
// (p99_ms) and in the process's processor time (p99_cpu_ms).
//
// The calibration file holds ten automatic calibrations of 60 s of 128 channels at 1,024 Hz, about 157 MB of
// samples, with their calibration events: a recording start, the section over all records and a label per
// channel and calibration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/calibration/calautodlg.h"
#include "workbench/calibration/calibrationdlg.h"

namespace {

constexpr UINT kChannels = 128;
constexpr UINT kRate = 1024;
constexpr LONG kCalibrations = 10;
constexpr LONG kSecondsEach = 60;

// The dialog's preparation of an edited file, in view.
class EditingDialog : public CCalibrationDlg {
 public:
  explicit EditingDialog(CSigFile* file) : CCalibrationDlg(nullptr, file, nullptr, nullptr, 0, 0, nullptr, 1, 1, -1) {}
  using CCalibrationDlg::PrepareToEditFile;
};

// A new native recording at the path of kChannels channels "E1" ... at the rate, 1 uV per count.
CSigFile* CreateRecording(const std::string& path, UINT rate) {
  auto* montage = new CPhysicalMontage("Kal", 0);
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Ref");
  recording->SetBaseFrequency(rate);
  for (UINT c = 0; c < kChannels; ++c) {
    const std::string name = "E" + std::to_string(c + 1);
    montage->AddElectrode(name.c_str(), CPhysicalMontage::GetStdElecPosition("Cz"));
    recording->AddChannel(name.c_str(), "", 1, 1, rate, 0, 0, "");
  }
  auto* calibration = new CCalibration(kChannels, -32768, -3.2768f, 32767, 3.2767f, rate);
  for (UINT c = 0; c < kChannels; ++c) calibration->SetCalibFromGain(c, 10000.0, 0.0, 1);
  return CSigFile::Create(path.c_str(), new CFileHeader("Kalibrierung", "Labor", 1, CSDateTime(2024, 3, 4, 8, 0, 0, 0)),
                          new CPatientInfo, montage, calibration, 1, nullptr);
}

class CalibrationFile {
 public:
  CalibrationFile() {
    const CSDateTime start(2024, 3, 4, 8, 0, 0, 0);
    CSigFile* file = CreateRecording(m_path, kRate);
    if (!file) return;
    auto* begin = new CStatusGroup("6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "Start", "", 0, 0, 0,
                                   static_cast<UINT>(-1), "", 0, 0, 1, 0);
    auto* section = new CStatusGroup("566C42BA-7D61-4E14-B164-A6C0E292EA63", "Abschnitt", "", 1, 1, 1,
                                     static_cast<UINT>(-1), "", 255, 0, 1, 0);
    auto* labels = new CStatusGroup("AA5870D6-55DC-41AA-BDDA-3A896B5A18CE", "Bez.", "", 3, 0, 0,
                                    static_cast<UINT>(-2), "", 65535, 7, 1, 0);
    for (CStatusGroup* group : {begin, section, labels}) file->AddGroup(group);
    const LONG samples = static_cast<LONG>(file->GetSamplesRecord());
    const LONG records = kCalibrations * kSecondsEach * kRate / samples;
    std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
    for (LONG r = 0; r < records; ++r) {
      for (UINT c = 0; c < kChannels; ++c)
        for (UINT i = 0; i < record->GetNumSamples(c); ++i) record->SetAt(c, i, static_cast<short>(r + c * 7 + i));
      record->SetTime(start + CSTimeSpan(static_cast<double>(r) * samples / kRate));
      file->MoveTo(r);
      file->Write(record.get());
    }
    auto at = [&](LONG sample) { return start + CSTimeSpan(static_cast<double>(sample) / kRate); };
    file->AddStatusItem(new CStatusItem(begin, 0, at(0), 0, at(0), "", "", "", 0, 1));
    file->AddStatusItem(new CStatusItem(section, 0, at(0), records * samples - 1, at(records * samples - 1), "", "",
                                        "", 255, 1));
    const LONG each = kSecondsEach * kRate;
    const CRecordingMontage* recording = file->GetPhysicalMontage()->GetRecordingMontageAt(0);
    for (LONG k = 0; k < kCalibrations; ++k) {
      for (UINT c = 0; c < kChannels; ++c) {
        const LONG sample = k * each + 10 * kRate + static_cast<LONG>(c);
        file->AddStatusItem(new CStatusItem(labels, sample, at(sample), sample, at(sample), recording->GetLabel(c),
                                            "100 uV", "", 65535, 1));
      }
    }
    m_ok = file->Close() != 0;
    m_bytes = static_cast<int64_t>(records) * samples * kChannels * 2;
  }
  bool Ok() const { return m_ok; }
  const std::string& Path() const { return m_path; }
  int64_t Bytes() const { return m_bytes; }
  std::string Folder() const { return m_folder.path(); }

 private:
  testsupport::TempFolder m_folder{"bench-calibration"};
  std::string m_path = m_folder / "KAL.SIG";
  bool m_ok = false;
  int64_t m_bytes = 0;
};

CalibrationFile& TheFile() {
  static CalibrationFile file;
  return file;
}

std::string WorkingCopy() { return std::string(CCalibrationDlg::WorkingFolder()) + "Tempcalibrationfile.SIG"; }

// The dialog prepares its working copy of the file; the copy is closed (its status data written) and deleted
// again outside the timing.
void BM_PrepareToEditFile(benchmark::State& state) {
  CalibrationFile& source = TheFile();
  if (!source.Ok()) return state.SkipWithError("the calibration file could not be made");
  for (auto _ : state) {
    CSigFile* file = CSigFile::Open(source.Path().c_str(), 1, nullptr, 0);
    if (!file) return state.SkipWithError("the calibration file could not be opened");
    auto dialog = std::make_unique<EditingDialog>(file);
    if (!dialog->PrepareToEditFile()) return state.SkipWithError("no working copy");
    // The working copy's records are on disk once its cache is written back, which closing does.
    dialog.reset();
    state.PauseTiming();
    CSigFile::Delete(WorkingCopy().c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * source.Bytes());
}

// The same recording copied by the signal-file layer into the calibration folder.
void BM_SigFileCopy(benchmark::State& state) {
  CalibrationFile& source = TheFile();
  if (!source.Ok()) return state.SkipWithError("the calibration file could not be made");
  for (auto _ : state) {
    if (!CSigFile::Copy(source.Path().c_str(), WorkingCopy().c_str(), nullptr))
      return state.SkipWithError("the copy failed");
    state.PauseTiming();
    CSigFile::Delete(WorkingCopy().c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * source.Bytes());
}

BENCHMARK(BM_PrepareToEditFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SigFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The automatic calibration's records ----------------------------------------------------------------

constexpr UINT kAutoRate = 2048;
constexpr UINT kSamples = 64;

// The automatic dialog as the device's messages find it while recording, without a device: the temporary
// recording, the calibration and the trace window (1,280 pixels, every channel shown) made by hand.
class RecordingDialog : public CCalAutoDlg {
 public:
  bool Make(const std::string& path) {
    m_file = CreateRecording(path, kAutoRate);
    if (!m_file) return false;
    m_pSigFile = m_file;
    m_calibration = std::make_unique<CCalibration>(*m_file->GetCalibration());
    m_pCalibration = m_calibration.get();
    m_pRawRec.reset(m_file->CreateCompatibleRawCapturon());
    m_pVoltRec.reset(m_file->CreateCompatibleFmtCapturon());
    m_nChannels = kChannels;
    m_arrCalInfo.SetSize(kChannels);
    m_bActivated = 1;  // never starts a device
    if (!CreateEx(0, nullptr, "Kalibrieren", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1400, 900), nullptr, 0)) return false;
    const CRecordingMontage* shown = m_file->GetPhysicalMontage()->GetRecordingMontageAt(0);
    if (!m_TraceWindow.Create(CRect(0, 0, 1280, 860), shown, this, IDC_CALAUTO_TRACES)) return false;
    if (m_pRawRec->GetNumSamples(0) != kSamples) return false;
    m_TraceWindow.SetSamplesRec(kSamples);
    // A client area of 1,280 pixels (21 slots), whatever the frame and the scroll bar take.
    CRect window, client;
    m_TraceWindow.GetWindowRect(&window);
    m_TraceWindow.GetClientRect(&client);
    m_TraceWindow.MoveWindow(0, 0, 1280 + window.Width() - client.Width(), window.Height());
    CWordArray valid;
    for (UINT c = 0; c < kChannels; ++c) {
      valid.Add(static_cast<WORD>(c));
      m_TraceWindow.SetChannelInclAt(c, 1);
    }
    m_TraceWindow.SetValidIndexes(valid);
    m_TraceWindow.SetNumChannelsVisible(kChannels);
    m_TraceWindow.SetRecording(1);
    uitest::PumpMessages();
    return true;
  }
  ~RecordingDialog() override {
    if (GetSafeHwnd()) DestroyWindow();
    if (m_file) m_file->Close();
  }
  // As the device's message: `count` records taken from the queue, then the invalidated columns painted.
  void Receive(int count) {
    for (int i = 0; i < count; ++i) {
      ++m_record;
      for (UINT c = 0; c < kChannels; ++c)
        for (UINT s = 0; s < m_pRawRec->GetNumSamples(c); ++s)
          m_pRawRec->SetAt(c, s, static_cast<short>((m_record * 64 + s) % 2000 - 1000 + c));
      TakeRecord();
    }
    m_TraceWindow.UpdateWindow();
  }

 private:
  CSigFile* m_file = nullptr;
  std::unique_ptr<CCalibration> m_calibration;
  LONG m_record = 0;
};

double Percentile99(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, times.size() * 99 / 100)] * 1e3;
}

void ReceiveRecords(benchmark::State& state, int perMessage) {
  uitest::StartToolkit();
  testsupport::TempFolder folder("bench-calauto");
  RecordingDialog dialog;
  if (!dialog.Make(folder / "TEMPAUTOFILE.SIG")) return state.SkipWithError("the automatic dialog could not be made");
  // Wall time and the process's processor time of every message: on a shared machine the wall time's tail
  // measures the other load.
  std::vector<double> times, processorTimes;
  for (auto _ : state) {
    const std::clock_t processor = std::clock();
    const auto start = std::chrono::steady_clock::now();
    dialog.Receive(perMessage);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    processorTimes.push_back(static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC);
  }
  state.counters["p99_ms"] = Percentile99(times);
  state.counters["p99_cpu_ms"] = Percentile99(processorTimes);
  state.SetItemsProcessed(state.iterations() * perMessage);
}

void BM_AutoCalibrationRecord(benchmark::State& state) { ReceiveRecords(state, 1); }
void BM_AutoCalibrationDrain200(benchmark::State& state) { ReceiveRecords(state, 200); }

BENCHMARK(BM_AutoCalibrationRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_AutoCalibrationDrain200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_PrepareToEditFile", "BM_SigFileCopy"}});
}
