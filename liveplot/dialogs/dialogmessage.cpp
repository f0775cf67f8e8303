/*
 * Shows the dialogs' messages: the overload taking a string id loads the text and passes it to the
 * other, which adds the caption and reduces the result to the pressed button.
 */
#include "liveplot/dialogs/dialogmessage.h"

#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT kCaption = 61473;
}  // namespace

namespace lpdialogs {

int ShowMessage(CWnd* owner, const CString& text, UINT style) {
  return KvMsgBox(owner != nullptr ? owner->m_hWnd : nullptr, text, KvtLoadString(kCaption), style) &
         KVID_BUTTONMASK;
}

int ShowMessage(CWnd* owner, UINT textId, UINT style) { return ShowMessage(owner, CString(KvtLoadString(textId)), style); }

}  // namespace lpdialogs
