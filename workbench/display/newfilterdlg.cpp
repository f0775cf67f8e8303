/*
 * Asks for the name and type of a new filter. The name travels through the dialog data exchange,
 * while the type is copied from the combo at each selection, so GetFilterType reads a member and
 * not the control.
 */
#include "workbench/display/newfilterdlg.h"

#include "commons/commonsutil.h"

BEGIN_MESSAGE_MAP(CNewFilterDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_NEWFILTER_TYPE, OnSelchangeFilterType)
END_MESSAGE_MAP()

CNewFilterDlg::CNewFilterDlg(CWnd* parent, const char* caption, const char*, const char* initialName,
                             unsigned)
    : CDialog(IDD, parent),
      m_strValue(initialName ? initialName : ""),
      m_strCaption(caption ? caption : "") {}

void CNewFilterDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NEWFILTER_TYPE, m_cbType);
  DDX_Text(pDX, IDC_NEWFILTER_NAME, m_strValue);
  DDV_MaxChars(pDX, m_strValue, kMaxName);
  if (!pDX->m_bSaveAndValidate) SetWindowText(m_strCaption);
}

BOOL CNewFilterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list sorts: "Hochpass" comes first and is the type of a filter made without touching the list.
  m_cbType.AddString(KvtGetFilterTypeName(1));
  m_cbType.AddString(KvtGetFilterTypeName(2));
  m_cbType.SetCurSel(0);
  // SetCurSel sends no selection message, so the handler is called by hand; otherwise the type
  // would stay empty until the user changed it.
  OnSelchangeFilterType();
  return TRUE;
}

void CNewFilterDlg::OnSelchangeFilterType() {
  const int at = m_cbType.GetCurSel();
  if (at >= 0) m_cbType.GetLBText(at, m_strType);
}
