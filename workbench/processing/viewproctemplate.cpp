/*
 * Shows a processing template's name and the processors of an adapter's view as rows of a
 * read-only sheet. The dialog passes both to its control while it is constructed, and DumpToADC
 * reads them at each drawing, so the adapter must outlive the control's use. Each drawing step
 * starts at the row the one before returned, which fixes the order on the sheet.
 */
#include "workbench/processing/viewproctemplate.h"

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

constexpr char kViewProcTemplateSource[] = "ViewProcTemp";
constexpr char kViewProcTemplateHelpTopic[] = "WORKBENCH_IDD_VIEW_PROCTEMPLATE";
// "Name der Vorlage="
constexpr UINT kTemplateNameLabel = 23033;

}  // namespace

IMPLEMENT_DYNAMIC(CViewProcTemplateControl, CTemplateSheetControl)

void CViewProcTemplateControl::Init(const CString& templateName, CProcessorManagerKeyFilteringAdapter* adapter) {
  KVT_ASSERT(adapter != nullptr, kViewProcTemplateSource);
  m_strTemplateName = templateName;
  m_pAdapter = adapter;
  SetFirstRow(0);
}

void CViewProcTemplateControl::DumpToADC(CDC* dc, int prepared) {
  // A non-zero flag means the caller has already set the layout with InitDrawing; the scroll bar
  // is then left alone too.
  if (!prepared) InitScreenDrawing(dc);
  int row = DrawTemplateName(dc, CString(KvtLoadString(kTemplateNameLabel)) + " " + m_strTemplateName, 0);
  row = DrawFullLine(dc, row);
  row = DrawProcessors(dc, m_pAdapter, row);
  if (!prepared) SetRowCount(row);
}

BEGIN_MESSAGE_MAP(CViewProcTemplateDialog, CTemplateSheetDialog)
  ON_WM_HELPINFO()
  ON_COMMAND(IDC_HELPBUTTON_VWTEMPL, OnHelpbuttonvwtempl)
END_MESSAGE_MAP()

CViewProcTemplateDialog::CViewProcTemplateDialog(const CString& templateName,
                                                 CProcessorManagerKeyFilteringAdapter* adapter, CWnd* parent)
    : CTemplateSheetDialog(IDD_VIEW_PROCTEMPLATE, parent, templateName, m_control, IDC_VIEW_PROCTEMPLATE_AREA) {
  // Init waits for the body because m_control is constructed after the base, which merely receives
  // a reference to it.
  m_control.Init(templateName, adapter);
}

BOOL CViewProcTemplateDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbuttonvwtempl();
  return TRUE;
}

void CViewProcTemplateDialog::OnHelpbuttonvwtempl() {
  HelpFunction(WorkbenchGetLibInstance(), kViewProcTemplateHelpTopic);
}
