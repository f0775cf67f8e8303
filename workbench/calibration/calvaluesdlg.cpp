/*
 * Lets the user edit one pair of calibration points and writes it to the channels of a table.
 * AddChannel fills the records; OnInitDialog then copies the first one into the value members, and
 * ShowValues puts these into the edits together with a memory of what was shown. The default and
 * gain handlers set the calibration first, then refresh members and edits. OnOK checks the edits,
 * computes the calibration channel by channel and copies the result into the records. The gain
 * dialog works on copies of gain and offset, which its caller fetches after IDOK.
 */
#include "workbench/calibration/calvaluesdlg.h"

#include <cstdlib>
#include <cstring>

#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "platform/ui/control.h"
#include "wavestore/model/calib.h"
#include "workbench/calibration/bposcalib.h"
#include "workbench/calibration/bposthresdlg.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/calibration/calibrationfiles.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The limit binds typing, not text set by the program, so a shown value may be longer than eight
// characters.
constexpr int kEditLimit = 8;
// The valid range of the values; with eight characters at most no typed number reaches it.
constexpr double kCalValuesHighest = 100000000.0;
// A minus sign and seven digits, the lowest whole number that fits into eight characters. The
// bound itself is accepted.
constexpr double kLowest = -9999999.0;
constexpr UINT kCalValuesBodyPosition = 22;
// Gives the edit of the id in wParam the focus, once the focus change under way has ended.
constexpr UINT kRefocus = WM_APP + 1;

constexpr UINT kEnterInLow = 23330;
constexpr UINT kEnterInHigh = 23332;
constexpr UINT kInputsEqual = 23334;
constexpr UINT kEnterOutLow = 23336;
constexpr UINT kEnterOutHigh = 23338;
constexpr UINT kOutputsEqual = 23340;
constexpr UINT kInputsReversed = 60057;
constexpr UINT kOutputsReversed = 60058;
constexpr UINT kCalValuesOutOfRange = 60059;
constexpr UINT kNegativeOffset = 60060;
constexpr UINT kBadGain = 60061;
constexpr UINT kNotNumeric = 60076;
// The edits in the order of the values' texts kept by ShowValues.
constexpr int kShownEdits[4] = {IDC_CALV_IN_LOW, IDC_CALV_IN_HIGH, IDC_CALV_OUT_LOW, IDC_CALV_OUT_HIGH};

void CalValuesShowMessage(UINT id) { AfxMessageBox(KvtLoadString(id), MB_OK); }

CString ItemText(const CWnd* dialog, int id) {
  CString text;
  dialog->GetDlgItemText(id, text);
  return text;
}

// Only digits and full stops; with `signedText` a text that begins with "-" passes whatever follows.
bool Numeric(const CString& text, bool signedText) {
  if (signedText && !text.IsEmpty() && text[0] == '-') return true;
  // An empty text passes, so callers have to deal with it themselves. A blank does not pass: the "
  // " that CheckEqualVoltages leaves in an edit makes OK answer with the not-numeric message.
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] != '.' && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

bool OutOfRange(double value) { return value > kCalValuesHighest || value < kLowest; }

void FocusItem(CDialog* dialog, int id) {
  if (CWnd* item = dialog->GetDlgItem(id)) dialog->GotoDlgCtrl(item);
}

CString VoltsPer(UINT unit) {
  CString text;
  text.Format("V/%s", KvtGetUnitName(unit));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CCalValuesDlg

IMPLEMENT_SERIAL(CCalValuesDlg, CDialog, 1)

BEGIN_MESSAGE_MAP(CCalValuesDlg, CDialog)
  ON_EN_KILLFOCUS(IDC_CALV_OUT_LOW, OnChangeVmin)
  ON_EN_KILLFOCUS(IDC_CALV_OUT_HIGH, OnChangeVmax)
  ON_BN_CLICKED(IDC_CALV_DEFAULT, OnSetDefault)
  ON_BN_CLICKED(IDC_CALV_GAIN, OnGain)
  ON_BN_CLICKED(IDC_CALV_THRESHOLDS, OnAdvanced)
  ON_BN_CLICKED(IDC_CALV_HELP, OnHelpbutton)
  ON_MESSAGE(kRefocus, OnRefocus)
END_MESSAGE_MAP()

CCalValuesDlg::CCalValuesDlg() = default;

CCalValuesDlg::CCalValuesDlg(CCalibration* calibration, int channels, int offline, CCalibrationDlg* owner)
    : CDialog(IDD_CAL_VALUES, owner),
      m_pCalibration(calibration),
      m_pOwner(owner),
      m_nChannels(channels),
      m_bOffline(offline) {
  // A negative count gives an empty table.
  m_arrCalInfo.SetSize(channels > 0 ? channels : 0);
}

CCalValuesDlg::~CCalValuesDlg() = default;

void CCalValuesDlg::AddChannel(UINT index, UINT channel, LPCSTR name, UINT unit, UINT type, float inLow, float inHigh,
                               float outLow, float outHigh, float gain, float offset, float defInLow,
                               float defInHigh, float defOutLow, float defOutHigh) {
  // The record is copied out, changed and written back whole, so a field not named here keeps its
  // content. An index outside the table raises here, before anything is stored.
  CALCHANINFO info = m_arrCalInfo.GetAt(static_cast<INT_PTR>(index));
  info.nChannel = channel;
  info.strName = name ? name : "";
  info.nUnit = unit;
  info.nType = type;
  info.SetValues(inLow, inHigh, outLow, outHigh, gain, offset);
  info.fDefInLow = defInLow;
  info.fDefInHigh = defInHigh;
  info.fDefOutLow = defOutLow;
  info.fDefOutHigh = defOutHigh;
  m_arrCalInfo.SetAt(static_cast<INT_PTR>(index), info);
}

CALCHANINFO CCalValuesDlg::GetCalibrationFactorsAt(UINT index) { return m_arrCalInfo.GetAt(static_cast<INT_PTR>(index)); }

int CCalValuesDlg::IsChanDC(UINT type) {
  return type == 5 || (type >= 13 && type <= 22) || (type >= 25 && type <= 28) || type == 31 ? 1 : 0;
}

void CCalValuesDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_CALV_OUT_LOW, m_fOutLow);
  DDX_Text(pDX, IDC_CALV_OUT_HIGH, m_fOutHigh);
  DDX_Text(pDX, IDC_CALV_IN_LOW, m_fInLow);
  DDX_Text(pDX, IDC_CALV_IN_HIGH, m_fInHigh);
}

void CCalValuesDlg::ShowValues() {
  const float values[4] = {m_fInLow, m_fInHigh, m_fOutLow, m_fOutHigh};
  for (int k = 0; k < 4; ++k) {
    m_fShown[k] = values[k];
    // Inputs get two decimals, voltages four: an input of 0.126 appears as "0.13", a voltage of
    // 0.123456 as "0.1235". The unrounded value stays in m_fShown for EditValue.
    m_strShown[k].Format(k < 2 ? "%.2f" : "%.4f", static_cast<double>(values[k]));
    SetDlgItemText(kShownEdits[k], m_strShown[k]);
  }
}

double CCalValuesDlg::EditValue(int id, const CString& text) const {
  for (int k = 0; k < 4; ++k) {
    // Both the edit and its text must match, since two edits can show the same text for different
    // values. With 0.123456 shown as "0.1235", the untouched text returns 0.123456, while a typed
    // "0.1236" is converted as it stands.
    if (kShownEdits[k] == id && text == m_strShown[k]) return m_fShown[k];
  }
  return std::atof(text.GetString());
}

BOOL CCalValuesDlg::OnInitDialog() {
  // The values are shown by hand; the data exchange runs only when OK reads them back.
  for (int id : {IDC_CALV_OUT_LOW, IDC_CALV_OUT_HIGH, IDC_CALV_IN_LOW, IDC_CALV_IN_HIGH})
    SendDlgItemMessage(id, EM_LIMITTEXT, kEditLimit, 0);
  // The first record stands for the whole table: values, unit and type are taken from it. The
  // table therefore needs at least one record before DoModal, or this access raises.
  const CALCHANINFO first = m_arrCalInfo.GetAt(0);
  m_fInLow = first.fInLow;
  m_fInHigh = first.fInHigh;
  m_fOutLow = first.fOutLow;
  m_fOutHigh = first.fOutHigh;
  m_fGain = first.fGain;
  m_fOffset = first.fOffset;
  if (first.nType == kCalValuesBodyPosition) {
    if (CWnd* thresholds = GetDlgItem(IDC_CALV_THRESHOLDS)) thresholds->ShowWindow(SW_SHOW);
  }
  CString names;
  for (INT_PTR i = 0; i < m_arrCalInfo.GetSize(); ++i) {
    CString name = m_arrCalInfo[i].strName;
    // "Fp1-F3" is listed as "Fp1"; a leading minus belongs to the name.
    const int dash = name.Find('-');
    if (dash > 0) name = name.Left(dash);
    if (i > 0) names += ", ";
    names += name;
  }
  SetDlgItemText(IDC_CALV_CHANNELS, names);
  SetDlgItemText(IDC_CALV_UNIT_LOW, KvtGetUnitName(first.nUnit));
  SetDlgItemText(IDC_CALV_UNIT_HIGH, KvtGetUnitName(first.nUnit));
  // With a volt unit the label stays empty, because volts per volt cancel out.
  SetDlgItemText(IDC_CALV_GAIN_UNIT, CCalibrationDlg::IsVoltUnit(first.nUnit) ? CString() : VoltsPer(first.nUnit));
  ShowValues();
  if (m_bOffline) {
    if (CWnd* standard = GetDlgItem(IDC_CALV_DEFAULT)) standard->EnableWindow(FALSE);
  }
  m_bInitialized = 1;
  return FALSE;
}

void CCalValuesDlg::CheckEqualVoltages(int leftEdit) {
  const float low = static_cast<float>(std::atof(ItemText(this, IDC_CALV_OUT_LOW).GetString()));
  const float high = static_cast<float>(std::atof(ItemText(this, IDC_CALV_OUT_HIGH).GetString()));
  // Two zeros pass here, and an empty or blank edit also reads as 0, so a pair still being filled
  // in draws no message. "1.5" and "1.50" are equal as numbers and do draw it. CurrentValuesValid
  // later refuses two zeros as well.
  if (low != high || low == 0.0f || high == 0.0f) return;
  CalValuesShowMessage(kOutputsEqual);
  // The blank reads as 0 and so differs from the other voltage, which keeps the next focus change
  // from repeating the message.
  SetDlgItemText(leftEdit, " ");
  // The edit is told it lost the focus while the focus is still on its way to another window: taken back
  // now, the move would end on that window all the same.
  PostMessage(kRefocus, static_cast<WPARAM>(leftEdit), 0);
}

LRESULT CCalValuesDlg::OnRefocus(WPARAM edit, LPARAM) {
  FocusItem(this, static_cast<int>(edit));
  return 0;
}

void CCalValuesDlg::OnChangeVmin() { CheckEqualVoltages(IDC_CALV_OUT_LOW); }

void CCalValuesDlg::OnChangeVmax() { CheckEqualVoltages(IDC_CALV_OUT_HIGH); }

// Sets the calibration of the first channel only; the others receive the points when OK runs
// through the table.
void CCalValuesDlg::OnSetDefault() {
  if (m_arrCalInfo.GetSize() == 0) return;
  const CALCHANINFO& first = m_arrCalInfo[0];
  m_fInLow = first.fDefInLow;
  m_fInHigh = first.fDefInHigh;
  m_fOutLow = first.fDefOutLow;
  m_fOutHigh = first.fDefOutHigh;
  // Default points that make no calibration (a channel without them) leave the calibration as it is.
  if (calfiles::CanCalibrate(m_fInLow, m_fInHigh, m_fOutLow, m_fOutHigh))
    m_pCalibration->SetCalibFromPoints(first.nChannel, -1, m_fOutLow, m_fInLow, -1, m_fOutHigh, m_fInHigh);
  // Read back even when the default points were skipped, so that gain and offset match what the
  // calibration holds.
  m_pCalibration->GetCalibGain(first.nChannel, m_fGain, m_fOffset, first.nUnit);
  ShowValues();
}

void CCalValuesDlg::OnGain() {
  const UINT unit = m_arrCalInfo.GetAt(0).nUnit;
  CGainDlg gain(this, m_fGain, m_fOffset, unit);
  if (gain.DoModal() != IDOK) return;
  m_fGain = gain.GetGain();
  m_fOffset = gain.GetOffset();
  for (INT_PTR i = 0; i < m_arrCalInfo.GetSize(); ++i) {
    const UINT channel = m_arrCalInfo[i].nChannel;
    m_pCalibration->SetCalibFromGain(channel, m_fGain, m_fOffset, unit);
    LONG ad1 = 0, ad2 = 0;
    // The points that follow from the gain are read back into the members, where those of the last
    // channel remain and are shown. The two converter values are not used. The records themselves
    // stay unchanged until OK.
    m_pCalibration->GetCalibPoints(channel, ad1, m_fOutLow, m_fInLow, ad2, m_fOutHigh, m_fInHigh);
  }
  // Also renews the remembered texts and values, so OK takes the unrounded points unless the user
  // edits them.
  ShowValues();
}

void CCalValuesDlg::OnAdvanced() {
  CString error;
  const int device = CBposThresDlg::GetCurrentBposDev(error);
  if (device == -1) {
    AfxMessageBox(error, MB_OK | MB_ICONERROR);
    return;
  }
  CBposThresDlg thresholds(this, device, 1, m_pCalibration);
  if (thresholds.DoModal() != IDOK) return;
  // The order from first to fifth threshold must stay, as StoreThresholds receives the texts
  // without any other label.
  CStringArray texts;
  for (const CString& text : {thresholds.GetThres1(), thresholds.GetThres2(), thresholds.GetThres3(),
                              thresholds.GetThres4(), thresholds.GetThres5()})
    texts.Add(text);
  bposcalib::StoreThresholds(*m_pCalibration, texts);
}

void CCalValuesDlg::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_MANUAL_CALIBRATION"); }

// Values are stored into the members while the checks run, so a return of 0 can leave some of them
// already replaced.
int CCalValuesDlg::CurrentValuesValid() {
  // The calibration values, then the voltages: each point must be given and in range, and the high one
  // above the low one.
  struct Pair {
    int low, high;
    UINT missingLow, missingHigh, reversed, equal;
    float *lowValue, *highValue;
  };
  // The order of the rows is the order of the messages: with faults in both pairs, the inputs are
  // reported first.
  const Pair pairs[] = {
      {IDC_CALV_IN_LOW, IDC_CALV_IN_HIGH, kEnterInLow, kEnterInHigh, kInputsReversed, kInputsEqual, &m_fInLow, &m_fInHigh},
      {IDC_CALV_OUT_LOW, IDC_CALV_OUT_HIGH, kEnterOutLow, kEnterOutHigh, kOutputsReversed, kOutputsEqual, &m_fOutLow,
       &m_fOutHigh},
  };
  for (const Pair& pair : pairs) {
    const struct {
      int edit;
      UINT missing;
      float* value;
    } points[] = {{pair.low, pair.missingLow, pair.lowValue}, {pair.high, pair.missingHigh, pair.highValue}};
    for (const auto& point : points) {
      const CString text = ItemText(this, point.edit);
      if (text.IsEmpty()) {
        CalValuesShowMessage(point.missing);
        FocusItem(this, point.edit);
        return 0;
      }
      const double value = EditValue(point.edit, text);
      *point.value = static_cast<float>(value);
      // Tested on the double, before the rounding to float can shift it.
      if (OutOfRange(value)) {
        CalValuesShowMessage(kCalValuesOutOfRange);
        return 0;
      }
    }
    // Compared as the floats that will be used. Low 5 and high 3 give the reversed message;
    // "99999998" and "99999999" both round to 100000000 and fall to the equality check below.
    if (*pair.highValue < *pair.lowValue) {
      CalValuesShowMessage(pair.reversed);
      FocusItem(this, pair.high);
      return 0;
    }
    if (*pair.highValue == *pair.lowValue) {
      CalValuesShowMessage(pair.equal);
      FocusItem(this, pair.low);
      return 0;
    }
  }
  return 1;
}

void CCalValuesDlg::OnOK() {
  // All four texts are checked before any is converted, because atof would silently stop at the
  // first foreign character.
  for (int id : {IDC_CALV_OUT_LOW, IDC_CALV_OUT_HIGH, IDC_CALV_IN_LOW, IDC_CALV_IN_HIGH}) {
    if (!Numeric(ItemText(this, id), true)) {
      CalValuesShowMessage(kNotNumeric);
      return;
    }
  }
  // Up to here the calibration is untouched, and returning without the base call keeps the dialog
  // open.
  if (!CurrentValuesValid()) return;
  for (INT_PTR i = 0; i < m_arrCalInfo.GetSize(); ++i) {
    CALCHANINFO& info = m_arrCalInfo[i];
    m_pCalibration->SetCalibFromPoints(info.nChannel, -1, m_fOutLow, m_fInLow, -1, m_fOutHigh, m_fInHigh);
    // Must follow SetCalibFromPoints, since gain and offset result from the points just set.
    m_pCalibration->GetCalibGain(info.nChannel, m_fGain, m_fOffset, info.nUnit);
  }
  // Runs before the base OnOK, whose data exchange overwrites the members with the rounded texts.
  // Each record gets the gain and offset read for the last channel.
  for (INT_PTR i = 0; i < m_arrCalInfo.GetSize(); ++i)
    m_arrCalInfo[i].SetValues(m_fInLow, m_fInHigh, m_fOutLow, m_fOutHigh, m_fGain, m_fOffset);
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------------------
// CGainDlg

IMPLEMENT_SERIAL(CGainDlg, CDialog, 1)

CGainDlg::CGainDlg() = default;

CGainDlg::CGainDlg(CCalValuesDlg* owner, float gain, float offset, UINT unit)
    : CDialog(IDD_CAL_GAIN, owner), m_pOwner(owner), m_fGain(gain), m_fOffset(offset), m_nUnit(unit) {}

CGainDlg::~CGainDlg() = default;

void CGainDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_GAIN_OFFSET, m_fOffset);
  DDX_Text(pDX, IDC_GAIN_GAIN, m_fGain);
}

BOOL CGainDlg::OnInitDialog() {
  SendDlgItemMessage(IDC_GAIN_OFFSET, EM_LIMITTEXT, kEditLimit, 0);
  SendDlgItemMessage(IDC_GAIN_GAIN, EM_LIMITTEXT, kEditLimit, 0);
  m_strShownGain.Format("%.2f", static_cast<double>(m_fGain));
  SetDlgItemText(IDC_GAIN_GAIN, m_strShownGain);
  m_strShownOffset.Format("%.2f", static_cast<double>(m_fOffset));
  SetDlgItemText(IDC_GAIN_OFFSET, m_strShownOffset);
  SetDlgItemText(IDC_GAIN_UNIT, VoltsPer(m_nUnit));
  return FALSE;
}

void CGainDlg::OnOK() {
  const CString gainText = ItemText(this, IDC_GAIN_GAIN);
  const CString offsetText = ItemText(this, IDC_GAIN_OFFSET);
  // A minus is refused for the gain here but let through for the offset, which has its own message
  // for negative values below.
  if (!Numeric(gainText, false) || !Numeric(offsetText, true)) {
    CalValuesShowMessage(kNotNumeric);
    return;
  }
  const bool gainShown = gainText == m_strShownGain;
  const bool offsetShown = offsetText == m_strShownOffset;
  // Saved now because the base OnOK replaces both members.
  const float givenGain = m_fGain;
  const float givenOffset = m_fOffset;
  const double gain = std::atof(gainText.GetString());
  const double offset = std::atof(offsetText.GetString());
  // A gain of 0 would give the same voltage for every input. An empty text reads as 0 and ends
  // here too.
  if (gain <= 0.0 || gain > kCalValuesHighest) {
    CalValuesShowMessage(kBadGain);
    return;
  }
  if (offset > kCalValuesHighest) {
    CalValuesShowMessage(kCalValuesOutOfRange);
    return;
  }
  if (offset < 0.0) {
    CalValuesShowMessage(kNegativeOffset);
    return;
  }
  CDialog::OnOK();
  // The data exchange read the texts; those left as shown keep the values given.
  if (gainShown) m_fGain = givenGain;
  // DoModal returns only after this handler, so OnGain fetches the restored values. A given 0.126
  // shown as "0.13" and left alone becomes 0.13 in the exchange and 0.126 again here.
  if (offsetShown) m_fOffset = givenOffset;
}
