/*
 * Shows the properties of an open spectral file, read-only. OnInitDialog does all the work: it
 * reads the first record for the date, takes the other values from the file's header getters and
 * the constructor's arguments, and turns the numeric codes into texts. Nothing is written back, so
 * both buttons simply close the dialog.
 */
#include "workbench/csa/csainfodlg.h"

#include <memory>

#include "bedrock/versiontext.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/powerrec.h"
#include "wavestore/model/logmtg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr int IDC_CSAINFO_NAME = 21958;
constexpr int IDC_CSAINFO_DATE = 21962;
constexpr int IDC_CSAINFO_MONTAGE = 21834;
constexpr int IDC_CSAINFO_RECORDS = 21959;
constexpr int IDC_CSAINFO_SECTIONS = 21960;
constexpr int IDC_CSAINFO_CSAEPOCH = 21961;
constexpr int IDC_CSAINFO_RESTART = 21963;
constexpr int IDC_CSAINFO_FFTEPOCH = 21964;
constexpr int IDC_CSAINFO_PREPROCESS = 21965;
constexpr int IDC_CSAINFO_TAPERING = 21966;
constexpr int IDC_CSAINFO_OVERLAP = 21967;
constexpr int IDC_CSAINFO_HELP = 22035;

// "KEINE", "Mittel entfernen", "Trend entfernen"
constexpr UINT IDS_PREPROCESS_FIRST = 23642;
// "rechteckförmig", "Cosinus", "HANNING", "HAMMING", "BLACKMAN"
constexpr UINT IDS_TAPERING_FIRST = 23645;
// "Dateiinformation"
constexpr UINT IDS_CSAINFO_CAPTION = 22171;

// Two decimals are enough for display but not for calculation: a length of 0.128 appears as 0.13.
CString Formatted(const char* format, double value) {
  CString text;
  text.Format(format, value);
  return text;
}

CString Formatted(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCsaInfoDialog, CDialog)
  ON_BN_CLICKED(IDOK, OnOk)
  ON_BN_CLICKED(IDCANCEL, OnCancel)
  ON_BN_CLICKED(IDC_CSAINFO_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CCsaInfoDialog::CCsaInfoDialog(CWnd* parent, CCsaFile* file, CString fileName, int sectionCount)
    : CDialog(IDD, parent), m_pFile(file), m_strFileName(fileName), m_nSections(sectionCount) {}

// The code is the offset from the first string, so 2 loads 23644. The bound matters because 23645
// already belongs to the window functions; a larger code gives an empty text instead of a wrong
// name.
CString CCsaInfoDialog::GetPreprocess(UINT code) {
  return code <= 2 ? CString(KvtLoadString(IDS_PREPROCESS_FIRST + code)) : CString();
}

// Codes 0 to 4 map to strings 23645 to 23649, and a higher code leaves the field empty.
CString CCsaInfoDialog::GetTapering(UINT code) {
  return code <= 4 ? CString(KvtLoadString(IDS_TAPERING_FIRST + code)) : CString();
}

BOOL CCsaInfoDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The date of the first record; a file without records shows none.
  CString date;
  // The file creates the record so that its layout matches the stored spectra. The record belongs
  // to this method and is released by the unique_ptr.
  std::unique_ptr<CSpecRec> first(m_pFile->CreateCompatibleSpecRec());
  // This moves the read position of the caller's file, and it is not restored afterwards.
  m_pFile->MoveFirst();
  // The tests run from left to right: the record must exist before it is dereferenced, and Read is
  // not tried on an empty file. If any of them fails, the date stays empty.
  if (first && m_pFile->GetNumRecords() > 0 && m_pFile->Read(*first)) date = first->GetTime().AsString(16);
  first.reset();

  const CLogicalMontage* montage = m_pFile->GetLogicalMontage();
  SetDlgItemText(IDC_CSAINFO_NAME, m_strFileName);
  SetDlgItemText(IDC_CSAINFO_DATE, date);
  // A file without a montage shows an empty name.
  SetDlgItemText(IDC_CSAINFO_MONTAGE, montage ? montage->GetMontageName() : "");
  SetDlgItemText(IDC_CSAINFO_RECORDS, Formatted(static_cast<int>(m_pFile->GetNumRecords())));
  // The section count is the one handed to the constructor; it is not determined from the file
  // here.
  SetDlgItemText(IDC_CSAINFO_SECTIONS, Formatted(m_nSections));
  SetDlgItemText(IDC_CSAINFO_CSAEPOCH, Formatted("%.2f", m_pFile->GetCsaEpochLength()));
  SetDlgItemText(IDC_CSAINFO_RESTART, Formatted("%.2f", m_pFile->GetCsaRestartInterval()));
  SetDlgItemText(IDC_CSAINFO_FFTEPOCH, Formatted("%.2f", m_pFile->GetFftEpochLength()));
  SetDlgItemText(IDC_CSAINFO_PREPROCESS, GetPreprocess(m_pFile->GetFftPreprocessing()));
  SetDlgItemText(IDC_CSAINFO_TAPERING, GetTapering(m_pFile->GetFftTapering()));
  SetDlgItemText(IDC_CSAINFO_OVERLAP, Formatted(static_cast<int>(m_pFile->GetPcOverlap())));
  SetWindowText(KvtLoadString(IDS_CSAINFO_CAPTION));
  return TRUE;
}

void CCsaInfoDialog::OnOk() { EndDialog(IDOK); }

// Ends with 0 rather than IDCANCEL, so a caller that tests the result must compare it with IDOK.
void CCsaInfoDialog::OnCancel() { EndDialog(0); }

void CCsaInfoDialog::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_CSAINFO"); }

BOOL CCsaInfoDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}
