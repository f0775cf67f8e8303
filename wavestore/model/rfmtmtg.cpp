// Compiling a whole montage: CCReformater::Compile(montage, f1, f2, f3).
//
// The inputs are the channels of the montage's recording montage (named by electrode 1, referenced to
// electrode 2, with their samples per record, frequency, type and unit), the globals are the montage's,
// and each output is a channel's formula wrapped in the filter calls of f1, f2 and f3, f1 innermost. A
// recording montage without a filter that has an item needs no computing: the callers read its recorded
// channels directly, so FALSE is returned and nothing is added.
#include <algorithm>

#include "bedrock/assertion.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/rfmt.h"

BOOL CCReformater::Compile(const CLogicalMontage* montage, const CFilter* f1, const CFilter* f2, const CFilter* f3) {
  return CompilePart(montage, f1, f2, f3, 0, montage ? montage->GetNumChannels() : 0);
}

BOOL CCReformater::CompilePart(const CLogicalMontage* montage, const CFilter* f1, const CFilter* f2, const CFilter* f3,
                               UINT firstChannel, UINT endChannel) {
  KVT_ASSERT(montage != nullptr, "RFMT");
  if (!montage) return FALSE;
  const CFilter* const filters[] = {f1, f2, f3};
  bool filtered = false;
  for (const CFilter* filter : filters) filtered = filtered || (filter && filter->GetNumItems() > 0);
  if (montage->IsKindOf(RUNTIME_CLASS(CRecordingMontage)) && !filtered) return FALSE;

  AddStandardUsrOps();
  const CRecordingMontage* recording = montage->GetRecordingMontage();
  KVT_ASSERT(recording != nullptr, "RFMT");
  if (!recording) return FALSE;
  for (UINT c = 0; c < recording->GetNumChannels(); ++c)
    AddInput(recording->GetElectrodeName1(c), recording->GetElectrodeName2(c), recording->GetSamplesChannel(c),
             recording->GetFrequency(c), static_cast<WORD>(recording->GetType(c)),
             static_cast<WORD>(recording->GetUnit(c)));
  for (UINT g = 0; g < montage->GetNumGlobals(); ++g) AddGlobal(montage->GetGlobalName(g), montage->GetGlobalFormula(g));
  endChannel = std::min(endChannel, montage->GetNumChannels());
  for (UINT c = firstChannel; c < endChannel; ++c) {
    // The label of a recording montage lives in a shared buffer: keep a copy.
    const CString label = montage->GetLabel(c);
    CString formula = montage->GetFormula(c);
    for (const CFilter* filter : filters)
      if (filter) formula = filter->GetFilteredFormula(formula, montage->GetFrequency(c), montage->GetType(c), label);
    AddOutput(label, formula);
  }
  if (!Compile()) {
    Destroy();
    return FALSE;
  }
  m_outputBase = firstChannel;
  m_part = firstChannel > 0 || endChannel < montage->GetNumChannels();
  return TRUE;
}
