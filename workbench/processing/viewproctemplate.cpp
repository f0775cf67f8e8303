#include "workbench/processing/viewproctemplate.h"

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

constexpr char kSource[] = "ViewProcTemp";
constexpr char kHelpTopic[] = "WORKBENCH_IDD_VIEW_PROCTEMPLATE";
// "Name der Vorlage="
constexpr UINT kTemplateNameLabel = 23033;

}  // namespace

IMPLEMENT_DYNAMIC(CViewProcTemplateControl, CTemplateSheetControl)

void CViewProcTemplateControl::Init(const CString& templateName, CProcessorManagerKeyFilteringAdapter* adapter) {
  KVT_ASSERT(adapter != nullptr, kSource);
  m_strTemplateName = templateName;
  m_pAdapter = adapter;
  SetFirstRow(0);
}

void CViewProcTemplateControl::DumpToADC(CDC* dc, int prepared) {
  if (!prepared) InitScreenDrawing(dc);
  int row = DrawTemplateName(dc, CString(KvtLoadString(kTemplateNameLabel)) + " " + m_strTemplateName, 0);
  row = DrawFullLine(dc, row);
  row = DrawProcessors(dc, m_pAdapter, row);
  if (!prepared) SetRowCount(row);
}

BEGIN_MESSAGE_MAP(CViewProcTemplateDialog, CDialog)
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_HELPINFO()
  ON_COMMAND(IDC_HELPBUTTON_VWTEMPL, OnHelpbuttonvwtempl)
END_MESSAGE_MAP()

CViewProcTemplateDialog::CViewProcTemplateDialog(const CString& templateName,
                                                 CProcessorManagerKeyFilteringAdapter* adapter, CWnd* parent)
    : CDialog(IDD_VIEW_PROCTEMPLATE, parent), m_strTemplateName(templateName) {
  m_control.Init(templateName, adapter);
}

BOOL CViewProcTemplateDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return CDialog::Create(nIDTemplate, pParentWnd);
}

void CViewProcTemplateDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CViewProcTemplateDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString caption;
  GetWindowText(caption);
  SetWindowText(caption + " [" + m_strTemplateName + "]");
  m_control.SubclassDlgItem(IDC_VIEW_PROCTEMPLATE_AREA, this);
  return 1;
}

void CViewProcTemplateDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  m_control.OnVScroll(nSBCode, nPos, pScrollBar);
}

void CViewProcTemplateDialog::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  m_control.OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CViewProcTemplateDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbuttonvwtempl();
  return TRUE;
}

void CViewProcTemplateDialog::OnHelpbuttonvwtempl() { HelpFunction(WorkbenchGetLibInstance(), kHelpTopic); }
