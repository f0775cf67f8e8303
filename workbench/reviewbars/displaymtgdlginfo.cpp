#include "workbench/reviewbars/displaymtgdlginfo.h"

#include "bedrock/assertion.h"
#include "workbench/reviewbars/displaymtgdlg.h"

namespace {
constexpr const char* kDisplayMtgInfoUnit = "DisplayMtgDlgInfo";
}  // namespace

CDisplayMtgDlgInfo::~CDisplayMtgDlgInfo() = default;

int CDisplayMtgDlgInfo::CreateDisplayMtgDialog(CWnd* parent) {
  KVT_ASSERT(parent != nullptr, kDisplayMtgInfoUnit);
  KVT_ASSERT(m_pDisplayMtgDlg == nullptr, kDisplayMtgInfoUnit);
  if (!parent || m_pDisplayMtgDlg) return 0;
  m_pDisplayMtgDlg = new CDisplayMtgDlg(this);
  if (!m_pDisplayMtgDlg->Create(parent, CBRS_ALIGN_RIGHT | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC)) {
    // A window made and destroyed on the way has deleted the bar already (and forgotten it here).
    delete m_pDisplayMtgDlg;
    m_pDisplayMtgDlg = nullptr;
    return 0;
  }
  m_pDisplayMtgDlg->EnableDocking(CBRS_ALIGN_RIGHT);
  m_pDisplayMtgDlg->ShowWindow(SW_HIDE);
  return 1;
}
