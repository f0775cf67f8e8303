/*
 * Claims the Tab key through WM_GETDLGCODE, so that it arrives as WM_KEYDOWN, and passes it to the
 * owner with PostTabToOwner; other keys go on to the button.
 */
#include "workbench/recording/reccheck.h"

#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CRecCheck, CButton)

BEGIN_MESSAGE_MAP(CRecCheck, CButton)
  ON_WM_GETDLGCODE()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

bool PostTabToOwner(CWnd* owner, UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_TAB) return false;
  // Posted, not sent: the control's key handler has returned before the owner acts on the key.
  if (owner) owner->PostMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
  return true;
}

CRecCheck::CRecCheck(CWnd* pOwner) : m_pOwner(pOwner) { KVT_ASSERT(pOwner != nullptr, "RecCheck"); }

UINT CRecCheck::OnGetDlgCode() { return DLGC_WANTTAB; }

void CRecCheck::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!PostTabToOwner(m_pOwner, nChar, nRepCnt, nFlags)) CButton::OnKeyDown(nChar, nRepCnt, nFlags);
}
