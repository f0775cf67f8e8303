// Native recordings for the tests of the signal files: a temporary folder, a montage and a calibration of n
// channels at one rate, a recording created through CStdSigFile::Create from the objects of the status
// fixture, and records whose samples tell their record,
// channel and position (FixtureRecording::Sample).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "stsfixture.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/stdsigfi.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"

namespace wstest {

using testsupport::TempFolder;

inline ULONGLONG SizeOf(const std::string& path) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  return error ? ~0ULL : static_cast<ULONGLONG>(size);
}

using testsupport::Exists;

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Electrodes E1..En; one recording montage of n channels at the rate (also the base frequency). Physical
// may be a class derived from CPhysicalMontage (one that counts its destruction, say).
template <class Physical = CPhysicalMontage>
inline Physical* MakeMontage(UINT channels, UINT rate) {
  auto* physical = new Physical;
  CRecordingMontage* recording = physical->CreateRecordingMontage();
  recording->SetBaseFrequency(rate);
  for (UINT c = 0; c < channels; ++c) {
    CString name;
    name.Format("E%u", c + 1);
    physical->AddElectrode(name, CPhysicalMontage::GetStdElecPosition("Cz"));
    recording->AddChannel(name, "", 1, 1, rate, 0, 0, "");
  }
  return physical;
}

// AD -32768..32767 over -3.2768..3.2767 mV, world values in microvolts.
template <class Calibration = CCalibration>
inline Calibration* MakeCalibration(UINT channels, double rate) {
  auto* calibration = new Calibration(channels, -32768, -0.0032768f, 32767, 0.0032767f, rate);
  for (UINT c = 0; c < channels; ++c) calibration->SetCalibFromGain(c, 1.0, 0.0, 1);
  return calibration;
}

// A new native recording of the fixture's objects (channels E1 ... at 256 Hz, 64 samples per record).
inline CStdSigFile* CreateRecording(const std::string& path, UINT channels = 2, LONG* error = nullptr) {
  FixtureRecording objects(channels, 0);
  return CStdSigFile::Create(path.c_str(), objects.header.release(), objects.patient.release(),
                             objects.montage.release(), objects.calibration.release(), error);
}

inline void FillRecord(CRawSigRec& record, LONG r) {
  for (UINT c = 0; c < record.GetNumChannels(); ++c)
    for (UINT i = 0; i < record.GetNumSamples(c); ++i) record.SetAt(c, i, FixtureRecording::Sample(r, c, i));
  record.SetTime(CSDateTime() + CSTimeSpan(r * 0.25));
}

inline bool RecordIs(const CRawSigRec& record, LONG r) {
  for (UINT c = 0; c < record.GetNumChannels(); ++c)
    for (UINT i = 0; i < record.GetNumSamples(c); ++i)
      if (record.GetAt(c, i) != FixtureRecording::Sample(r, c, i)) return false;
  return true;
}

// Appends that many records at the end of the file, each filled by FillRecord.
inline bool AppendRecords(CSigFile* file, LONG count) {
  CRawSigRec* record = file->CreateCompatibleRawCapturon();
  bool ok = true;
  for (LONG n = 0; n < count && ok; ++n) {
    LONG r = file->GetNumRecords();
    FillRecord(*record, r);
    file->MoveTo(r);
    ok = file->Write(record) == 1;
  }
  delete record;
  return ok;
}

}  // namespace wstest
