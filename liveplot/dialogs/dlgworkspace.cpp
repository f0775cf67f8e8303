/*
 * Runs the dialogs in which a graph list is picked or a name is entered. One base class fills a
 * list view with the names found in a folder; the other hands the typed name, with the file made
 * from it, to the derived class's Accept before it closes. The name tests are in lpnames and put
 * their questions through a callback that shows them over the dialog. A dialog that records itself
 * does so before the base initialisation and clears the record just before the base OnOK or
 * OnCancel, so a refused OK leaves it recorded.
 */
#include "liveplot/dialogs/dlgworkspace.h"

#include "bedrock/versiontext.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/dialogs/opendialogrecord.h"
#include "liveplot/dialogs/workspacenames.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"

namespace {

constexpr UINT kGraphListBitmap = 137;
constexpr int kImageWidth = 32;
constexpr int kImageGrowth = 8;
constexpr UINT kConfirmLoad = 61538;
constexpr char kNewHelpTopic[] = "IDD_WORKSPACE_NEW";
// Posted after a change of the selection: a click on empty space selects the chosen graph list again.
constexpr UINT kKeepSelectionMessage = WM_USER + 130;

// The callback holds the bare dialog pointer, so it must not be kept beyond the dialog's life; the
// callers here build it anew for each test.
lpnames::Ask AskOver(CWnd* dialog) {
  return [dialog](const CString& text, UINT style) { return lpdialogs::ShowMessage(dialog, text, style); };
}

}  // namespace

// ---- The graph-list dialogs -----------------------------------------------------------------------------------

CGraphListDialog::CGraphListDialog(UINT templateId, CWnd* pParent, const CString& folder, int listId)
    : CDialog(templateId, pParent), m_strFolder(folder), m_nListId(listId) {}

// Needs the dialog's controls, so it is called after CDialog::OnInitDialog. Each item is inserted
// at the index of its name in m_names, which lets CDlgWorkspaceNew use an item index to look up
// the name.
void CGraphListDialog::FillList() {
  m_list.SubclassDlgItem(static_cast<UINT>(m_nListId), this);
  // If the picture cannot be loaded, the list still shows the names, only without images.
  if (m_images.Create(kGraphListBitmap, kImageWidth, kImageGrowth, RGB(255, 255, 255)))
    m_list.SetImageList(&m_images, LVSIL_NORMAL);
  m_names = lpnames::ListGraphLists(m_strFolder);
  for (size_t i = 0; i < m_names.size(); ++i) {
    // LVITEM wants a non-const text pointer, but inserting only reads it. The image index is 0 for
    // every item, since all share one picture.
    LVITEM item{LVIF_TEXT | LVIF_IMAGE, static_cast<int>(i), 0, 0, 0, const_cast<LPSTR>(m_names[i].GetString()),
                0, 0, 0, 0};
    m_list.InsertItem(&item);
  }
}

// ---- CDlgWorkspaceNew -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgWorkspaceNew, CDialog)
  ON_NOTIFY(NM_CLICK, CDlgWorkspaceNew::kList, OnClickList)
  ON_NOTIFY(LVN_ITEMCHANGED, CDlgWorkspaceNew::kList, OnItemChanged)
  ON_MESSAGE(kKeepSelectionMessage, OnKeepSelection)
  ON_BN_CLICKED(CDlgWorkspaceNew::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgWorkspaceNew::CDlgWorkspaceNew(const CString& folder, int confirm, CWnd* pParent, IOpenDialogRecord* owner)
    : CGraphListDialog(IDD, pParent, folder, kList), m_bConfirm(confirm), m_pOwner(owner) {}

void CDlgWorkspaceNew::Record(HWND dialog) {
  if (m_pOwner != nullptr) m_pOwner->SetOpenDialog(dialog);
}

BOOL CDlgWorkspaceNew::OnInitDialog() {
  Record(m_hWnd);
  CDialog::OnInitDialog();
  // Inserting the items and selecting the first one send change notifications at once; the flag
  // makes OnItemChanged ignore them until the list is complete.
  m_bFilling = true;
  FillList();
  m_nSelected = 0;
  if (!m_names.empty()) m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_bFilling = false;
  return TRUE;
}

void CDlgWorkspaceNew::OnClickList(NMHDR*, LRESULT* pResult) {
  const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  // A click on empty space leaves no selection. The message is posted, not sent, so that the
  // selection is restored after the list view has finished with the click.
  if (selected >= 0)
    m_nSelected = selected;
  else
    PostMessage(kKeepSelectionMessage);
  *pResult = 0;
}

void CDlgWorkspaceNew::OnItemChanged(NMHDR* pNotifyStruct, LRESULT* pResult) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(pNotifyStruct);
  *pResult = 0;
  // The exclusive or leaves the state bits that differ, so a change of the focus alone is ignored:
  // from focused (1) to focused and selected (3) gives 2, the selection bit, and goes on.
  if (m_bFilling || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) return;
  // Moving from item 0 to item 2 also reports that item 0 lost its selection and posts the
  // message; by the time it arrives item 2 is selected, and OnKeepSelection does nothing.
  if (change->uNewState & LVIS_SELECTED)
    m_nSelected = change->iItem;
  else
    PostMessage(kKeepSelectionMessage);
}

LRESULT CDlgWorkspaceNew::OnKeepSelection(WPARAM, LPARAM) {
  // The first test covers an empty folder, where m_nSelected is 0 but no item exists.
  if (m_nSelected < static_cast<int>(m_names.size()) && m_list.GetNextItem(-1, LVNI_SELECTED) < 0)
    m_list.SetItemState(m_nSelected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  return 0;
}

void CDlgWorkspaceNew::OnOK() {
  // Any answer but Yes returns to the open dialog with the selection unchanged.
  if (m_bConfirm && lpdialogs::ShowMessage(this, kConfirmLoad, MB_YESNO | MB_ICONEXCLAMATION) != KVID_YES) return;
  const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) m_nSelected = selected;
  m_strSelectedName = m_nSelected < static_cast<int>(m_names.size()) ? m_names[m_nSelected] : CString();
  Record(nullptr);
  CDialog::OnOK();
}

void CDlgWorkspaceNew::OnCancel() {
  Record(nullptr);
  CDialog::OnCancel();
}

void CDlgWorkspaceNew::OnHelp() { HelpFunction(nullptr, kNewHelpTopic); }

BOOL CDlgWorkspaceNew::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

// ---- The workspace name dialogs -------------------------------------------------------------------------------

CWorkspaceNameDialog::CWorkspaceNameDialog(UINT templateId, CWnd* pParent, const CString& name,
                                           const CLivePlotDoc* document, bool record)
    : CDialog(templateId, pParent), m_strName(name), m_pDocument(document), m_bRecord(record) {}

BOOL CWorkspaceNameDialog::OnInitDialog() {
  if (m_bRecord) CLivePlotApp::SetOpenDialog(m_hWnd);
  CDialog::OnInitDialog();
  SetDlgItemText(kNameEdit, m_strName);
  return TRUE;
}

void CWorkspaceNameDialog::OnOK() {
  CString name;
  GetDlgItemText(kNameEdit, name);
  // The name is stored only after Accept agrees, so after Cancel GetName still gives the name
  // passed to the constructor.
  if (!Accept(name, lpnames::WorkspaceFile(m_pDocument, name))) {
    CWnd* edit = GetDlgItem(kNameEdit);
    GotoDlgCtrl(edit);
    edit->SendMessage(EM_SETSEL, 0, -1);
    return;
  }
  m_strName = name;
  if (m_bRecord) CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnOK();
}

void CWorkspaceNameDialog::OnCancel() {
  if (m_bRecord) CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnCancel();
}

CDlgWorkspaceSaveAs::CDlgWorkspaceSaveAs(CWnd* pParent, const CString& initialName, const CLivePlotDoc* document)
    : CWorkspaceNameDialog(IDD, pParent, initialName, document, true) {}

bool CDlgWorkspaceSaveAs::Accept(const CString& name, const CString& file) {
  return lpnames::AcceptSaveAsName(name, file, AskOver(this));
}

CDlgWorkspaceRename::CDlgWorkspaceRename(CWnd* pParent, const CLivePlotDoc* document)
    : CWorkspaceNameDialog(IDD, pParent, CString(), document, false) {}

bool CDlgWorkspaceRename::Accept(const CString& name, const CString& file) {
  return lpnames::AcceptRenameName(name, file, AskOver(this));
}

// ---- CDlgWorkspaceSaveGraphList -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgWorkspaceSaveGraphList, CDialog)
  ON_NOTIFY(NM_CLICK, CDlgWorkspaceSaveGraphList::kList, OnClickList)
END_MESSAGE_MAP()

CDlgWorkspaceSaveGraphList::CDlgWorkspaceSaveGraphList(CWnd* pParent, const CString& folder,
                                                       const CString& initialName)
    : CGraphListDialog(IDD, pParent, folder, kList), m_strName(initialName) {}

BOOL CDlgWorkspaceSaveGraphList::OnInitDialog() {
  CLivePlotApp::SetOpenDialog(m_hWnd);
  CDialog::OnInitDialog();
  FillList();
  SetDlgItemText(kNameEdit, m_strName);
  GotoDlgCtrl(GetDlgItem(kNameEdit));
  // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move the
  // focus to its own default control.
  return FALSE;
}

void CDlgWorkspaceSaveGraphList::OnClickList(NMHDR* pNotifyStruct, LRESULT* pResult) {
  // The click notification's structure begins with the same fields as NMLISTVIEW, so iItem can be
  // read through it. It is -1 for a click beside the items, and the typed name then stays.
  const int item = reinterpret_cast<const NMLISTVIEW*>(pNotifyStruct)->iItem;
  if (item >= 0 && item < m_list.GetItemCount()) SetDlgItemText(kNameEdit, m_list.GetItemText(item, 0));
  *pResult = 0;
}

void CDlgWorkspaceSaveGraphList::OnOK() {
  CString name;
  GetDlgItemText(kNameEdit, name);
  if (!lpnames::AcceptGraphListName(name, GetFolder(), AskOver(this))) {
    GotoDlgCtrl(GetDlgItem(kNameEdit));
    return;
  }
  m_strName = name;
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnOK();
}

void CDlgWorkspaceSaveGraphList::OnCancel() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnCancel();
}
