// The two amplitudes of the colour mapping that the colour density spectral arrays of a workspace share, as
// the dialogs that edit them show them: a low and a high field of whole numbers mapped to the colours
// linearly (0 to 99999) or logarithmically (-5 to 5), each with an up-down control beside it.
//   - the numeric fields take the mapping's range and digits (6 linear, 2 logarithmic);
//   - choosing a mapping puts its starting values into both fields ("0" and "100", "-2" and "2"), also when
//     it was already chosen;
//   - an arrow steps the field's value by one; at the end of the range it stays, beyond the range it goes to
//     the nearest end; the up-down control takes the field's value as its position and never writes the
//     field itself;
//   - the check of OK: 145 an empty field, 181 or 182 a value outside the range, 157 low not below high.
// Main thread only.
#pragma once

#include "liveplot/dialogs/numericedit.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/controlcommon.h"

class CDialog;

namespace lpdialogs {

class CColorMapAmplitudes {
 public:
  CColorMapAmplitudes(CDialog& dialog, int lowId, int highId, int lowSpinId, int highSpinId)
      : m_dialog(dialog), m_nLowId(lowId), m_nHighId(highId), m_nLowSpinId(lowSpinId), m_nHighSpinId(highSpinId) {}

  // Binds the fields and up-down controls of the dialog's template, shows the amplitudes and gives the
  // up-down controls their buddy, range, position and one acceleration step (after 2 s, 1).
  void Bind(int low, int high, bool linear, int spinLeast, int spinMost);
  // The mapping chosen and its starting values shown.
  void Choose(bool linear);
  bool IsLinear() const { return m_bLinear; }
  // The numeric fields' shared range and digits of the mapping.
  static void SetLimits(bool linear);
  // An up-down control's delta notification (the control's id, the notification): 0, the change allowed.
  LRESULT Step(int spinId, const NMHDR* notify);
  // The check of OK: 0 with the two values, or the string id of the refusal.
  UINT Check(int* low, int* high) const;

 private:
  CDialog& m_dialog;
  int m_nLowId, m_nHighId, m_nLowSpinId, m_nHighSpinId;
  bool m_bLinear = true;
  CNumericEdit m_low, m_high;
  CSpinButtonCtrl m_lowSpin, m_highSpin;
};

}  // namespace lpdialogs
