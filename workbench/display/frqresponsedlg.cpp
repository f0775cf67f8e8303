/*
 * Shows one filter's properties and owns the child window that plots its response. The first
 * outgoing data exchange creates that window and then fills the fields, so the plot needs no call
 * from the dialog's user. OnDestroy takes it down again while the dialog's own window still
 * exists.
 */
#include "workbench/display/frqresponsedlg.h"

#include "commons/commonsutil.h"
#include "workbench/display/frqrspwnd.h"

BEGIN_MESSAGE_MAP(CFrqResponseDlg, CDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CFrqResponseDlg::CFrqResponseDlg(CString filterClass, CString type, unsigned order, unsigned samplingFrequency,
                                 float cutOff1, float cutOff2, CWnd* parent)
    : CDialog(IDD, parent),
      m_class(filterClass),
      m_type(type),
      m_order(order),
      m_fs(samplingFrequency),
      m_cutOff1(cutOff1),
      m_cutOff2(cutOff2) {}

// Still needed when OnDestroy never ran; after OnDestroy the pointer is null and this does
// nothing.
CFrqResponseDlg::~CFrqResponseDlg() { delete m_pResponse; }

void CFrqResponseDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Later exchanges stop here, so neither a second plot window is made nor the fields rewritten.
  if (pDX->m_bSaveAndValidate || m_pResponse) return;
  m_pResponse = new CFrqRspWnd(m_class, m_type, m_order, m_fs, m_cutOff1, m_cutOff2);
  CWnd* frame = GetDlgItem(IDC_FRQRSP_FRAME);
  if (!frame || !m_pResponse->CreateInGroupBox(this, frame)) {
    // Without a plot the dialog still opens and shows the properties.
    delete m_pResponse;
    m_pResponse = nullptr;
  }
  m_classText = m_class;
  m_typeText = m_type;
  m_orderText.Format("%u", m_order);
  m_cutOff1Text.Format("%f", static_cast<double>(m_cutOff1));
  DDX_Text(pDX, IDC_FRQRSP_CLASS, m_classText);
  DDX_Text(pDX, IDC_FRQRSP_TYPE, m_typeText);
  DDX_Text(pDX, IDC_FRQRSP_ORDER, m_orderText);
  DDX_Text(pDX, IDC_FRQRSP_CUTOFF1, m_cutOff1Text);
  // A low or a high pass has one edge only.
  const CString lowPass = KvtGetFilterTypeName(1);
  const CString highPass = KvtGetFilterTypeName(2);
  if (m_type == lowPass || m_type == highPass) {
    GetDlgItem(IDC_FRQRSP_CUTOFF2)->EnableWindow(FALSE);
  } else {
    m_cutOff2Text.Format("%f", static_cast<double>(m_cutOff2));
    DDX_Text(pDX, IDC_FRQRSP_CUTOFF2, m_cutOff2Text);
  }
}

void CFrqResponseDlg::OnDestroy() {
  if (m_pResponse) {
    m_pResponse->DestroyWindow();
    delete m_pResponse;
    m_pResponse = nullptr;
  }
  CDialog::OnDestroy();
}
