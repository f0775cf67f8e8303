// Recordings for the review program's benchmarks, written by the signal-file layer: channels of sines under
// the recording montage "Referenz" and a bipolar display montage "Bipolar" of neighbouring channels, sample
// sections over the records (one over all, or parts with a record outside all sections between them) and
// annotations spread evenly over them; and the low and high display filters of the user's filter set that
// the benchmarks compile their montages with.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace benchreview {

// The annotation group the events are written into.
constexpr const char* kAnnotations = "99E65CBA-9E82-417A-90A7-B398116464A2";
// The display filters' names in the filter set.
constexpr const char* kLowFilter = "Tief 0.5";
constexpr const char* kHighFilter = "Hoch 70";

inline CSDateTime Start() { return CSDateTime(2020, 5, 4, 10, 0, 0, 0); }

inline CStatusGroup* Group(const char* id, const char* name, UINT type, UINT extent) {
  return new CStatusGroup(id, name, "", type, 0, extent, 0xFFFFFFFF, "", 0, 7, 1, 0);
}

// Writes the recording; false when it cannot be created. With several sections the records are cut into as
// many parts of about equal length, each part one sample section but for its last record (the last part's
// included), so that the review program shows the parts as runs with a gap between each two.
inline bool WriteRecording(const std::string& path, UINT channels, UINT rate, int records, int eventCount,
                           int sectionCount = 1) {
  auto* montage = new CPhysicalMontage("Bench", 0);
  std::vector<CString> names(channels);
  for (UINT c = 0; c < channels; ++c) {
    names[c].Format("E%u", c + 1);
    montage->AddElectrode(names[c], CPhysicalMontage::GetStdElecPosition("Cz"));
  }
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Referenz");
  recording->SetBaseFrequency(rate);
  for (UINT c = 0; c < channels; ++c) recording->AddChannel(names[c], "", 1, 1, rate, 0, 1, "");
  if (channels > 1) {
    CReformatedMontage* bipolar = recording->CreateReformatedMontage();
    bipolar->SetMontageName("Bipolar");
    for (UINT c = 0; c + 1 < channels; ++c) bipolar->AddChannel(names[c] + "-" + names[c + 1], names[c] + "-" + names[c + 1], 0);
  }
  LONG error = 0;
  CSigFile* file = CSigFile::Create(path.c_str(), new CFileHeader("Bench", "Labor", 1, Start()), new CPatientInfo,
                                    montage, new CCalibration(channels, -32768, -3276.8f, 32767, 3276.7f, rate), 1,
                                    &error);
  if (file == nullptr) return false;
  auto* sections = Group("3B105C44-0417-4B59-9B0A-5E6AC9291806", "Sampleabschnitt", 1, 1);
  auto* annotations = Group(kAnnotations, "Anmerkung", 3, 0);
  file->AddGroup(sections);
  file->AddGroup(annotations);
  const LONG n = static_cast<LONG>(file->GetSamplesRecord());
  auto at = [&](LONG s) { return Start() + CSTimeSpan(static_cast<double>(s) / rate); };
  for (int part = 0; part < sectionCount; ++part) {
    const LONG begin = static_cast<LONG>(static_cast<long long>(part) * records / sectionCount) * n;
    const LONG next = static_cast<LONG>(static_cast<long long>(part + 1) * records / sectionCount) * n;
    const LONG end = (part + 1 < sectionCount ? next - n : next) - 1;
    file->AddStatusItem(new CStatusItem(sections, begin, at(begin), end, at(end), "", "", "", 0, 1));
  }
  for (int e = 0; e < eventCount; ++e) {
    const LONG s = static_cast<LONG>(static_cast<long long>(e + 1) * records * n / (eventCount + 1));
    file->AddStatusItem(new CStatusItem(annotations, s, at(s), s, at(s), "", "A", "", 0, 1));
  }
  CFmtSigRec* record = file->CreateCompatibleFmtCapturon();
  for (int r = 0; r < records; ++r) {
    record->SetTime(at(r * n));
    for (UINT c = 0; c < record->GetNumChannels(); ++c)
      for (UINT i = 0; i < record->GetNumSamples(c); ++i)
        record->SetAt(c, i, static_cast<float>(50.0 * std::sin(0.01 * (c + 1) * (r * n + i))));
    file->MoveTo(r);
    file->Write(record);
  }
  delete record;
  return file->Close() != 0;
}

// The low (0.5 Hz) and high (70 Hz) display filters at the rate, added to the user's filter set.
inline void AddDisplayFilters(UINT rate) {
  CFilterSet* set = CFilterSet::GetInstance();
  CFilter* low = set->AddNew();
  low->SetName(kLowFilter);
  low->SetFilterType(2);
  low->Add(rate, 0, "", 1, 2, 0.5f, rate / 2.0f);
  CFilter* high = set->AddNew();
  high->SetName(kHighFilter);
  high->SetFilterType(1);
  high->Add(rate, 0, "", 1, 2, 0.0f, 70.0f);
}

}  // namespace benchreview
