// Fuzz target of the filter set's file ("default.flt": the set's data as a bare object stream): the input
// is read as a set; what reads whole wraps a channel formula in each of its filters, and what that gives
// is compiled and evaluated once, as the review program does with the filters a user picks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzzseed.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"

namespace {

void CompileOnce(const CString& formula, UINT frequency) {
  const UINT samples = frequency / 4 > 0 ? frequency / 4 : 1;
  CCReformater rf;
  rf.AddInput("C3", "A2", samples, frequency, 1, 1);
  rf.AddOutput("C3", formula);
  if (!rf.Compile()) return;
  CFmtSigRec record(1, samples);
  record.SetAll(1.0f);
  std::vector<CFmtSigRec*> window(static_cast<size_t>(rf.GetLastRecOfs() - rf.GetFirstRecOfs() + 1), &record);
  std::unique_ptr<CFmtSigRec> out(rf.CreateCompatibleFmtCapturon());
  rf.Eval(window.data(), out.get(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  CFilterSet set;
  CFilter* highPass = set.AddNew();
  highPass->SetName("HP 0.5");
  highPass->SetFilterType(2);
  highPass->Add(256, 1, "C3", 1, 2, 0.5f, 128);
  highPass->Add(256, 1, "", 2, 31, 0.3f, 128);
  CFilter* notch = set.AddNew();
  notch->SetName("Notch 50");
  notch->SetFilterType(4);
  notch->Add(256, 0, "", 2, 31, 48, 52);
  wstest::SeedCorpus(*argc, *argv, {{"set", wstest::ArchiveBytes([&](CArchive& ar) { set.Serialize(ar); })}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFilterSet set;
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  try {
    CArchive ar(&file, CArchive::load);
    set.Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  for (UINT f = 0; f < set.GetNumFilters(); ++f) {
    const CFilter& filter = set[f];
    for (UINT i = 0; i < filter.GetNumItems() && i < 8; ++i) {
      const UINT frequency = filter.GetTraceFreq(i);
      const CString formula = filter.GetFilteredFormula("C3", frequency, filter.GetTraceType(i), filter.GetTraceLabel(i));
      if (frequency > 0 && !formula.IsEmpty()) CompileOnce(formula, frequency);
    }
  }
  return 0;
}
