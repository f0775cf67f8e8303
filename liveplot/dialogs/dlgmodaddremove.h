// CDlgModAddRemove (145, "(Liste) hinzufügen/entfernen"): the graph list editor in which a user builds the
// graphs of one workspace. It loads a saved graph list, adds graphs of the types the recording offers
// (each new module's own settings dialog decides), edits a graph through its module's dialog, deletes and
// copies graphs. Every change goes into the workspace at once; the dialog keeps a view of the list, the
// number of graphs and whether anything changed (WasGraphEdited), and the caller lays the graphs out after
// OK.
//
// The dialog is the application's open dialog while it runs, and every settings dialog it opens records
// itself here (SetOpenDialog) while that is open: a close request first closes that dialog, so a close of
// the editor closes the whole chain. "Schließen", Escape and the close box end with OK.
//
// Load reads the chosen list into a scratch workspace of the same document first: a list that cannot be
// opened or read is named in a message and changes nothing; only a readable one replaces the graphs.
//
// GraphListEditorEntry (see graphdialogentries.h) runs it for the workspace's add/remove command.
#pragma once

#include <array>
#include <vector>

#include "commons/lstboxex.h"
#include "liveplot/dialogs/opendialogrecord.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CLPWorkspace;
class CModule;
class CSigFileManager;

class CDlgModAddRemove : public CDialog, public IOpenDialogRecord {
 public:
  enum { IDD = 145 };
  enum {
    kLoad = 1038,
    kTypes = 1052,
    kAdd = 1034,
    kList = 1051,
    kEdit = 1035,
    kDelete = 1036,
    kCopy = 1037,
    kSettings = 1184,
    kHelp = 1206
  };
  // The module types the type list can offer, in code order.
  static constexpr int kTypeCount = 8;

  // The folder ends with a backslash; the workspace and the manager stay the caller's.
  CDlgModAddRemove(CWnd* pParent, CLPWorkspace* workspace, int numModules, int live, const CString& sigFilePath,
                   CSigFileManager* manager, const CString& graphListFolder);

  // 1 after any load, add, copy or delete and after an edit that changed a graph's settings text; else 0.
  int WasGraphEdited() const { return m_bGraphEdited; }
  // The settings dialog now open over this one (0 when it closes).
  void SetOpenDialog(HWND dialog) override { m_hOpenDialog = dialog; }
  HWND GetOpenDialog() const { return m_hOpenDialog; }

  // The name a copy of the graph named `name` gets among the names of the list: "Kopie (N)  von <base>".
  static CString MakeCopyName(const CString& name, const std::vector<CString>& names);
  // The number after the type name that a new graph of that type name gets among the graphs of the list
  // (their names and type names): one more than the largest found, 1 without such a graph.
  static int NextGraphNumber(const CString& typeName, const std::vector<CString>& names,
                             const std::vector<CString>& typeNames);
  // The type name of a module type code (empty for another code).
  static CString TypeName(int type);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnLoad();
  afx_msg void OnAdd();
  afx_msg void OnEditGraph();
  afx_msg void OnDelete();
  afx_msg void OnCopy();
  afx_msg void OnSelChange();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void FillGraphList();
  void ShowGraphSettings();
  void EnableGraphButtons(BOOL enable);
  void OpenRecording();
  CString LineOf(int number, CModule& module, BOOL compatible);
  int TypeOf(CModule& module);
  std::vector<CString> ModuleNames() const;
  void Finish();

  CLPWorkspace* m_pWorkspace;
  int m_nNumModules;
  int m_bLive;
  CString m_strSigFilePath;
  CSigFileManager* m_pManager;
  CString m_strGraphListFolder;
  std::array<int, kTypeCount> m_graphTypes{0, 1, 2, 3, 4, 5, 6, 7};
  int m_bGraphEdited = 0;
  HWND m_hOpenDialog = nullptr;
  CListBoxEx m_list;
  CComboBox m_types;
};
