/*
 * Runs the settings dialog for spectral files, with its length lists and its input checks. The
 * public members carry the values both ways: OnInitDialog shows them and OnOK writes them back
 * once the checks have passed. The CSA epoch list depends on the FFT length, so it is rebuilt
 * whenever that selection changes. Lengths travel as list texts and are parsed back into numbers,
 * which is why they are compared with a tolerance.
 */
#include "workbench/csa/csaadvdlg.h"

#include <cmath>
#include <cstdlib>

#include "bedrock/versiontext.h"
#include "workbench/csa/csaprofile.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr int IDC_CSAADV_OVERLAP = 21956;
constexpr int IDC_CSAADV_PREPROCESS = 21841;
constexpr int IDC_CSAADV_TAPERING = 21842;
constexpr int IDC_CSAADV_FFTEPOCH = 21831;
constexpr int IDC_CSAADV_CSAEPOCH = 21832;
constexpr int IDC_CSAADV_RESTART = 21833;
constexpr int IDC_CSAADV_HELP = 22035;

// "KEINE", "Mittel entf.", "Trend entf."
constexpr UINT IDS_CSAADV_PREPROCESS_FIRST = 22224;
// "Rechteckig" to "Blackman"
constexpr UINT IDS_CSAADV_TAPERING_FIRST = 22227;
constexpr UINT IDS_CSA_NO_FFTEPOCH = 23197;
constexpr UINT IDS_CSA_NO_RESTART = 23198;
constexpr UINT IDS_CSA_BAD_RESTART = 23199;
constexpr UINT IDS_CSA_REALTIME_RESTART = 23203;
constexpr UINT IDS_CSA_NO_CSAEPOCH = 23204;
constexpr UINT IDS_CSA_RESTART_NOT_NUMERIC = 23639;

// The lists hold lengths rounded to four decimals, so a value parsed back can differ slightly from
// the double it came from; an exact comparison could miss it.
constexpr double kLengthTolerance = 0.001;
constexpr int kMaxCsaEpochs = 32;

void AddLength(CComboBox& list, double value) { list.AddString(csasetup::LengthText(value)); }

}  // namespace

namespace csasetup {

void FillFftLengths(CComboBox& list, double shortest, double longest) {
  // Doubling 0 stays 0, so without this test the loop would never pass the longest length. With
  // 0.5 and 4 the list gets 0.5, 1, 2 and 4.
  if (!(shortest > 0)) return;
  for (double length = shortest; length <= longest; length *= 2) AddLength(list, length);
}

int FindLength(CComboBox& list, double value) {
  for (int i = 0; i < list.GetCount(); ++i)
    if (std::fabs(ItemValue(list, i) - value) < kLengthTolerance) return i;
  return -1;
}

double ItemValue(CComboBox& list, int item) {
  CString text;
  list.GetLBText(item, text);
  return std::atof(text);
}

// An empty text passes too, because the loop finds nothing to reject; OnOK therefore tests for it
// separately. A sign, a blank, a comma or an exponent is refused.
BOOL IsPlainNumber(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    if (c != '.' && (c < '0' || c > '9')) return FALSE;
  }
  return TRUE;
}

}  // namespace csasetup

BEGIN_MESSAGE_MAP(CCsaAdvancedDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_CSAADV_FFTEPOCH, OnSelchangeIdcFftepochlength)
  ON_BN_CLICKED(IDC_CSAADV_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CCsaAdvancedDlg::CCsaAdvancedDlg(int offline, CWnd* parent) : CDialog(IDD, parent), m_bOffline(offline) {}

void CCsaAdvancedDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CSAADV_OVERLAP, m_cmbOverlap);
  DDX_Control(pDX, IDC_CSAADV_PREPROCESS, m_cmbPreprocess);
  DDX_Control(pDX, IDC_CSAADV_TAPERING, m_cmbTapering);
  DDX_Control(pDX, IDC_CSAADV_FFTEPOCH, m_cmbFftEpoch);
  DDX_Control(pDX, IDC_CSAADV_CSAEPOCH, m_cmbCsaEpoch);
}

BOOL CCsaAdvancedDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The strings are added in the order of their codes, so an item's index is the stored code
  // itself. This holds as long as the lists are not sorted.
  for (UINT i = 0; i < 3; ++i) m_cmbPreprocess.AddString(KvtLoadString(IDS_CSAADV_PREPROCESS_FIRST + i));
  for (UINT i = 0; i < 5; ++i) m_cmbTapering.AddString(KvtLoadString(IDS_CSAADV_TAPERING_FIRST + i));
  m_cmbOverlap.SetCurSel(m_nOverlap);
  m_cmbPreprocess.SetCurSel(m_nPreprocessing);
  m_cmbTapering.SetCurSel(m_nTapering);

  csasetup::FillFftLengths(m_cmbFftEpoch, m_dMinFftEpoch, m_dMaxFftEpoch);
  if (m_bSupplied) {
    // FindLength gives -1 for a length that is not offered, which leaves the list without a
    // selection. The CSA list has to be filled from the FFT length before its own entry can be
    // looked up.
    m_cmbFftEpoch.SetCurSel(csasetup::FindLength(m_cmbFftEpoch, m_dFftEpoch));
    FillCsaEpochs(m_dFftEpoch);
    m_cmbCsaEpoch.SetCurSel(csasetup::FindLength(m_cmbCsaEpoch, m_dCsaEpoch));
    SetDlgItemText(IDC_CSAADV_RESTART, csasetup::LengthText(m_dRestartInterval));
  }
  return TRUE;
}

void CCsaAdvancedDlg::FillCsaEpochs(double fftEpoch) {
  // Clearing the list also drops its selection, so after a change of the FFT length the CSA epoch
  // must be chosen again before OnOK accepts. An FFT length of 2 gives 2, 4 and so on up to 64.
  m_cmbCsaEpoch.ResetContent();
  for (int k = 1; k <= kMaxCsaEpochs; ++k) AddLength(m_cmbCsaEpoch, k * fftEpoch);
}

void CCsaAdvancedDlg::OnSelchangeIdcFftepochlength() {
  const int item = m_cmbFftEpoch.GetCurSel();
  if (item == CB_ERR) {
    AfxMessageBox(KvtLoadString(IDS_CSA_NO_FFTEPOCH), MB_OK);
    return;
  }
  FillCsaEpochs(csasetup::ItemValue(m_cmbFftEpoch, item));
}

void CCsaAdvancedDlg::OnOK() {
  const int fftItem = m_cmbFftEpoch.GetCurSel();
  const int csaItem = m_cmbCsaEpoch.GetCurSel();
  CString restartText;
  GetDlgItemText(IDC_CSAADV_RESTART, restartText);
  const double restart = std::atof(restartText);
  // The 0 stands in for a missing selection and is never stored, since the checks below refuse
  // that case.
  const double csaEpoch = csaItem == CB_ERR ? 0 : csasetup::ItemValue(m_cmbCsaEpoch, csaItem);
  UINT refusal = 0;
  // The first failing check decides the message. In real-time mode the restart interval may not be
  // shorter than the CSA epoch: epoch 8 with restart 4 is refused there but accepted offline.
  // Offline, 0 and values above 300 fall to the last check.
  if (fftItem == CB_ERR)
    refusal = IDS_CSA_NO_FFTEPOCH;
  else if (csaItem == CB_ERR)
    refusal = IDS_CSA_NO_CSAEPOCH;
  else if (!csasetup::IsPlainNumber(restartText))
    refusal = IDS_CSA_RESTART_NOT_NUMERIC;
  else if (restartText.IsEmpty())
    refusal = IDS_CSA_NO_RESTART;
  else if (!m_bOffline && csaEpoch > restart)
    refusal = IDS_CSA_REALTIME_RESTART;
  else if (restart == 0 || restart > 300)
    refusal = IDS_CSA_BAD_RESTART;
  // A refusal leaves the dialog open and the members untouched, so the operator can correct the
  // entry.
  if (refusal) {
    AfxMessageBox(KvtLoadString(refusal), MB_OK);
    return;
  }
  m_nOverlap = m_cmbOverlap.GetCurSel();
  m_nPreprocessing = m_cmbPreprocess.GetCurSel();
  m_nTapering = m_cmbTapering.GetCurSel();
  m_dFftEpoch = csasetup::ItemValue(m_cmbFftEpoch, fftItem);
  m_dCsaEpoch = csaEpoch;
  m_dRestartInterval = restart;
  EndDialog(IDOK);
}

void CCsaAdvancedDlg::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_CSAADVANCED"); }

BOOL CCsaAdvancedDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}
