// How LivePlot's graph windows read the arrays the trend modules lend them (valuearray.h), and the texts
// they show for the markers the arrays hold (modulesteps.h).
#pragma once

#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/valuearray.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/saturatingcast.h"

// LivePlot's texts of the graph windows: a second without data ("UNTERBRECHUNG", also 41473 in the
// presence, the cerebral function monitor and the minimum/maximum windows) and a second without a value
// ("Keine").
constexpr UINT kGraphGapString = 41385;
constexpr UINT kGraphNoDataString = 41473;
constexpr UINT kGraphNoValueString = 41378;

// The text of a marker: the gap marker's (string 41385), the no-value marker's (string 41378); false, and
// the text untouched, for any other value.
inline bool FormatMarker(CString& text, double v) {
  if (!IsGapMarker(v) && !IsNoValueMarker(v)) return false;
  text = KvtLoadString(IsGapMarker(v) ? kGraphGapString : kGraphNoValueString);
  return true;
}

// The element of a lent array at step x, x truncated toward zero: T{} for a negative x, and beyond the
// array's storage or before anything is lent (CLentArray::GetAt).
template <class T>
T StepValueAt(const CLentArray<T>& loan, double x) {
  if (!(x >= 0)) return T{};
  return loan.GetAt(SaturatingCast<UINT>(x));
}

// A window's setter of a module's array: lends it to the window's loan, or ends the loan for null.
template <class T>
void LendToWindow(CStepArray<T>* array, CLentArray<T>& loan) {
  if (array)
    array->Lend(loan);
  else
    loan.End();
}
