/*
 * Copies what a recording's file header and patient data say into text members once, in the
 * constructor, and puts those texts into the dialog's controls when a data exchange fills them.
 * Nothing is read back, and the dialog keeps no pointer to its sources. Either source may be null;
 * its texts then stay empty.
 */
#include "tracescope/shell/fileinfodlg.h"

#include "bedrock/versiontext.h"
#include "commons/datetime.h"
#include "platform/ui/app.h"
#include "tracescope/shell/sigapp.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"

BEGIN_MESSAGE_MAP(CFileInfoDlg, CDialog)
  ON_BN_CLICKED(CFileInfoDlg::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CFileInfoDlg::CFileInfoDlg(const CFileHeader* header, const CPatientInfo* patient, CWnd* parent)
    : CDialog(IDD, parent) {
  if (header) {
    const CSDateTime created = header->GetCreationDateTime();
    m_strDateRecorded = created.AsString(16);
    m_strTimeRecorded = created.AsString(2);
    m_strRecordedAt = header->GetInstitution();
    m_strDescription = header->GetFileDesc();
    m_strCreatedBy = header->GetCreatedBy();
    m_strLastModifiedBy = header->GetLastModifiedBy();
  }
  if (patient) {
    m_strPatientId1 = patient->GetPatientId1();
    m_strPatientId2 = patient->GetPatientId2();
    m_strPatientName = patient->GetFirstName() + " " + patient->GetLastName();
    patient->GetHeightAsString(m_strHeight, 0);
    patient->GetWeightAsString(m_strWeight, 0);
  }
}

BOOL CFileInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (IsBrowseEditionRunning()) {
    if (CWnd* help = GetDlgItem(kHelp)) help->EnableWindow(FALSE);
  }
  return TRUE;
}

void CFileInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The pass that would read the controls back ends here, since the texts are for display.
  if (pDX->m_bSaveAndValidate) return;
  const struct {
    int id;
    const CString* text;
  } statics[] = {{kDateRecorded, &m_strDateRecorded}, {kPatientId1, &m_strPatientId1},
                 {kPatientId2, &m_strPatientId2},     {kPatientName, &m_strPatientName},
                 {kTimeRecorded, &m_strTimeRecorded}, {kRecordedAt, &m_strRecordedAt},
                 {kHeight, &m_strHeight},             {kWeight, &m_strWeight},
                 {kCreatedBy, &m_strCreatedBy},       {kLastModifiedBy, &m_strLastModifiedBy}};
  for (const auto& entry : statics) SetDlgItemText(entry.id, *entry.text);
  // The edit shows each line of the description on a line of its own.
  CString description = m_strDescription;
  // Existing pairs are reduced first, because replacing "\n" alone would turn "\r\n" into
  // "\r\r\n". So "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
  description.Replace("\r\n", "\n");
  description.Replace("\n", "\r\n");
  SetDlgItemText(kDescription, description);
}

void CFileInfoDlg::OnHelp() { HelpFunction(AfxGetInstanceHandle(), "IDD_FILEINFO"); }

BOOL CFileInfoDlg::OnHelpInfo(HELPINFO*) {
  if (!IsBrowseEditionRunning()) OnHelp();
  // TRUE also when no help opens, so F1 counts as handled here.
  return TRUE;
}
