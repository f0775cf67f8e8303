// CViewTemplateDialog (viewtemp.h): the modal frame of the template sheet.
#include "workbench/recording/viewtemp.h"

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"

namespace {

constexpr char kSource[] = "VIEWTEMP";

}  // namespace

BEGIN_MESSAGE_MAP(CViewTemplateDialog, CDialog)
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CViewTemplateDialog::CViewTemplateDialog(CRecordingTemplate* recTemplate, CProcessorManagerKeyFilteringAdapter* adapter,
                                         CWnd* parent, const char* title, int timeCodeFlag)
    : CDialog(IDD_VIEW_TEMPLATE, parent), m_strTitle(title ? title : "") {
  KVT_ASSERT(title != nullptr, kSource);
  KVT_ASSERT(recTemplate != nullptr, kSource);
  m_control.Init(recTemplate, adapter, title, timeCodeFlag);
}

BOOL CViewTemplateDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return CDialog::Create(nIDTemplate, pParentWnd); }

void CViewTemplateDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CViewTemplateDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString caption;
  GetWindowText(caption);
  SetWindowText(caption + " [" + m_strTitle + "]");
  m_control.SubclassDlgItem(IDC_VIEW_TEMPLATE_AREA, this);
  return TRUE;
}

void CViewTemplateDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  m_control.OnVScroll(nSBCode, nPos, pScrollBar);
}

void CViewTemplateDialog::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  m_control.OnKeyDown(nChar, nRepCnt, nFlags);
}
