// The processing template viewer: the processors dialog's current selection as read-only text. Row 0 holds
// the template name, then each processor of the adapter's view gets a header (its first identification
// string with a box, crossed when the processor is active), its description block as the processor manager
// composes it, and a rule. CViewProcTemplateControl draws and scrolls the text by rows (templatesheet.h);
// CViewProcTemplateDialog (template 16563) is its modal frame.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/processing/templatesheet.h"

class CDC;
class CProcessorManagerKeyFilteringAdapter;

#define IDD_VIEW_PROCTEMPLATE 16563
#define IDC_VIEW_PROCTEMPLATE_AREA 23373
#define IDC_HELPBUTTON_VWTEMPL 23377

class CViewProcTemplateControl : public CTemplateSheetControl {
  DECLARE_DYNAMIC(CViewProcTemplateControl)
 public:
  CViewProcTemplateControl() = default;

  // The adapter (not owned) must not be null (source "ViewProcTemp"). The text starts at row 0.
  void Init(const CString& templateName, CProcessorManagerKeyFilteringAdapter* adapter);

  // Lays out and draws the whole text; unprepared (0), on the client rectangle first, then the scroll bar
  // follows.
  void DumpToADC(CDC* dc, int prepared) override;

 private:
  CString m_strTemplateName;
  CProcessorManagerKeyFilteringAdapter* m_pAdapter = nullptr;
};

class CViewProcTemplateDialog : public CTemplateSheetDialog {
 public:
  CViewProcTemplateDialog(const CString& templateName, CProcessorManagerKeyFilteringAdapter* adapter,
                          CWnd* parent = nullptr);

  CViewProcTemplateControl& GetControl() { return m_control; }

 protected:
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnHelpbuttonvwtempl();
  DECLARE_MESSAGE_MAP()

 private:
  CViewProcTemplateControl m_control;
};
