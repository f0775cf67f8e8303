/*
 * Carries out the steps common to the settings dialogs of the dedicated modules, working directly
 * on the controls of the dialog it was given. It keeps no copy of the user's input: the name is
 * read back from the edit field on each call. CheckName compares it with the graphs of the
 * workspace reached through the application, while Register and Unregister reach the owner through
 * the dialog's parent window.
 */
#include "liveplot/dialogs/dedmodulerules.h"

#include "bedrock/versiontext.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/dialogs/lpcommondialogs.h"
#include "liveplot/dialogs/opendialogrecord.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace {

constexpr UINT kRulesNoName = 41360;
constexpr UINT kRulesNameTaken = 41407;

// Null as soon as one link of the chain from application to workspace is absent, so callers test a
// single pointer.
CLPWorkspace* ActiveWorkspace() {
  CLivePlotApp* app = CLivePlotApp::Get();
  CLivePlotDoc* document = app ? app->GetActiveDocument() : nullptr;
  return document ? document->GetActiveWorkspace() : nullptr;
}

}  // namespace

namespace lpdialogs {

void CDedModuleRules::ShowName(const CString& name) {
  m_dialog.SendDlgItemMessage(m_nNameId, EM_LIMITTEXT, kGraphNameLength, 0);
  m_dialog.SetDlgItemText(m_nNameId, name);
}

CString CDedModuleRules::GetName() const {
  CString name;
  m_dialog.GetDlgItemText(m_nNameId, name);
  return name;
}

void CDedModuleRules::Register() {
  // The cast yields null when the parent is absent or does not implement the record; such a dialog
  // opens and closes without being recorded.
  if (auto* owner = dynamic_cast<IOpenDialogRecord*>(m_dialog.GetParent())) owner->SetOpenDialog(m_dialog.m_hWnd);
}

void CDedModuleRules::Unregister() {
  if (auto* owner = dynamic_cast<IOpenDialogRecord*>(m_dialog.GetParent())) owner->SetOpenDialog(nullptr);
}

void CDedModuleRules::Refuse(UINT textId) { ShowMessage(&m_dialog, textId, MB_OK | MB_ICONSTOP); }

bool CDedModuleRules::CheckName() {
  const CString name = GetName();
  bool taken = false;
  if (!name.IsEmpty()) {
    if (CLPWorkspace* workspace = ActiveWorkspace()) {
      for (int i = 0; i < workspace->GetNumModules() && !taken; ++i) {
        if (i == m_nGraphIndex) continue;
        // Fresh for each module, so that a null module leaves it empty and cannot match the name,
        // which is known to be non-empty here.
        CString other;
        if (CModule* module = workspace->GetModule(i)) module->GetName(other);
        taken = other == name;
      }
    }
  }
  if (!name.IsEmpty() && !taken) return true;
  Refuse(name.IsEmpty() ? kRulesNoName : kRulesNameTaken);
  if (CWnd* edit = m_dialog.GetDlgItem(m_nNameId)) edit->SetFocus();
  return false;
}

void CDedModuleRules::ChooseColor(COLORREF initial, CColorBoxLP& swatch) {
  CLPColorDialog colors(initial, CC_RGBINIT, &m_dialog);
  if (colors.DoModal() == IDOK) swatch.SetColor(colors.GetColor());
}

void CDedModuleRules::Help() { HelpFunction(nullptr, m_pszHelpTopic); }

bool CDedModuleRules::IsChosen(int id) const {
  CWnd* button = m_dialog.GetDlgItem(id);
  return button != nullptr && button->IsWindowEnabled() && m_dialog.IsDlgButtonChecked(id) == BST_CHECKED;
}

}  // namespace lpdialogs
