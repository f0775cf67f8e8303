// What the settings dialogs of the dedicated modules share, each dialog calling it while it stays a class of
// its own:
//   - while it is open (from its initialisation until OK, Cancel or its close box) it is the open dialog of
//     its owner, the graph list editor (IOpenDialogRecord);
//   - the graph name field takes at most 24 characters; the name check opens every validation: an empty
//     name (41360) and the name of another graph of the active document's active workspace (41407, exact
//     and case-sensitive, the edited graph's own index skipped, a new graph's -1 compared with all) refuse,
//     with the focus on the name; without an active workspace there is no other graph;
//   - every message is the program's message box over the dialog with the error icon (style 16), and the
//     dialog stays open with what the user entered;
//   - the colour button opens the program's colour dialog on the colour the dialog was constructed with,
//     each time; OK of the colour dialog shows the colour in the swatch;
//   - the help button and F1 open the dialog's topic;
//   - a choice counts only when its button is checked and enabled.
// Main thread only.
#pragma once

#include "liveplot/dialogs/colorboxlp.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CDialog;

namespace lpdialogs {

constexpr int kGraphNameLength = 24;

class CDedModuleRules {
 public:
  CDedModuleRules(CDialog& dialog, int nameId, int graphIndex, const char* helpTopic)
      : m_dialog(dialog), m_nNameId(nameId), m_nGraphIndex(graphIndex), m_pszHelpTopic(helpTopic) {}

  // The name field limited and showing the name.
  void ShowName(const CString& name);
  CString GetName() const;
  // Tells the owner the dialog is open (its window) or closed (0).
  void Register();
  void Unregister();
  // The name check; false after its message.
  bool CheckName();
  // An input error's message (the string of the id).
  void Refuse(UINT textId);
  // The colour dialog on the initial colour; its OK shows the chosen colour in the swatch.
  void ChooseColor(COLORREF initial, CColorBoxLP& swatch);
  void Help();
  // The button is both checked and enabled.
  bool IsChosen(int id) const;

 private:
  CDialog& m_dialog;
  int m_nNameId;
  int m_nGraphIndex;
  const char* m_pszHelpTopic;
};

}  // namespace lpdialogs
