/*
 * Keeps two amplitude fields and their up-down controls in step with the chosen mapping. Bind
 * comes first, as it attaches the controls and sets the mapping; Choose switches it later, and
 * Step and Check take their range from it. The fields' text is the only place where the amplitudes
 * are held: Step and Check read it anew each time.
 */
#include "liveplot/dialogs/colormapamplitudes.h"

#include <cstdlib>

#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace {

constexpr UINT kAmplitudesEmpty = 145, kAmplitudesLinearOutside = 181, kAmplitudesLogOutside = 182,
               kAmplitudesLowNotBelowHigh = 157;
constexpr int kAmplitudesLinearLeast = 0, kAmplitudesLinearMost = 99999, kAmplitudesLinearDigits = 6;
constexpr int kAmplitudesLogLeast = -5, kAmplitudesLogMost = 5, kAmplitudesLogDigits = 2;

CString PrintedAmplitude(int value) {
  CString text;
  text.Format("%i", value);
  return text;
}

}  // namespace

namespace lpdialogs {

void CColorMapAmplitudes::SetLimits(bool linear) {
  if (linear) {
    // Range and digits belong to the CNumericEdit class and not to one field, so one call serves
    // both fields.
    CNumericEdit::SetRange(kAmplitudesLinearLeast, kAmplitudesLinearMost);
    CNumericEdit::SetMaxDigits(kAmplitudesLinearDigits);
  } else {
    CNumericEdit::SetRange(kAmplitudesLogLeast, kAmplitudesLogMost);
    CNumericEdit::SetMaxDigits(kAmplitudesLogDigits);
  }
}

void CColorMapAmplitudes::Bind(int low, int high, bool linear, int spinLeast, int spinMost) {
  m_low.SubclassDlgItem(m_nLowId, &m_dialog);
  m_high.SubclassDlgItem(m_nHighId, &m_dialog);
  m_lowSpin.SubclassDlgItem(m_nLowSpinId, &m_dialog);
  m_highSpin.SubclassDlgItem(m_nHighSpinId, &m_dialog);
  m_bLinear = linear;
  SetLimits(linear);
  m_dialog.SetDlgItemText(m_nLowId, PrintedAmplitude(low));
  m_dialog.SetDlgItemText(m_nHighId, PrintedAmplitude(high));
  UDACCEL accel{2, 1};
  const struct {
    CSpinButtonCtrl& spin;
    CNumericEdit& field;
    int value;
  } spins[] = {{m_lowSpin, m_low, low}, {m_highSpin, m_high, high}};
  for (const auto& s : spins) {
    s.spin.SetBuddy(&s.field);
    s.spin.SetRange32(spinLeast, spinMost);
    s.spin.SetPos32(s.value);
    s.spin.SetAccel(1, &accel);
  }
}

void CColorMapAmplitudes::Choose(bool linear) {
  m_bLinear = linear;
  // The up-down positions are left as they are, because Step sets them from the text on each
  // notification.
  m_dialog.SetDlgItemText(m_nLowId, linear ? "0" : "-2");
  m_dialog.SetDlgItemText(m_nHighId, linear ? "100" : "2");
  SetLimits(linear);
}

LRESULT CColorMapAmplitudes::Step(int spinId, const NMHDR* notify) {
  const bool low = spinId == m_nLowSpinId;
  const int field = low ? m_nLowId : m_nHighId;
  CSpinButtonCtrl& spin = low ? m_lowSpin : m_highSpin;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(notify);
  CString text;
  m_dialog.GetDlgItemText(field, text);
  // A text without a number reads as 0, so an up arrow on an empty field shows 1.
  const long read = std::strtol(text, nullptr, 10);
  const int least = m_bLinear ? kAmplitudesLinearLeast : kAmplitudesLogLeast;
  const int most = m_bLinear ? kAmplitudesLinearMost : kAmplitudesLogMost;
  // A value far beyond the range counts as just beyond it.
  const int v = read < least ? least - 1 : read > most ? most + 1 : static_cast<int>(read);
  spin.SetPos32(v < least ? least : v > most ? most : v);
  int next = v;
  if (change->iDelta == 1) {
    if (v == most) return 0;
    next = v > most ? most : v < least ? least : v + 1;
  } else if (change->iDelta == -1) {
    if (v == least) return 0;
    next = v > most ? most : v < least ? least : v - 1;
  } else {
    // Other deltas change nothing; the acceleration set in Bind keeps the step at one.
    return 0;
  }
  m_dialog.SetDlgItemText(field, PrintedAmplitude(next));
  return 0;
}

UINT CColorMapAmplitudes::Check(int* low, int* high) const {
  CString lowText, highText;
  m_dialog.GetDlgItemText(m_nLowId, lowText);
  m_dialog.GetDlgItemText(m_nHighId, highText);
  // Tested before the conversion, which would turn an empty text into a valid 0.
  if (lowText.IsEmpty() || highText.IsEmpty()) return kAmplitudesEmpty;
  const long lowValue = std::strtol(lowText, nullptr, 10), highValue = std::strtol(highText, nullptr, 10);
  const int least = m_bLinear ? kAmplitudesLinearLeast : kAmplitudesLogLeast;
  const int most = m_bLinear ? kAmplitudesLinearMost : kAmplitudesLogMost;
  // Compared as long, so a number too large for int is refused and not narrowed into the range.
  if (lowValue < least || lowValue > most || highValue < least || highValue > most)
    return m_bLinear ? kAmplitudesLinearOutside : kAmplitudesLogOutside;
  // Equal values are refused too: 2 and 2 give 157. The caller's variables are still untouched at
  // this point.
  if (!(lowValue < highValue)) return kAmplitudesLowNotBelowHigh;
  *low = static_cast<int>(lowValue);
  *high = static_cast<int>(highValue);
  return 0;
}

}  // namespace lpdialogs
