// CViewTemplateDialog (viewtemp.h): the modal frame of the template sheet.
#include "workbench/recording/viewtemp.h"

#include "bedrock/assertion.h"

namespace {

constexpr char kViewTempSource[] = "VIEWTEMP";

}  // namespace

CViewTemplateDialog::CViewTemplateDialog(CRecordingTemplate* recTemplate, CProcessorManagerKeyFilteringAdapter* adapter,
                                         CWnd* parent, const char* title, int timeCodeFlag)
    : CTemplateSheetDialog(IDD_VIEW_TEMPLATE, parent, title ? title : "", m_control, IDC_VIEW_TEMPLATE_AREA) {
  KVT_ASSERT(title != nullptr, kViewTempSource);
  KVT_ASSERT(recTemplate != nullptr, kViewTempSource);
  // m_control is a member, so it is constructed only after the base class that receives it in the
  // initializer list; its Init therefore waits for the constructor body, where the control exists.
  m_control.Init(recTemplate, adapter, title, timeCodeFlag);
}
