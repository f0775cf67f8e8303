// Montages and records for the spectral factories' tests and benchmark: a recording montage of channels
// at given frequencies (optionally with another count of samples per record, read back from a patched
// stored montage), and records whose samples are sums of sines of known frequencies.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "commons/datetime.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"

namespace spectraltest {

inline CSDateTime StartTime() { return CSDateTime(2023, 6, 1, 21, 0, 0, 0); }

// A physical montage with one recording montage: electrode "E<i>" against "Ref" at frequencies[i].
struct Montage {
  std::unique_ptr<CPhysicalMontage> physical;
  CRecordingMontage* recording = nullptr;
};

inline Montage MakeMontage(UINT base, const std::vector<UINT>& frequencies, UINT samplesRecord = 64) {
  Montage m;
  m.physical = std::make_unique<CPhysicalMontage>("Spektrum", 0);
  m.physical->AddElectrode("Ref", CPhysicalMontage::GetStdElecPosition("Cz"));
  for (size_t i = 0; i < frequencies.size(); ++i)
    m.physical->AddElectrode(("E" + std::to_string(i)).c_str(), CPhysicalMontage::GetStdElecPosition("Cz"));
  m.recording = m.physical->CreateRecordingMontage();
  m.recording->SetMontageName("Rec");
  m.recording->SetBaseFrequency(base);
  for (size_t i = 0; i < frequencies.size(); ++i)
    m.recording->AddChannel(("E" + std::to_string(i)).c_str(), "Ref", 1, 1, frequencies[i], 0, 1, "");
  if (samplesRecord == 64) return m;

  // Only a stored montage carries another count: the count and the base frequency follow each other there.
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(m.physical.get());
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  const BYTE pattern[] = {64, 0, static_cast<BYTE>(base & 0xFF), static_cast<BYTE>(base >> 8)};
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], pattern, 4) != 0) continue;
    bytes[i] = static_cast<BYTE>(samplesRecord & 0xFF);
    bytes[i + 1] = static_cast<BYTE>(samplesRecord >> 8);
    break;
  }
  CMemFile in;
  in.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  in.SeekToBegin();
  {
    CArchive ar(&in, CArchive::load);
    m.physical.reset(static_cast<CPhysicalMontage*>(ar.ReadObject(RUNTIME_CLASS(CPhysicalMontage))));
    ar.Close();
  }
  m.recording = m.physical->GetRecordingMontageAt(0);
  return m;
}

// A reformatted montage of one channel "X": E0 - E1 through a FIR high-pass of 31 points, which reads one
// record of 64 samples on each side (null when the channel is refused). The montage's trial compile of the
// FIR reports a record range of its own, which is counted aside here.
inline CReformatedMontage* AddFirMontage(CRecordingMontage* recording) {
  CFilter highPass;
  highPass.SetFilterType(2);
  highPass.Add(256, 0, "", 2, 31, 1, 128);
  CReformatedMontage* fir = recording->CreateReformatedMontage();
  wbtest::AssertCounter trialCompile;
  return fir->AddChannel("X", highPass.GetFilteredFormula("E0-E1", 256, 1, "X"), 0) == 1 ? fir : nullptr;
}

// One sine of a signal: amplitude, frequency in Hz, phase.
struct Sine {
  double amplitude;
  double frequency;
  double phase;
};

// Channel c carries the sines of signals[c % size], shaped like the recording's records.
class SignalSource {
 public:
  SignalSource(const CRecordingMontage* recording, std::vector<std::vector<Sine>> signals)
      : m_recording(recording), m_signals(std::move(signals)) {
    for (UINT c = 0; c < recording->GetNumChannels(); ++c)
      m_counts.push_back(static_cast<WORD>(recording->GetSamplesChannel(c)));
  }

  double RecordDuration() const {
    return static_cast<double>(m_recording->GetSamplesRecord()) / m_recording->GetBaseFrequency();
  }

  // Record r of the recording into record (shaped on first use).
  void Fill(long r, CFmtSigRec& record) const {
    if (record.GetNumChannels() != m_counts.size())
      record.Create(static_cast<UINT>(m_counts.size()), m_counts.data());
    for (UINT c = 0; c < m_counts.size(); ++c) {
      const std::vector<Sine>& sines = m_signals[c % m_signals.size()];
      const double f = m_recording->GetFrequency(c);
      for (UINT i = 0; i < m_counts[c]; ++i) {
        const double t = r * RecordDuration() + i / f;
        double v = 0;
        for (const Sine& s : sines) v += s.amplitude * std::sin(2 * M_PI * s.frequency * t + s.phase);
        record.SetAt(c, i, static_cast<float>(v));
      }
    }
    record.SetTime(StartTime() + CSTimeSpan(r * RecordDuration()));
  }

  std::unique_ptr<CFmtSigRec> Make(long r) const {
    auto record = std::make_unique<CFmtSigRec>(static_cast<UINT>(m_counts.size()), m_counts.data());
    Fill(r, *record);
    return record;
  }

 private:
  const CRecordingMontage* m_recording;
  std::vector<std::vector<Sine>> m_signals;
  std::vector<WORD> m_counts;
};

// Seconds from the recording's start.
inline double SecondsOf(const CSDateTime& time) { return (time - StartTime()).operator double(); }

}  // namespace spectraltest
