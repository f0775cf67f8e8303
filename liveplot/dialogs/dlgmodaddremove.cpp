/*
 * Lets the user load, add, edit, delete and copy the graphs of one workspace, working directly on
 * its modules. A list row and a module share the same index, and m_nNumModules follows the
 * workspace's count, so each handler changes list, workspace and count together. The type box has
 * its own mapping: m_graphTypes turns a box entry into a module type code. A handler that succeeds
 * sets m_bGraphEdited and then refreshes the settings text and the buttons. Nothing is held back
 * for OK, so the three ways of closing all run through Finish.
 */
#include "liveplot/dialogs/dlgmodaddremove.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bedrock/versiontext.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/dialogs/workspacenames.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kEditorHelpTopic[] = "IDD_MODULE_ADDREMOVE";
// Titles and widths run in parallel, one pair for each tab-separated field that LineOf writes.
constexpr UINT kEditorColumnTitles[] = {41346, 41347, 41348, 41397};
constexpr UINT kEditorColumnWidths[] = {8, 45, 27, 18};
constexpr UINT kEditorColumnFormat = 9;
// Indexed by module type code, so the order must follow the codes and a new type needs an entry
// here as well as a larger kTypeCount.
constexpr UINT kEditorTypeNames[CDlgModAddRemove::kTypeCount] = {41350, 41351, 41446, 61481, 61482, 61507, 143, 149};
constexpr UINT kEditorYes = 41398;
constexpr UINT kEditorNo = 169;
constexpr UINT kEditorSigFileUnopened = 41531;
constexpr UINT kEditorConfirmDelete = 41382;
constexpr UINT kEditorCopyWord = 41468;
constexpr UINT kEditorOfWord = 61448;
constexpr UINT kEditorUnreadableList = 61549;
constexpr int kEditorCdsaType = 7;

// A number as the names carry it: leading blanks skipped, digits up to the first other character, none 0.
int EditorNumber(const CString& text) {
  // "7) x" gives 7 and "abc" gives 0. The cap of 2^30 is applied at every digit, so a long run of
  // digits can neither overflow the long long nor the int returned.
  int i = 0;
  const int length = text.GetLength();
  while (i < length && text[i] == ' ') ++i;
  long long number = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) number = std::min(number * 10 + (text[i] - '0'), 1LL << 30);
  return static_cast<int>(number);
}

// Whether the recording offers the type (the standard graph always comes first and is not asked about).
bool EditorOffers(CSigFileManager& manager, int type) {
  // Types 1 to 5 depend on what the recording holds, while 6 and 7 need nothing from it. Type 0
  // would fall to the default, which is why OnInitDialog adds it without asking.
  switch (type) {
    case 1: return manager.HasSleepStaging() != 0;
    case 2: return manager.HasEcgTrace() != 0;
    case 3: return manager.HasBodyPositionTrace() || manager.HasBodyPositionGroup();
    case 4: return manager.HasPressureTrace() || manager.HasPapGroup();
    case 5: return manager.HasSleepFeatureGroup() != 0;
    case 6:
    case 7: return true;
    default: return false;
  }
}

// The module as the workspace file keeps it: its settings record, byte for byte.
std::vector<BYTE> StoredForm(CModule& module) {
  CMemFile file;
  {
    // The archive buffers what it is given. Closing it inside this block puts the whole record
    // into the memory file before the length is taken below.
    CArchive ar(&file, CArchive::store);
    module.Serialize(ar);
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Storing left the position at the end, so without the rewind the read would return nothing. The
  // result is cut to the bytes really read.
  file.SeekToBegin();
  if (!bytes.empty()) bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
  return bytes;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgModAddRemove, CDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(CDlgModAddRemove::kLoad, OnLoad)
  ON_BN_CLICKED(CDlgModAddRemove::kAdd, OnAdd)
  ON_BN_CLICKED(CDlgModAddRemove::kEdit, OnEditGraph)
  ON_BN_CLICKED(CDlgModAddRemove::kDelete, OnDelete)
  ON_BN_CLICKED(CDlgModAddRemove::kCopy, OnCopy)
  ON_BN_CLICKED(CDlgModAddRemove::kHelp, OnHelp)
  ON_LBN_SELCHANGE(CDlgModAddRemove::kList, OnSelChange)
  ON_LBN_DBLCLK(CDlgModAddRemove::kList, OnEditGraph)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgModAddRemove::CDlgModAddRemove(CWnd* pParent, CLPWorkspace* workspace, int numModules, int live,
                                   const CString& sigFilePath, CSigFileManager* manager,
                                   const CString& graphListFolder)
    : CDialog(IDD, pParent),
      m_pWorkspace(workspace),
      m_nNumModules(numModules),
      m_bLive(live),
      m_strSigFilePath(sigFilePath),
      m_pManager(manager),
      m_strGraphListFolder(graphListFolder) {}

CString CDlgModAddRemove::TypeName(int type) {
  return type >= 0 && type < kTypeCount ? CString(KvtLoadString(kEditorTypeNames[type])) : CString();
}

int CDlgModAddRemove::NextGraphNumber(const CString& typeName, const std::vector<CString>& names,
                                      const std::vector<CString>& typeNames) {
  // With the type name "Trend" and the graphs "Trend 1" and "Trend 4", the rests " 1" and " 4"
  // give 1 and 4, so the new number is 5; the gap at 2 and 3 is not filled. A graph renamed to
  // text without a leading number counts as 0. Both vectors must list the graphs in the same
  // order.
  int largest = 0;
  for (size_t i = 0; i < names.size() && i < typeNames.size(); ++i) {
    if (typeNames[i] != typeName) continue;
    CString rest = names[i];
    rest.Replace(typeName, "");
    largest = std::max(largest, EditorNumber(rest));
  }
  return largest + 1;
}

CString CDlgModAddRemove::MakeCopyName(const CString& name, const std::vector<CString>& names) {
  const CString copyWord = KvtLoadString(kEditorCopyWord);
  const CString ofWord = KvtLoadString(kEditorOfWord);
  CString base = name;
  const int of = name.Find(ofWord);
  // A name that is itself a copy is cut back to what follows the "of" word, so copying a copy does
  // not nest the prefixes. Both words must appear after the first character; the copy word is
  // recognised by its fourth and fifth characters alone.
  if (of > 0 && name.Find(copyWord.Mid(3, 2)) > 0) base = name.Mid(of + ofWord.GetLength());
  int count = 1;
  int last = 0;
  for (const CString& other : names) {
    // Only names with the base after their first character count, which leaves out the original
    // itself, where it is found at 0.
    if (base.IsEmpty() || other.Find(base) <= 0) continue;
    ++count;
    const int open = other.Find('(');
    if (open > 0 && other.Find(')') > 0) last = EditorNumber(other.Mid(open + 1));
  }
  CString copyName;
  // The larger of two candidates is used because copies may have been deleted. If only the copy
  // numbered 4 is left, count is 2 but last + 1 is 5, so the new copy gets 5. The first copy of a
  // graph gets 1.
  copyName.Format("%s (%i)  %s %s", copyWord.GetString(), std::max(count, last + 1), ofWord.GetString(),
                  base.GetString());
  return copyName;
}

void CDlgModAddRemove::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kTypes, m_types);
  // Data exchange can run more than once for a dialog. The window handle is null only the first
  // time, so the list is attached and its columns are added once.
  if (m_list.m_hWnd == nullptr) {
    DDX_Control(pDX, kList, m_list);
    for (size_t c = 0; c < std::size(kEditorColumnTitles); ++c)
      m_list.AddColumn(KvtLoadString(kEditorColumnTitles[c]), kEditorColumnWidths[c], kEditorColumnFormat);
  }
}

BOOL CDlgModAddRemove::OnInitDialog() {
  CLivePlotApp::SetOpenDialog(m_hWnd);
  CDialog::OnInitDialog();
  int entry = 0;
  m_types.AddString(TypeName(0));
  m_graphTypes[entry++] = 0;
  for (int type = 1; type < kTypeCount; ++type) {
    // Without a manager only types 0, 6 and 7 are offered. Entries are numbered without gaps: if
    // the recording offers just type 2 of the first five, entries 0 to 3 stand for types 0, 2, 6
    // and 7. This relies on the box keeping the order in which entries were added.
    if (type < 6 && (m_pManager == nullptr || !EditorOffers(*m_pManager, type))) continue;
    m_types.AddString(TypeName(type));
    m_graphTypes[static_cast<size_t>(entry++)] = type;
  }
  m_types.SetCurSel(0);
  FillGraphList();
  if (m_nNumModules > 0) {
    // Selecting from code sends no selection-change notification, so the settings text has to be
    // refreshed by an explicit call here and in the other handlers.
    m_list.SetCurSel(0);
    ShowGraphSettings();
  } else {
    EnableGraphButtons(FALSE);
  }
  return TRUE;
}

int CDlgModAddRemove::TypeOf(CModule& module) {
  int type = 0, montage = 0, channel = 0;
  module.GetTypeAndSource(&type, &montage, &channel);
  return type;
}

CString CDlgModAddRemove::LineOf(int number, CModule& module, BOOL compatible) {
  CString name;
  module.GetName(name);
  CString line;
  line.Format("%d\t%s\t%s\t%s", number, name.GetString(), TypeName(TypeOf(module)).GetString(),
              CString(KvtLoadString(compatible ? kEditorYes : kEditorNo)).GetString());
  return line;
}

std::vector<CString> CDlgModAddRemove::ModuleNames() const {
  std::vector<CString> names;
  // A null module still adds an empty name, which keeps position i equal to module number i; OnAdd
  // pairs these names with type names by position.
  for (int i = 0; i < m_pWorkspace->GetNumModules(); ++i) {
    CString name;
    if (CModule* module = m_pWorkspace->GetModule(i)) module->GetName(name);
    names.push_back(name);
  }
  return names;
}

void CDlgModAddRemove::FillGraphList() {
  // Emptying the list also drops its selection, so callers select a row again afterwards. Filling
  // stops at the first null module, which keeps rows and module indexes equal.
  m_list.ResetContent();
  for (int i = 0; i < m_nNumModules; ++i) {
    CModule* module = m_pWorkspace->GetModule(i);
    if (module == nullptr) break;
    m_list.InsertString(i, LineOf(i + 1, *module, module->IsCompatible()));
  }
}

void CDlgModAddRemove::ShowGraphSettings() {
  CString description;
  // With no row selected the description stays empty, and writing it clears the settings field.
  const int selected = m_list.GetCurSel();
  if (selected >= 0 && selected < m_pWorkspace->GetNumModules())
    if (CModule* module = m_pWorkspace->GetModule(selected)) module->GetDescription(description);
  SetDlgItemText(kSettings, description);
}

void CDlgModAddRemove::EnableGraphButtons(BOOL enable) {
  for (int id : {kEdit, kCopy, kDelete})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable);
}

void CDlgModAddRemove::OpenRecording() {
  // Does nothing unless the dialog runs live and has a manager. A failed opening is only reported:
  // the calling handler carries on.
  if (!m_bLive || m_pManager == nullptr) return;
  if (m_pManager->Open(m_bLive, m_strSigFilePath, FALSE) == 0)
    lpdialogs::ShowMessage(this, kEditorSigFileUnopened, MB_OK | MB_ICONSTOP);
}

void CDlgModAddRemove::OnSelChange() { ShowGraphSettings(); }

void CDlgModAddRemove::OnLoad() {
  if (!CLivePlotApp::CheckGraphListRights()) return;
  OpenRecording();
  CDlgWorkspaceNew chooser(m_strGraphListFolder, m_nNumModules > 0 ? 1 : 0, nullptr, this);
  if (chooser.DoModal() != IDOK) return;
  // The chooser names the list it showed; an empty or hidden name loads nothing.
  const CString name = chooser.GetSelectedName();
  if (name.IsEmpty() || name[0] == '.') return;
  // Read into a scratch workspace first, so that a list that cannot be read leaves every graph.
  CLPWorkspace* scratch = nullptr;
  if (CLPWorkspace::Create(m_pWorkspace->GetDocument(), &scratch) != 0 || scratch == nullptr) return;
  // Frees the scratch workspace on every way out, including the early return for an unreadable
  // list.
  const std::unique_ptr<CLPWorkspace> held(scratch);
  bool readable = true;
  try {
    scratch->LoadGraphList(name);
  } catch (CException* e) {
    e->Delete();
    readable = false;
  }
  if (!readable) {
    lpdialogs::ShowMessage(this, CString(KvtLoadString(kEditorUnreadableList)) + name, MB_OK | MB_ICONSTOP);
    return;
  }
  // From here on the old graphs are going, so the edit is recorded even if the second read fails.
  m_bGraphEdited = 1;
  // The selection and the displayed graphs are given up while their modules still exist; only then
  // are the modules removed.
  m_pWorkspace->SetSelectedGraph(-1);
  m_pWorkspace->TakeDownGraphs();
  // Removing index 0 moves the rest down by one, so the first row and the first module remain the
  // matching pair until none is left.
  for (int i = m_pWorkspace->GetNumModules(); i > 0; --i) {
    m_list.DeleteString(0);
    m_pWorkspace->RemoveModule(0);
  }
  try {
    m_pWorkspace->LoadGraphList(name);
  } catch (CException* e) {
    // The list changed between the two reads: what was read stays, as the scratch read showed it would.
    e->Delete();
    lpdialogs::ShowMessage(this, CString(KvtLoadString(kEditorUnreadableList)) + name, MB_OK | MB_ICONSTOP);
  }
  m_pWorkspace->SetModified(TRUE);
  // The count comes from the workspace, not from the scratch read, because an interrupted second
  // read may have left fewer graphs.
  m_nNumModules = m_pWorkspace->GetNumModules();
  FillGraphList();
  if (m_nNumModules > 0) {
    m_list.SetCurSel(0);
    ShowGraphSettings();
    EnableGraphButtons(TRUE);
  } else {
    ShowGraphSettings();
    EnableGraphButtons(FALSE);
  }
}

void CDlgModAddRemove::OnAdd() {
  if (!CLivePlotApp::CheckGraphListRights()) return;
  OpenRecording();
  const int entry = m_types.GetCurSel();
  if (entry < 0 || entry >= kTypeCount) return;
  const int type = m_graphTypes[static_cast<size_t>(entry)];
  CModule* created = nullptr;
  if (CreateModule(&created, static_cast<UINT>(type)) != 0 || created == nullptr) return;
  // Owns the new module until the workspace takes it over, so giving up its settings dialog
  // deletes it and leaves the workspace as it was.
  std::unique_ptr<CModule> module(created);
  module->SetSigFileManager(m_pManager);
  module->SetWorkspaceName(m_pWorkspace->GetName());
  module->SetDefaults();
  std::vector<CString> names = ModuleNames();
  std::vector<CString> typeNames;
  for (int i = 0; i < m_pWorkspace->GetNumModules(); ++i)
    typeNames.push_back(m_pWorkspace->GetModule(i) ? TypeName(TypeOf(*m_pWorkspace->GetModule(i))) : CString());
  CString name;
  module->GetName(name);
  CString numbered;
  // The number goes behind the module's default name, but it is worked out from the names of
  // graphs of the same type. The new module is not in the workspace yet and so does not count
  // itself.
  numbered.Format("%s %i", name.GetString(), NextGraphNumber(TypeName(type), names, typeNames));
  module->SetName(numbered);
  // The colour scale is shared by the type 7 graphs of a workspace. The first one is edited with
  // flag 1 and its scale becomes the workspace's; a later one gets flag 0 and starts from the
  // scale already there.
  int flag = 0;
  if (type == kEditorCdsaType) {
    if (m_pWorkspace->GetNumCDSAModules() == 0) {
      flag = 1;
    } else {
      int lower = 0, upper = 0, linear = 0;
      m_pWorkspace->GetColorScale(&lower, &upper, &linear);
      module->SetColorScale(lower, upper, linear);
    }
  }
  // The index -1 is passed because the module has no place in the list yet. A non-zero result ends
  // the addition before anything is changed.
  if (module->EditSettings(-1, flag) != 0) return;
  if (flag) {
    int lower = 0, upper = 0, linear = 0;
    module->GetColorScale(&lower, &upper, &linear);
    m_pWorkspace->SetColorScale(lower, upper, linear);
  }
  // The line must be built before release() below, which leaves the smart pointer empty. The count
  // is raised only later, hence the + 1.
  const CString line = LineOf(m_nNumModules + 1, *module, TRUE);
  m_pWorkspace->AddModule(module.release());
  const int at = m_list.AddString(line);
  m_list.SetCurSel(at);
  EnableGraphButtons(TRUE);
  ShowGraphSettings();
  ++m_nNumModules;
  m_bGraphEdited = 1;
}

void CDlgModAddRemove::OnEditGraph() {
  if (!CLivePlotApp::CheckGraphListRights()) return;
  const int selected = m_list.GetCurSel();
  OpenRecording();
  CModule* module = selected >= 0 && selected < m_pWorkspace->GetNumModules() ? m_pWorkspace->GetModule(selected) : nullptr;
  if (module == nullptr) return;
  CString before;
  module->GetDescription(before);
  // The settings text leaves settings out (the colour, a unit): what the workspace keeps tells a change too.
  const std::vector<BYTE> storedBefore = StoredForm(*module);
  // Only a workspace's single type 7 graph may change the shared colour scale; with two or more
  // the flag stays 0 and the scale is not written back.
  const int flag = TypeOf(*module) == kEditorCdsaType && m_pWorkspace->GetNumCDSAModules() == 1 ? 1 : 0;
  if (module->EditSettings(selected, flag) != 0) return;
  if (flag) {
    int lower = 0, upper = 0, linear = 0;
    module->GetColorScale(&lower, &upper, &linear);
    m_pWorkspace->SetColorScale(lower, upper, linear);
  }
  const CString line = LineOf(selected + 1, *module, TRUE);
  CString after;
  module->GetDescription(after);
  // The stored bytes are compared only when the texts agree. With no difference in either, the row
  // stays and the list does not count as edited.
  if (after == before && StoredForm(*module) == storedBefore) return;
  m_bGraphEdited = 1;
  // The row is replaced by deleting it and inserting the new line at the same index, which loses
  // the selection, so it is set again.
  m_list.DeleteString(static_cast<UINT>(selected));
  m_list.InsertString(selected, line);
  m_list.SetCurSel(selected);
  ShowGraphSettings();
}

void CDlgModAddRemove::OnDelete() {
  const int selected = m_list.GetCurSel();
  if (selected < 0 || selected >= m_pWorkspace->GetNumModules()) return;
  if (lpdialogs::ShowMessage(this, kEditorConfirmDelete, MB_YESNO | MB_ICONEXCLAMATION) != KVID_YES) return;
  m_list.DeleteString(static_cast<UINT>(selected));
  m_pWorkspace->RemoveModule(selected);
  --m_nNumModules;
  m_bGraphEdited = 1;
  if (m_nNumModules > 0) {
    FillGraphList();
    m_list.SetCurSel(std::max(selected - 1, 0));
  } else {
    EnableGraphButtons(FALSE);
  }
  ShowGraphSettings();
}

void CDlgModAddRemove::OnCopy() {
  const int selected = m_list.GetCurSel();
  CModule* source = selected >= 0 && selected < m_pWorkspace->GetNumModules() ? m_pWorkspace->GetModule(selected) : nullptr;
  if (source == nullptr) return;
  CModule* copy = nullptr;
  if (CopyModule(*source, &copy) != 0 || copy == nullptr) return;
  CString name;
  copy->GetName(name);
  // The name is chosen before the copy joins the workspace, so the copy's own name, still that of
  // the source, is not among those compared.
  copy->SetName(MakeCopyName(name, ModuleNames()));
  m_pWorkspace->AddModule(copy);
  ++m_nNumModules;
  const CString line = LineOf(m_nNumModules, *copy, copy->IsCompatible());
  copy->SetSigFileManager(m_pManager);
  copy->SetWorkspaceName(m_pWorkspace->GetName());
  CString shown;
  GetDlgItemText(kSettings, shown);
  m_list.SetCurSel(m_list.AddString(line));
  m_bGraphEdited = 1;
  // The source stays the chosen graph, its settings still shown.
  FillGraphList();
  m_list.SetCurSel(selected);
  SetDlgItemText(kSettings, shown);
}

void CDlgModAddRemove::Finish() {
  // The application's record is cleared before the dialog ends, so it does not keep the handle of
  // a closed window.
  CLivePlotApp::SetOpenDialog(nullptr);
  EndDialog(IDOK);
}

void CDlgModAddRemove::OnOK() { Finish(); }

// Escape: every change is in the workspace already, so it ends as "Schließen" does.
void CDlgModAddRemove::OnCancel() { Finish(); }

void CDlgModAddRemove::OnClose() {
  // SendMessage returns only after the settings dialog has handled the close, so the inner dialog
  // is dealt with before this one ends. The window check covers a handle whose window is already
  // gone.
  if (m_hOpenDialog != nullptr && ::IsWindow(m_hOpenDialog)) ::SendMessage(m_hOpenDialog, WM_CLOSE, 0, 0);
  Finish();
}

void CDlgModAddRemove::OnHelp() { HelpFunction(nullptr, kEditorHelpTopic); }

BOOL CDlgModAddRemove::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
