/*
 * Builds the calibration recordings, montages and folders that the calibration tests work on.
 * MakeCalibrationFile goes from montage and calibration to an open file, then adds the groups, the
 * records and last the events that refer to those groups. Sample and StartTime make the contents
 * predictable, so a test can work out any stored value again. The folder helpers share one
 * temporary folder, which CalibrationFolder creates and hands to the dialog on first use, and they
 * match file names without regard to letter case.
 */
#include "caltest.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "commons/commonsutil.h"
#include "platform/base/paths.h"
#include "platform/base/userfolders.h"
#include "testroot.h"
#include "testsupport/buildtree.h"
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

namespace caltest {

namespace {

// The casts matter because std::tolower is undefined for negative values, which a plain char
// holding an umlaut may have.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

// Works in two passes, since all electrodes are entered in the physical montage before the
// recording montage names them in its channels. The caller receives the raw pointer and has to own
// it or pass it on.
CPhysicalMontage* MakeMontage(const char* name, const char* recordingName, const std::vector<Channel>& channels,
                              UINT rate) {
  auto* montage = new CPhysicalMontage(name, 0);
  for (const Channel& channel : channels) {
    for (const char* electrode : {channel.electrode1, channel.electrode2}) {
      // Skips the "" of a channel without a second electrode and adds an electrode shared by
      // several channels only once. All of them get the same position.
      if (*electrode && montage->GetElectrodeNumber(electrode) < 0)
        montage->AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
    }
  }
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName(recordingName);
  recording->SetBaseFrequency(rate);
  for (const Channel& channel : channels)
    recording->AddChannel(channel.electrode1, channel.electrode2, channel.type, channel.unit, rate, 0, 0, "");
  return montage;
}

std::vector<Channel> ThreeEeg() { return {{"E1", "", 1, 1}, {"E2", "", 1, 1}, {"E3", "", 1, 1}}; }

// Record 2, channel 1, index 10 gives 2110. Values stay distinct while the index is below 100 and
// the channel below 10; from record 33 on the sum exceeds 32767, the largest short.
short Sample(LONG record, UINT channel, UINT index) {
  return static_cast<short>(record * 1000 + channel * 100 + static_cast<LONG>(index));
}

CSDateTime StartTime() { return CSDateTime(2024, 3, 4, 8, 0, 0, 0); }

// Null signals a failure only when keepOpen is set; otherwise it is also the normal result,
// because the file has been closed.
CSigFile* MakeCalibrationFile(const std::string& path, const std::vector<Channel>& channels, LONG records,
                              bool keepOpen) {
  CPhysicalMontage* montage = MakeMontage("Kal", "Ableitung", channels);
  const UINT count = static_cast<UINT>(channels.size());
  // One count is 0.0001 in the second range (3.2767 / 32767), and 0.0001 times the gain of 10000
  // gives the 1 uV per count.
  auto* calibration = new CCalibration(count, -32768, -3.2768f, 32767, 3.2767f, 256.0);
  for (UINT c = 0; c < count; ++c) calibration->SetCalibFromGain(c, 10000.0, 0.0, 1);
  CSigFile* file = CSigFile::Create(path.c_str(), new CFileHeader("Kalibrierung", "Labor", 1, StartTime()),
                                    new CPatientInfo, montage, calibration, 1, nullptr);
  if (!file) return nullptr;
  auto* start = new CStatusGroup(kStartGroup, "Start", "", 0, 0, 0, static_cast<UINT>(-1), "", 0, 0, 1, 0);
  auto* section = new CStatusGroup(kSectionGroup, "Abschnitt", "", 1, 1, 1, static_cast<UINT>(-1), "", 255, 0, 1, 0);
  auto* label = new CStatusGroup(kLabelGroup, "Bez.", "", 3, 0, 0, static_cast<UINT>(-2), "", 65535, 7, 1, 0);
  auto* other = new CStatusGroup(kOtherGroup, "Notiz", "", 3, 0, 0, static_cast<UINT>(-1), "", 0xFF0000, 0, 1, 0);
  for (CStatusGroup* group : {start, section, label, other}) file->AddGroup(group);
  // One buffer, laid out like the file's records, serves for all of them; each pass overwrites
  // every sample. Write gets a plain pointer and the buffer stays owned here.
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  for (LONG r = 0; r < records; ++r) {
    for (UINT c = 0; c < record->GetNumChannels(); ++c)
      for (UINT i = 0; i < record->GetNumSamples(c); ++i) record->SetAt(c, i, Sample(r, c, i));
    // 0.25 s is 64 samples at 256 Hz, so record 3 starts 0.75 s after the start time.
    record->SetTime(StartTime() + CSTimeSpan(r * 0.25));
    file->MoveTo(r);
    file->Write(record.get());
  }
  const LONG samples = static_cast<LONG>(file->GetSamplesRecord());
  // Converts a sample position to time at 256 Hz, in step with the record times: sample 64 gives
  // 0.25 s, the start of record 1.
  auto at = [](LONG sample) { return StartTime() + CSTimeSpan(sample / 256.0); };
  // Without records the section would end at sample -1, so these events are left out. With two
  // records of 64 samples it ends at 127, the last sample.
  if (records > 0) {
    file->AddStatusItem(new CStatusItem(start, 0, at(0), 0, at(0), "", "", "", 0, 1));
    file->AddStatusItem(
        new CStatusItem(section, 0, at(0), records * samples - 1, at(records * samples - 1), "", "", "", 255, 1));
    file->AddStatusItem(new CStatusItem(other, 5, at(5), 5, at(5), "", "Notiz", "", 0, 1));
  }
  const CRecordingMontage* recording = montage->GetRecordingMontageAt(0);
  for (LONG r = 0; r < records; ++r) {
    for (UINT c = 0; c < count; ++c) {
      // Each channel's label sits one sample after the one before: in record 1, channel 2 is at 64
      // + 10 + 2 = 76.
      const LONG sample = r * samples + 10 + static_cast<LONG>(c);
      file->AddStatusItem(new CStatusItem(label, sample, at(sample), sample, at(sample), recording->GetLabel(c),
                                          "100 uV", "", 65535, 1));
    }
  }
  // An open file passes to the caller, who must end it with Close.
  if (keepOpen) return file;
  file->Close();
  return nullptr;
}

std::string CalibrationFolder() {
  // A folder of this test program's own: the working copies have fixed names, so programs running side by
  // side must not share one.
  static testsupport::TempFolder folder("workbench-calibration");
  // Runs once per program, so the dialog is pointed at the folder on the first call and every
  // later call returns the same path.
  static const std::string local = [] {
    const std::string path = folder.path() + "/";
    CCalibrationDlg::SetCalibrationFolder(CString(platform::SuitePath(path).c_str()));
    return path;
  }();
  // Repeated on each call, so a test may delete the folder; callers can iterate over it without
  // checking.
  std::filesystem::create_directories(local);
  return local;
}

// Takes the name without extension and removes both files; a recording that is not there is no
// error.
void RemoveRecording(const std::string& name) {
  const std::string folder = CalibrationFolder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    if (SameName(file, name + ".SIG") || SameName(file, name + ".STS")) std::filesystem::remove_all(entry.path());
  }
}

bool RecordingExists(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(CalibrationFolder())) {
    if (SameName(entry.path().filename().string(), name + ".SIG")) return true;
  }
  return false;
}

std::string WorkingFolder() {
  std::string folder;
  return platform::UserTemporaryFolder(&folder) ? folder : std::string();
}

// The folder is not created first, unlike in RecordingExists, and the iterator throws if it cannot
// be opened.
bool WorkingCopyExists(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(WorkingFolder())) {
    if (SameName(entry.path().filename().string(), name + ".SIG")) return true;
  }
  return false;
}

// The further lines come after the section's only entry, so they belong to the same section.
void WriteHwSetup(const std::string& extraLines) {
  testsupport::WriteBytes(
      wbtest::Templates() + "hwsetup.ini",
      "[Device Information]\r\nADC DLL=" + testsupport::BuildLibrary("simacq") + "\r\n" + extraLines);
}

// Removes subfolders with their contents too, but keeps the folder itself, which the dialog still
// points to.
void EmptyCalibrationFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(CalibrationFolder())) std::filesystem::remove_all(entry.path());
}

}  // namespace caltest
