/*
 * Moves scale limits, zoom increments and decimals between stored values and dialog controls,
 * which are addressed by id. A caller first shows the values, then on confirmation runs the check
 * and, if it answers 0, the matching read. The checks return a message id and show nothing
 * themselves. Numbers pass through CNumericEdit in both directions.
 */
#include "liveplot/dialogs/displayfields.h"

#include <cstdlib>

#include "liveplot/dialogs/numericedit.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace {

constexpr double kScaleLimit = 999999.99;
constexpr int kScaleDigits = 6;
constexpr int kIncrementCharacters = 3;
constexpr int kMostDecimals = 10;
constexpr UINT kMaximumNotAbove = 41579;
constexpr UINT kNoDecimals = 61478;
constexpr UINT kDecimalsOutside = 61479;
constexpr UINT kNoDisplay = 41374;

CString TextOf(CDialog& dialog, int id) {
  CString text;
  dialog.GetDlgItemText(id, text);
  return text;
}

CString Printed(double value) {
  CString text;
  // "%g" keeps six significant digits, so 12345.678 reaches FormatNumber as 12345.7.
  text.Format("%g", value);
  return CNumericEdit::FormatNumber(text);
}

}  // namespace

namespace lpdialogs {

void LimitScaleNumbers() {
  CNumericEdit::SetRange(-kScaleLimit, kScaleLimit);
  CNumericEdit::SetMaxDigits(kScaleDigits);
}

void ShowScale(CDialog& dialog, const ScaleFields& fields, const ScaleValues& values) {
  dialog.SetDlgItemText(fields.minimum, Printed(values.minimum));
  dialog.SetDlgItemText(fields.maximum, Printed(values.maximum));
  dialog.SendDlgItemMessage(fields.increment, EM_LIMITTEXT, kIncrementCharacters, 0);
  dialog.SetDlgItemInt(fields.increment, static_cast<UINT>(values.increment), TRUE);
}

UINT CheckScale(CDialog& dialog, const ScaleFields& fields, UINT emptyText, bool orderCounts) {
  const CString minimum = TextOf(dialog, fields.minimum), maximum = TextOf(dialog, fields.maximum);
  // Emptiness is tested before the order, so the comparison below only meets fields that hold
  // text.
  if (minimum.IsEmpty() || maximum.IsEmpty() || TextOf(dialog, fields.increment).IsEmpty()) return emptyText;
  // Equal limits are refused as well: 50 and 50 fail, -10 and 50 pass.
  if (orderCounts && !(CNumericEdit::ReadNumber(maximum) > CNumericEdit::ReadNumber(minimum))) return kMaximumNotAbove;
  return 0;
}

ScaleValues ReadScale(CDialog& dialog, const ScaleFields& fields) {
  // The increment is parsed as a plain integer, so text without leading digits gives 0.
  return {CNumericEdit::ReadNumber(TextOf(dialog, fields.minimum)),
          CNumericEdit::ReadNumber(TextOf(dialog, fields.maximum)), std::atoi(TextOf(dialog, fields.increment))};
}

UINT CheckDecimals(CDialog& dialog, int id) {
  const CString text = TextOf(dialog, id);
  if (text.IsEmpty()) return kNoDecimals;
  // Compared before ReadDecimals drops the fraction: 10 passes, 10.5 is refused.
  return CNumericEdit::ReadNumber(text) > kMostDecimals ? kDecimalsOutside : 0;
}

int ReadDecimals(CDialog& dialog, int id) { return static_cast<int>(CNumericEdit::ReadNumber(TextOf(dialog, id))); }

UINT DisplayNotChosen() { return kNoDisplay; }

void EnableControls(CDialog& dialog, std::initializer_list<int> ids, BOOL enable) {
  for (int id : ids)
    if (CWnd* control = dialog.GetDlgItem(id)) control->EnableWindow(enable);
}

}  // namespace lpdialogs
