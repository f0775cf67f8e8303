// Fuzz target of the channel property dialog's reading of a filtered channel formula. The label inside the
// formula comes from a recording, so it may hold any bytes, the formula's separators among them, and be of
// any length: the split must stay within the text and give a class, the filter's numbers and cut-offs of
// one decimal, or nothing. The whole dialog is also built over such a label with a filter that applies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wavestore/model/filter.h"
#include "workbench/display/chnpropdlg.h"

namespace {

struct Dialog : CChannelPropertyDialog {
  using CChannelPropertyDialog::CChannelPropertyDialog;
  using CChannelPropertyDialog::LabelPart;
  using CChannelPropertyDialog::ParserFormula;
};

void CheckCutOff(const CString& cut) {
  const int point = cut.Find('.');
  if (point >= 0 && cut.GetLength() > point + 2) std::abort();
}

void Split(const CString& formula) {
  CString parts[5];
  if (!Dialog::ParserFormula(formula, parts[0], parts[1], parts[2], parts[3], parts[4])) {
    for (const CString& part : parts)
      if (!part.IsEmpty()) std::abort();  // a refused formula leaves the outputs alone
    return;
  }
  if (parts[0] != "IIR" && parts[0] != "FIR") std::abort();
  CheckCutOff(parts[3]);
  CheckCutOff(parts[4]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  Split(CString(text, static_cast<int>(size)));
  // The label ends at the first zero byte, as a montage's label does; the filter is an IIR high pass of
  // the channel's frequency and label.
  const std::string label(text, strnlen(text, size));
  if (Dialog::LabelPart(label.c_str()).GetLength() > static_cast<int>(label.size())) std::abort();
  CFilter filter;
  filter.SetName("HP");
  filter.SetFilterType(2);
  filter.Add(256, 1, label.c_str(), 1, 2, 0.53f, 128);
  Split(filter.GetFilteredFormula(Dialog::LabelPart(label.c_str()), 256, 1, label.c_str()));
  Dialog dialog(label.c_str(), 1, 256, 1, 0, 0, 0, 0, 0, 0, 0, 7, -1, 0, CSDateTime(), &filter, &filter, nullptr,
                "HP", "HP", "");
  return 0;
}
