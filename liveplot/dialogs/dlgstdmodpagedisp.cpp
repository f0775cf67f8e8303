/*
 * The last wizard page fills its controls from the stored settings, narrows the offered styles to
 * what the sheet's analysis allows, and writes the controls back when the user goes back or
 * finishes. OnSetActive first fetches the analysis type and modes from the sheet, because the
 * button handlers it then calls ask Presence, and afterwards overrules their result with the
 * limits of the analysis. Which button is checked and enabled therefore decides both what
 * CheckSettings examines and what Store keeps. Alarm limits take a separate path: OnAlarm changes
 * them directly and Store leaves them alone.
 */
#include "liveplot/dialogs/dlgstdmodpagedisp.h"

#include "liveplot/dialogs/dlgmodalarm.h"
#include "liveplot/dialogs/dlgstdmodpropsheet.h"
#include "liveplot/dialogs/stdmodpanel.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kDispHelpTopic[] = "IDD_STDMODULE_DISP";
constexpr UINT kDispPresent = 61447;  // "Anwesend"
constexpr UINT kDispNoStyle = 41374;
constexpr UINT kDispNoBarScale = 41375;
constexpr UINT kDispNoLineScale = 41376;
constexpr UINT kDispMinNotBelowMax = 41579;
constexpr UINT kDispBadIncrement = 41392;
constexpr UINT kDispNoDecimals = 61478;
constexpr UINT kDispBadDecimals = 61479;
// EM_LIMITTEXT bounds only what the user types, so an increment of three characters can still read
// 999; the upper bound of 100 is enforced in CheckSettings.
constexpr int kDispUnitLength = 12;
constexpr int kDispIncrementLength = 3;
constexpr int kDispNumberDigits = 6;
constexpr double kDispNumberLimit = 999999.99;
constexpr int kDispMostDecimals = 10;
constexpr int kDispMostIncrement = 100;

using P = CDlgStdModPageDisp;
// Each list is enabled and disabled as one block, so a control added to a scale must be entered
// here to follow its style.
constexpr std::initializer_list<int> kBarScale = {1125, 1127, 1128, 1129, P::kBarYMin, P::kBarYMax, P::kBarIncrement};
constexpr std::initializer_list<int> kLineScale = {1130, 1132, 1133, 1134, P::kLineYMin, P::kLineYMax, P::kLineIncrement};
constexpr std::initializer_list<int> kDecimalsControls = {1135, P::kDecimals};

// The neutral scale of a style not chosen.
constexpr tagDLGYSCALES kNeutralScales{};
constexpr int kNeutralDecimals = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgStdModPageDisp, CPropertyPage)
  ON_BN_CLICKED(CDlgStdModPageDisp::kBar, OnBar)
  ON_BN_CLICKED(CDlgStdModPageDisp::kLine, OnLine)
  ON_BN_CLICKED(CDlgStdModPageDisp::kDigital, OnDigital)
  ON_BN_CLICKED(CDlgStdModPageDisp::kSetColor, OnSetColor)
  ON_BN_CLICKED(CDlgStdModPageDisp::kAlarm, OnAlarm)
  ON_BN_CLICKED(CDlgStdModPageDisp::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgStdModPageDisp::CDlgStdModPageDisp()
    : CDlgStdModPageDisp(-1, CString(), 0, 10, 20, 0, 10, 20, 2, 0, 0xff0000, 999999.99, -999999.99, 999, 999) {}

CDlgStdModPageDisp::CDlgStdModPageDisp(int displayType, const CString& yUnit, double barYMin, double barYMax,
                                       int barYIncrement, double lineYMin, double lineYMax, int lineYIncrement,
                                       int decimals, int digitalFlash, COLORREF color, double alarmMax,
                                       double alarmMin, int alarmT1, int alarmT2)
    : CPropertyPage(IDD), m_rules(*this, 0, -1, kDispHelpTopic) {
  // The settings live in the base structure and are therefore assigned here instead of in the
  // initializer list.
  nDisplayType = displayType;
  strYUnit = yUnit;
  dBarYMin = barYMin;
  dBarYMax = barYMax;
  nBarYIncrement = barYIncrement;
  dLineYMin = lineYMin;
  dLineYMax = lineYMax;
  nLineYIncrement = lineYIncrement;
  nDecimals = decimals;
  bFlashEnabled = digitalFlash;
  crColor = color;
  limits = tagALARMLIMITS{alarmMax, alarmMin, alarmT1, alarmT2};
  // The alarm stays off until OnSetActive knows the analysis and the operating mode.
  bAlarmEnabled = FALSE;
}

void CDlgStdModPageDisp::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  // The controls stay attached for the life of the window, so a later data exchange must not
  // attach them again; the swatch stands for all five.
  if (m_swatch.m_hWnd != nullptr) return;
  DDX_Control(pDX, kSwatch, m_swatch);
  DDX_Control(pDX, kBarYMin, m_barYMin);
  DDX_Control(pDX, kBarYMax, m_barYMax);
  DDX_Control(pDX, kLineYMin, m_lineYMin);
  DDX_Control(pDX, kLineYMax, m_lineYMax);
}

// The initial analysis type of -1 is not presence, so a page without its sheet keeps the scales
// available.
bool CDlgStdModPageDisp::Presence() const { return m_nAnalysisType == 0; }

// "%g" drops trailing zeros, so 10.0 reaches FormatNumber as "10" and 0.5 as "0.5".
void CDlgStdModPageDisp::ShowNumber(int id, double value) {
  CString text;
  text.Format("%g", value);
  SetDlgItemText(id, CNumericEdit::FormatNumber(text));
}

// A character count of 0 leaves the field's own limit as it is, which the decimals field uses.
void CDlgStdModPageDisp::ShowWhole(int id, int value, int characters) {
  if (characters > 0) SendDlgItemMessage(id, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
  CString text;
  text.Format("%d", value);
  SetDlgItemText(id, text);
}

BOOL CDlgStdModPageDisp::OnSetActive() {
  CPropertyPage::OnSetActive();
  // Without the wizard sheet as parent the three values keep their earlier state, initially -1,
  // and neither style restriction further down applies.
  if (auto* sheet = dynamic_cast<CDlgStdModPropSheet*>(GetParent())) {
    sheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    m_nAnalysisType = sheet->GetAnalysisType();
    m_nDurationMode = sheet->GetDurationMode();
    m_nValueMode = sheet->GetValueMode();
  }
  SendDlgItemMessage(kYUnit, EM_LIMITTEXT, kDispUnitLength, 0);
  SetDlgItemText(kYUnit, strYUnit);
  // Range and digit count are shared by all numeric fields, so they are set before this page's
  // numbers are shown.
  CNumericEdit::SetRange(-kDispNumberLimit, kDispNumberLimit);
  CNumericEdit::SetMaxDigits(kDispNumberDigits);
  ShowNumber(kBarYMin, dBarYMin);
  ShowNumber(kBarYMax, dBarYMax);
  ShowNumber(kLineYMin, dLineYMin);
  ShowNumber(kLineYMax, dLineYMax);
  ShowWhole(kBarIncrement, nBarYIncrement, kDispIncrementLength);
  ShowWhole(kLineIncrement, nLineYIncrement, kDispIncrementLength);
  ShowWhole(kDecimals, nDecimals, 0);

  // The three style buttons have consecutive ids, so kBar + 2 is kDigital. A stored type of -1
  // checks none of them, and the default branch below then disables every style's settings.
  for (int style = kDisplayBar; style <= kDisplayDigital; ++style)
    CheckDlgButton(kBar + style, style == nDisplayType ? BST_CHECKED : BST_UNCHECKED);
  switch (nDisplayType) {
    case kDisplayBar:
      OnBar();
      break;
    case kDisplayLine:
      OnLine();
      break;
    case kDisplayDigital:
      OnDigital();
      break;
    default:
      lpdialogs::EnableControls(*this, kBarScale, FALSE);
      lpdialogs::EnableControls(*this, kLineScale, FALSE);
      lpdialogs::EnableControls(*this, kDecimalsControls, FALSE);
      lpdialogs::EnableControls(*this, {kFlash}, FALSE);
      break;
  }
  m_swatch.SetColor(crColor);

  const CString present = KvtLoadString(kDispPresent);
  // A count always gets line or read-out; a duration or value does so in modes 1 and 2 and gets
  // the bar graph in mode 0. Duration mode 1, for example, sets lineStyles, and duration mode 0
  // sets barStyle.
  const bool lineStyles = m_nAnalysisType == 1 || (m_nAnalysisType == 2 && (m_nDurationMode == 1 || m_nDurationMode == 2)) ||
                          (m_nAnalysisType == 3 && (m_nValueMode == 1 || m_nValueMode == 2));
  const bool barStyle = (m_nAnalysisType == 2 && m_nDurationMode == 0) || (m_nAnalysisType == 3 && m_nValueMode == 0);
  if (Presence() || barStyle) {
    // An earlier visit with event presence leaves its fixed unit in strYUnit. It is cleared for
    // the other analyses, while a unit the user typed stays.
    if (Presence()) {
      SetDlgItemText(kYUnit, present);
    } else if (strYUnit == present) {
      SetDlgItemText(kYUnit, "");
    }
    lpdialogs::EnableControls(*this, {kBar}, TRUE);
    CheckDlgButton(kBar, BST_CHECKED);
    lpdialogs::EnableControls(*this, kBarScale, barStyle ? TRUE : FALSE);
    // A line or digital button checked from the stored style stays checked here, but being
    // disabled it no longer counts as chosen.
    lpdialogs::EnableControls(*this, {kLine, kDigital}, FALSE);
    lpdialogs::EnableControls(*this, kLineScale, FALSE);
    lpdialogs::EnableControls(*this, kDecimalsControls, FALSE);
    lpdialogs::EnableControls(*this, {kFlash}, FALSE);
  } else if (lineStyles) {
    if (strYUnit == present) SetDlgItemText(kYUnit, "");
    // A stored bar style leaves its button checked but disabled, so no style is chosen and Finish
    // is refused until the user picks line or digital.
    lpdialogs::EnableControls(*this, {kBar}, FALSE);
    lpdialogs::EnableControls(*this, kBarScale, FALSE);
    lpdialogs::EnableControls(*this, {kLine, kDigital}, TRUE);
    // The scale follows the line button, because enabling the two style buttons alone must not
    // open the settings of an unchosen style.
    lpdialogs::EnableControls(*this, kLineScale, IsDlgButtonChecked(kLine) == BST_CHECKED);
    if (IsDlgButtonChecked(kDigital) == BST_CHECKED) {
      OnDigital();
    } else {
      lpdialogs::EnableControls(*this, kDecimalsControls, FALSE);
      lpdialogs::EnableControls(*this, {kFlash}, FALSE);
    }
  }
  // Alarm limits can be edited only in observer mode, and not for event presence, which has no
  // value to compare with them.
  bAlarmEnabled = CLivePlotApp::IsObserverMode() && !Presence() ? TRUE : FALSE;
  lpdialogs::EnableControls(*this, {kAlarm}, bAlarmEnabled);
  return TRUE;
}

void CDlgStdModPageDisp::OnBar() {
  // Event presence is drawn as a bar without a scale, so its scale stays locked even when the bar
  // button is clicked.
  lpdialogs::EnableControls(*this, kBarScale, Presence() ? FALSE : TRUE);
  lpdialogs::EnableControls(*this, kLineScale, FALSE);
  lpdialogs::EnableControls(*this, kDecimalsControls, FALSE);
  lpdialogs::EnableControls(*this, {kFlash}, FALSE);
}

void CDlgStdModPageDisp::OnLine() {
  lpdialogs::EnableControls(*this, kBarScale, FALSE);
  lpdialogs::EnableControls(*this, kLineScale, TRUE);
  lpdialogs::EnableControls(*this, kDecimalsControls, FALSE);
  lpdialogs::EnableControls(*this, {kFlash}, FALSE);
}

void CDlgStdModPageDisp::OnDigital() {
  lpdialogs::EnableControls(*this, kBarScale, FALSE);
  lpdialogs::EnableControls(*this, kLineScale, FALSE);
  lpdialogs::EnableControls(*this, kDecimalsControls, TRUE);
  const bool observer = CLivePlotApp::IsObserverMode() != FALSE;
  lpdialogs::EnableControls(*this, {kFlash}, observer ? TRUE : FALSE);
  // The box shows the stored flashing state only in observer mode. Elsewhere it is cleared and
  // disabled, so storing a read-out there saves 0.
  CheckDlgButton(kFlash, observer && bFlashEnabled == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Returning false lets a check show its message and fail in one statement.
bool CDlgStdModPageDisp::Refuse(UINT textId) {
  m_rules.Refuse(textId);
  return false;
}

// The checks run in a fixed order and stop at the first failure, so one message appears at a time.
// Empty fields are found before numbers are compared, so a missing limit gets its own message.
BOOL CDlgStdModPageDisp::CheckSettings() {
  const bool bar = m_rules.IsChosen(kBar), line = m_rules.IsChosen(kLine), digital = m_rules.IsChosen(kDigital);
  if (!bar && !line && !digital) return Refuse(kDispNoStyle);
  const auto text = [this](int id) {
    CString t;
    GetDlgItemText(id, t);
    return t;
  };
  const auto scaleMissing = [&](int min, int max, int increment) {
    return text(min).IsEmpty() || text(max).IsEmpty() || text(increment).IsEmpty();
  };
  // Equal limits are refused as well: a minimum of 5 needs a maximum greater than 5.
  const auto notAbove = [&](int min, int max) {
    return CNumericEdit::ReadNumber(text(max)) <= CNumericEdit::ReadNumber(text(min));
  };
  // An increment of 1 or 100 passes, while 0 and 101 are refused.
  const auto badIncrement = [&](int increment) {
    const int value = lpdialogs::WholeNumber(text(increment));
    return value == 0 || value > kDispMostIncrement;
  };
  if (bar && scaleMissing(kBarYMin, kBarYMax, kBarIncrement)) return Refuse(kDispNoBarScale);
  if (bar && notAbove(kBarYMin, kBarYMax)) return Refuse(kDispMinNotBelowMax);
  if (badIncrement(kBarIncrement)) return Refuse(kDispBadIncrement);
  if (line && scaleMissing(kLineYMin, kLineYMax, kLineIncrement)) return Refuse(kDispNoLineScale);
  if (line && notAbove(kLineYMin, kLineYMax)) return Refuse(kDispMinNotBelowMax);
  if (badIncrement(kLineIncrement)) return Refuse(kDispBadIncrement);
  if (digital && text(kDecimals).IsEmpty()) return Refuse(kDispNoDecimals);
  // Ten decimals pass and eleven are refused; an empty field is caught by the line above.
  if (digital && lpdialogs::WholeNumber(text(kDecimals)) > kDispMostDecimals) return Refuse(kDispBadDecimals);
  return TRUE;
}

// If no button counts as chosen, which Back allows, the previous nDisplayType stays and selects
// the fields that are read.
void CDlgStdModPageDisp::Store() {
  for (int style = kDisplayBar; style <= kDisplayDigital; ++style) {
    if (m_rules.IsChosen(kBar + style)) {
      nDisplayType = style;
      break;
    }
  }
  GetDlgItemText(kYUnit, strYUnit);
  const auto number = [this](int id) {
    CString t;
    GetDlgItemText(id, t);
    return CNumericEdit::ReadNumber(t);
  };
  const auto whole = [this](int id) {
    CString t;
    GetDlgItemText(id, t);
    return lpdialogs::WholeNumber(t);
  };
  // Every scale is reset first and only the chosen style's fields are read afterwards. After a
  // change from bar to line, the old bar limits are gone and the bar fields show the neutral
  // values at the next activation.
  static_cast<tagDLGYSCALES&>(*this) = kNeutralScales;
  nDecimals = kNeutralDecimals;
  if (nDisplayType == kDisplayBar) {
    dBarYMin = number(kBarYMin);
    dBarYMax = number(kBarYMax);
    nBarYIncrement = whole(kBarIncrement);
  } else if (nDisplayType == kDisplayLine) {
    dLineYMin = number(kLineYMin);
    dLineYMax = number(kLineYMax);
    nLineYIncrement = whole(kLineIncrement);
  } else if (nDisplayType == kDisplayDigital) {
    nDecimals = whole(kDecimals);
    bFlashEnabled = IsDlgButtonChecked(kFlash) == BST_CHECKED ? 1 : 0;
  }
  crColor = m_swatch.GetColor();
}

BOOL CDlgStdModPageDisp::OnWizardFinish() {
  // FALSE keeps the wizard open with the entries untouched; nothing is stored until all checks
  // have passed.
  if (!CheckSettings()) return FALSE;
  Store();
  return TRUE;
}

LRESULT CDlgStdModPageDisp::OnWizardBack() {
  // The next activation refills the controls from the stored settings, so entries not stored here
  // would be lost. Returning 0 lets the wizard go to the previous page.
  Store();
  return 0;
}

void CDlgStdModPageDisp::OnSetColor() { m_rules.ChooseColor(crColor, m_swatch); }

void CDlgStdModPageDisp::OnAlarm() {
  // The sheet is the dialog's parent and its owner (kind 0): it records the dialog while it is open.
  CDlgModAlarmEdit alarm(GetParent(), limits.dAmax, limits.dAmin, limits.nT1, limits.nT2, 0,
                         CDlgModAlarmEdit::kOwnerStandard);
  const INT_PTR result = alarm.DoModal();
  // The dialog's numeric fields set the limits all numeric fields share; this page's are set back.
  CNumericEdit::SetRange(-kDispNumberLimit, kDispNumberLimit);
  CNumericEdit::SetMaxDigits(kDispNumberDigits);
  // Only OK replaces the limits, all four together. They hold at once, whether the page is later
  // left by Back or Finish.
  if (result == IDOK) limits = tagALARMLIMITS{alarm.GetAmax(), alarm.GetAmin(), alarm.GetT1(), alarm.GetT2()};
}

void CDlgStdModPageDisp::OnHelp() { m_rules.Help(); }

BOOL CDlgStdModPageDisp::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
