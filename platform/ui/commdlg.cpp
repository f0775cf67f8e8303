// The common dialogs as the platform's own dialog windows: templates built at run time, controls of the
// platform, so that derived classes' handlers run and the test driver can answer them.
#include "platform/ui/commdlg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/gdi.h"
#include "platform/ui/internal/dialoginternal.h"

using platform::ui::DialogControl;
using platform::ui::DialogTemplate;

namespace {
const auto& BaseTemplate = platform::ui::PlatformDialogTemplate;
const auto& Add = platform::ui::AddDialogItem;
}  // namespace

namespace {

// Places Cancel 18 units below OK, both in the same column: y = 128 puts Cancel at 146.
void AddOkCancel(DialogTemplate& t, LPCSTR okText, short x, short y) {
  Add(t, "BUTTON", okText, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, x, y, 55, 14);
  Add(t, "BUTTON", "Abbrechen", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, x, static_cast<short>(y + 18), 55, 14);
}

// Marks folder rows, so that the handlers can tell the row "[docs]" from a file whose name happens
// to have brackets.
const int kFolderItem = 1;  // list item data of a folder entry

// "/a/b" gives "/a". "/a", "/" and a name without a slash all give "/".
CString ParentOf(const CString& path) {
  const int slash = path.ReverseFind('/');
  if (slash <= 0) return "/";
  return path.Left(slash);
}

// "/a/b.txt" gives "b.txt"; a path ending in a slash gives an empty name.
CString NamePart(const CString& path) {
  const int slash = path.ReverseFind('/');
  return slash < 0 ? path : path.Mid(slash + 1);
}

// An absolute name replaces the folder altogether, so callers can pass whatever the user typed.
// The root is handled apart to avoid a double slash.
CString Join(const CString& folder, const CString& name) {
  if (!name.IsEmpty() && name[0] == '/') return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The absolute form of a path with "." and ".." resolved.
CString FullPath(const CString& path) {
  char buffer[MAX_PATH * 4];
  // A result as large as the buffer or larger means it did not fit; the path is then returned
  // unresolved.
  const DWORD n = GetFullPathName(path, sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? CString(buffer) : path;
}

bool IsFolder(const CString& path) {
  const DWORD attributes = GetFileAttributes(path);
  // The failure value has all its bits set, so without the first test a missing path would pass as
  // a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const CString& path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

CString CurrentFolder() {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetCurrentDirectory(sizeof buffer, buffer);
  return n > 0 && n < sizeof buffer ? CString(buffer) : CString("/");
}

// The names in the folder that match the pattern, folders or files, in the search's order.
std::vector<CString> Find(const CString& folder, const CString& pattern, bool folders) {
  std::vector<CString> names;
  WIN32_FIND_DATA data;
  const HANDLE find = FindFirstFile(Join(folder, pattern), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const CString name(data.cFileName);
    // The search reports "." and ".." too. They are left out here, and callers add ".." where
    // there is a parent.
    if (isFolder == folders && name != "." && name != "..") names.push_back(name);
  } while (FindNextFile(find, &data));
  FindClose(find);
  return names;
}

// "*.txt; *.doc" gives "*.txt" and "*.doc": blanks around a pattern are trimmed and empty pieces
// dropped. After the last piece the start passes the length, which ends the loop.
std::vector<CString> SplitPatterns(const CString& patterns) {
  std::vector<CString> out;
  int start = 0;
  while (start <= patterns.GetLength()) {
    int end = patterns.Find(';', start);
    if (end < 0) end = patterns.GetLength();
    CString one = patterns.Mid(start, end - start);
    one.Trim();
    if (!one.IsEmpty()) out.push_back(one);
    start = end + 1;
  }
  return out;
}

// Copies with the terminator into a caller's buffer of `size` characters; false when it does not fit.
bool CopyInto(LPSTR buffer, DWORD size, const CString& text) {
  // The size includes the terminator, so four letters need a size of 5. On failure the buffer is
  // left as it was.
  if (!buffer || static_cast<DWORD>(text.GetLength()) + 1 > size) return false;
  std::memcpy(buffer, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CCommonDialog

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)

CCommonDialog::CCommonDialog(CWnd* pParentWnd) { m_pParentWnd = pParentWnd; }

// The template is passed by pointer, so the caller's bytes must live until the dialog has closed.
// The base class's DoModal is named outright, because derived DoModal methods call this one and a
// virtual call would come back to them.
INT_PTR CCommonDialog::RunBuilt(const std::vector<BYTE>& dialogTemplate, UINT kindId) {
  m_nIDHelp = kindId;
  InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(dialogTemplate.data()), m_pParentWnd);
  return CDialog::DoModal();
}

// ---------------------------------------------------------------------------------------------------------
// CFileDialog

IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

BEGIN_MESSAGE_MAP(CFileDialog, CCommonDialog)
  ON_CBN_SELCHANGE(cmb1, OnFilterChange)
  ON_LBN_SELCHANGE(lst1, OnListChange)
  ON_LBN_DBLCLK(lst1, OnListDoubleClick)
END_MESSAGE_MAP()

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  // The structure points at buffers inside this object until the caller puts others in their
  // place. The results are written through these pointers, so the buffers must last as long as
  // they are read.
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  // A longer name is cut to the buffer, leaving room for the terminator.
  if (lpszFileName) CopyInto(m_szFileName, sizeof m_szFileName, CString(lpszFileName).Left(sizeof m_szFileName - 1));
  if (lpszFilter) {
    m_strFilter = lpszFilter;
    // "Text|*.txt||" becomes the name, the pattern and an empty string, each ending in a zero
    // byte, which is the form the filter loops walk.
    std::replace(m_strFilter.begin(), m_strFilter.end(), '|', '\0');
    m_ofn.lpstrFilter = m_strFilter.c_str();
  }
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  // A caller's title wins over the two standard ones. The literal is split after \xD6 because the
  // letter f would otherwise be read as a further hex digit.
  const CString title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle)
                        : m_bOpenFileDialog ? CString("\xD6" "ffnen")
                                            : CString("Speichern unter");
  DialogTemplate t = BaseTemplate(title, 280, 186);
  Add(t, "STATIC", "Suchen &in:", stc3, SS_LEFT, 7, 8, 40, 8);
  Add(t, "STATIC", "", stc4, SS_LEFT | SS_NOPREFIX, 50, 8, 223, 8);
  Add(t, "LISTBOX", "", lst1, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 20, 266,
      100);
  Add(t, "STATIC", "Datei&name:", stc1, SS_LEFT, 7, 130, 50, 8);
  Add(t, "EDIT", "", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 128, 150, 14);
  Add(t, "STATIC", "Datei&typ:", stc2, SS_LEFT, 7, 148, 50, 8);
  Add(t, "COMBOBOX", "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 146, 150, 80);
  if (!(m_ofn.Flags & OFN_HIDEREADONLY)) {
    Add(t, "BUTTON", "Schreibgesch\xFCtzt \xF6" "ffnen", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 166, 150, 10);
  }
  AddOkCancel(t, m_bOpenFileDialog ? "\xD6&" "ffnen" : "&Speichern", 218, 128);
  // The bytes are held in a local so that they outlive the modal run.
  const std::vector<BYTE> bytes = platform::ui::BuildDialogTemplate(t);
  return RunBuilt(bytes, FILEOPENORD);
}

BOOL CFileDialog::OnInitDialog() {
  CCommonDialog::OnInitDialog();
  // The filter is a row of pairs, a name to show and its patterns, ended by an empty string. Only
  // the names go into the combo box, so its row numbers are the pair numbers that CurrentPatterns
  // counts.
  for (const char* p = m_ofn.lpstrFilter; p && *p;) {
    const char* patterns = p + std::strlen(p) + 1;
    SendDlgItemMessage(cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p));
    if (!*patterns) break;
    p = patterns + std::strlen(patterns) + 1;
  }
  const int filters = static_cast<int>(SendDlgItemMessage(cmb1, CB_GETCOUNT));
  // The filter index counts from 1: 2 of 3 filters selects row 1. Zero or a number past the end
  // selects the first row.
  const int index = m_ofn.nFilterIndex > 0 && static_cast<int>(m_ofn.nFilterIndex) <= filters
                        ? static_cast<int>(m_ofn.nFilterIndex) - 1
                        : 0;
  SendDlgItemMessage(cmb1, CB_SETCURSEL, static_cast<WPARAM>(index));
  const CString given(m_ofn.lpstrFile ? m_ofn.lpstrFile : "");
  CString folder = m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir ? CString(m_ofn.lpstrInitialDir) : CString();
  // The starting folder is the caller's initial folder, else the folder of the given name if it
  // has one. If that is empty or no folder, the current one is used.
  if (folder.IsEmpty() && given.Find('/') >= 0) folder = ParentOf(FullPath(given));
  if (folder.IsEmpty() || !IsFolder(folder)) folder = CurrentFolder();
  SetDlgItemText(edt1, NamePart(given));
  CheckDlgButton(chx1, (m_ofn.Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
  // This comes after the filter is selected, because filling the list reads the selection.
  EnterFolder(FullPath(folder));
  return TRUE;
}

// Walks the same pairs as OnInitDialog up to the chosen row. With no filter, no selection or an
// empty pattern, everything is shown.
CString CFileDialog::CurrentPatterns() const {
  const int chosen = static_cast<int>(::SendDlgItemMessage(m_hWnd, cmb1, CB_GETCURSEL, 0, 0));
  int i = 0;
  for (const char* p = m_ofn.lpstrFilter; p && *p; ++i) {
    const char* patterns = p + std::strlen(p) + 1;
    if (!*patterns) break;
    if (i == chosen) return patterns;
    p = patterns + std::strlen(patterns) + 1;
  }
  return "*";
}

void CFileDialog::EnterFolder(const CString& folder) {
  // A trailing slash is removed so that Join does not double it; the root keeps its own.
  m_folder = folder.GetLength() > 1 && folder.Right(1) == "/" ? folder.Left(folder.GetLength() - 1) : folder;
  SetDlgItemText(stc4, m_folder);
  Fill(CurrentPatterns());
}

// Sub-folders in brackets first ("[..]" above the root's), then the files matching any of the patterns,
// each once, in the search's order.
void CFileDialog::Fill(const CString& patterns) {
  DialogControl<CListBox> list(this, lst1);
  if (!list) return;
  list->ResetContent();
  std::vector<CString> folders = Find(m_folder, "*", true);
  // The parent entry goes in front, and the loop below gives it brackets and the folder mark like
  // any other folder.
  if (m_folder != "/") folders.insert(folders.begin(), "..");
  for (const CString& name : folders) list->SetItemData(list->AddString("[" + name + "]"), kFolderItem);
  std::vector<CString> files;
  // With "*.txt;a*", the file a.txt matches twice but is listed once, at its first match.
  for (const CString& pattern : SplitPatterns(patterns)) {
    for (const CString& name : Find(m_folder, pattern, false)) {
      if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
    }
  }
  for (const CString& name : files) list->AddString(name);
}

void CFileDialog::OnFilterChange() {
  // Stored counting from 1, so the caller finds the user's last choice there after the dialog
  // closes; no selection (-1) gives 0.
  m_ofn.nFilterIndex = static_cast<DWORD>(SendDlgItemMessage(cmb1, CB_GETCURSEL) + 1);
  Fill(CurrentPatterns());
}

void CFileDialog::OnListChange() {
  DialogControl<CListBox> list(this, lst1);
  const int at = list ? list->GetCurSel() : LB_ERR;
  // Choosing a folder row leaves the typed file name alone.
  if (at == LB_ERR || list->GetItemData(at) == kFolderItem) return;
  CString name;
  list->GetText(at, name);
  SetDlgItemText(edt1, name);
}

void CFileDialog::OnListDoubleClick() {
  DialogControl<CListBox> list(this, lst1);
  const int at = list ? list->GetCurSel() : LB_ERR;
  if (at == LB_ERR) return;
  CString name;
  list->GetText(at, name);
  if (list->GetItemData(at) == kFolderItem) {
    // Takes the brackets off: "[docs]" has six characters, and four from position 1 give "docs".
    // For "[..]", FullPath turns the joined path into the parent folder.
    EnterFolder(FullPath(Join(m_folder, name.Mid(1, name.GetLength() - 2))));
  } else {
    SetDlgItemText(edt1, name);
    // Sent as the button's own command, so a double click takes the same way as pressing OK,
    // handlers of derived classes included.
    SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

// Decides in order: an empty field does nothing, a folder is opened, a wildcard refills the list,
// and anything else is taken as a file. Only a file that passes every check ends the dialog; the
// other ways out leave it open.
void CFileDialog::OnOK() {
  CString typed;
  GetDlgItemText(edt1, typed);
  typed.Trim();
  if (typed.IsEmpty()) return;
  CString path = FullPath(Join(m_folder, typed));
  if (IsFolder(path)) {
    SetDlgItemText(edt1, "");
    EnterFolder(path);
    return;
  }
  if (typed.FindOneOf("*?") >= 0) {
    m_folder = ParentOf(path);
    SetDlgItemText(stc4, m_folder);
    Fill(NamePart(path));
    return;
  }
  // "report" with the extension "txt" or ".txt" becomes "report.txt"; "report.v2" has a dot and
  // stays as it is. This comes before the checks below, so that they test the final name.
  if (!m_strDefExt.IsEmpty() && NamePart(path).Find('.') < 0) {
    const CString ext = m_strDefExt[0] == '.' ? m_strDefExt.Mid(1) : m_strDefExt;
    path += "." + ext;
  }
  CString caption;
  GetWindowText(caption);
  const CString folder = ParentOf(path);
  // Requiring the file to exist also requires its folder, so a missing folder is reported first.
  if ((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
    ::MessageBox(m_hWnd, folder + "\nDer Pfad ist nicht vorhanden.", caption, MB_OK | MB_ICONWARNING);
    return;
  }
  if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
    ::MessageBox(m_hWnd, path + "\nDie Datei wurde nicht gefunden.", caption, MB_OK | MB_ICONWARNING);
    return;
  }
  // The question is asked only when saving over something that exists. Any answer but Yes returns
  // to the dialog.
  if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
      ::MessageBox(m_hWnd, path + " ist bereits vorhanden.\nM\xF6" "chten Sie sie ersetzen?", caption,
                   MB_YESNO | MB_ICONWARNING) != IDYES) {
    return;
  }
  // The path goes into the buffer the structure names, which may be the caller's. If it does not
  // fit, the user can type another name.
  if (!CopyInto(m_ofn.lpstrFile, m_ofn.nMaxFile, path)) {
    ::MessageBox(m_hWnd, path + "\nDer Dateiname ist zu lang.", caption, MB_OK | MB_ICONWARNING);
    return;
  }
  const CString name = NamePart(path);
  // For "/home/a.txt" the length is 11 and the name has 5 characters, so the name starts at 6 and
  // the extension at 6 + 1 + 1 = 8. Without a dot the extension offset points at the terminator.
  m_ofn.nFileOffset = static_cast<WORD>(path.GetLength() - name.GetLength());
  const int dot = name.ReverseFind('.');
  m_ofn.nFileExtension = static_cast<WORD>(dot < 0 ? path.GetLength() : m_ofn.nFileOffset + dot + 1);
  // This title keeps the extension, unlike GetFileTitle. A title that does not fit is left out
  // without stopping the dialog.
  CopyInto(m_ofn.lpstrFileTitle, m_ofn.nMaxFileTitle, name);
  if (IsDlgButtonChecked(chx1) == BST_CHECKED) {
    m_ofn.Flags |= OFN_READONLY;
  } else {
    m_ofn.Flags &= ~static_cast<DWORD>(OFN_READONLY);
  }
  // The path, offsets and read-only flag are already stored, so an override can use GetPathName
  // and its relatives. Returning TRUE keeps the dialog open.
  if (OnFileNameOK()) return;
  // The current folder changes only once the name is accepted, so Cancel or a refused name leaves
  // it alone.
  if (!(m_ofn.Flags & OFN_NOCHANGEDIR)) SetCurrentDirectory(folder);
  EndDialog(IDOK);
}

BOOL CFileDialog::OnFileNameOK() { return FALSE; }

CString CFileDialog::GetPathName() const { return m_ofn.lpstrFile ? CString(m_ofn.lpstrFile) : CString(); }

CString CFileDialog::GetFileName() const { return NamePart(GetPathName()); }

CString CFileDialog::GetFileExt() const {
  // The last dot counts: "a.tar.gz" gives "gz" here and "a.tar" from GetFileTitle.
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

// ---------------------------------------------------------------------------------------------------------
// CColorDialog

namespace {
// One table serves every colour dialog of the process, so colours added in one show up in the
// next, unless the caller points the structure at a table of 16 of its own.
COLORREF g_customColors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                               RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
}  // namespace

IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

BEGIN_MESSAGE_MAP(CColorDialog, CCommonDialog)
  ON_EN_CHANGE(COLOR_RED, OnComponentChange)
  ON_EN_CHANGE(COLOR_GREEN, OnComponentChange)
  ON_EN_CHANGE(COLOR_BLUE, OnComponentChange)
  ON_LBN_SELCHANGE(lst1, OnCustomChosen)
  ON_BN_CLICKED(COLOR_ADD, OnAddCustom)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

COLORREF* CColorDialog::GetSavedCustomColors() { return g_customColors; }

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  m_cc.Flags = dwFlags;
  m_cc.rgbResult = clrInit;
  m_cc.lpCustColors = g_customColors;
}

void CColorDialog::SetCurrentColor(COLORREF clr) {
  // Has no effect until the window exists; the starting colour comes from the structure.
  if (m_hWnd) ShowColor(clr);
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  DialogTemplate t = BaseTemplate("Farbe", 230, 150);
  Add(t, "STATIC", "Benutzerdefinierte Farben:", stc1, SS_LEFT, 7, 7, 100, 8);
  Add(t, "LISTBOX", "", lst1, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 100,
      104);
  Add(t, "STATIC", "", COLOR_CURRENT, SS_LEFT | WS_BORDER, 118, 18, 105, 40);
  Add(t, "STATIC", "&Rot:", stc2, SS_LEFT, 118, 66, 30, 8);
  Add(t, "EDIT", "", COLOR_RED, ES_NUMBER | WS_BORDER | WS_TABSTOP, 150, 64, 30, 12);
  Add(t, "STATIC", "&Gr\xFCn:", stc3, SS_LEFT, 118, 82, 30, 8);
  Add(t, "EDIT", "", COLOR_GREEN, ES_NUMBER | WS_BORDER | WS_TABSTOP, 150, 80, 30, 12);
  Add(t, "STATIC", "&Blau:", stc4, SS_LEFT, 118, 98, 30, 8);
  Add(t, "EDIT", "", COLOR_BLUE, ES_NUMBER | WS_BORDER | WS_TABSTOP, 150, 96, 30, 12);
  Add(t, "BUTTON", "Zu benutzerdefinierten Farben &hinzuf\xFCgen", COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP, 7, 128, 216,
      14);
  Add(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 186, 62, 37, 14);
  Add(t, "BUTTON", "Abbrechen", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 186, 80, 37, 14);
  const std::vector<BYTE> bytes = platform::ui::BuildDialogTemplate(t);
  const INT_PTR result = RunBuilt(bytes, COLORDLGORD);
  // The brush is handed out for painting while the dialog runs, so it is deleted only after the
  // run.
  if (m_preview) {
    DeleteObject(m_preview);
    m_preview = nullptr;
  }
  return result;
}

BOOL CColorDialog::OnInitDialog() {
  CCommonDialog::OnInitDialog();
  FillCustom();
  // The initial colour counts only with CC_RGBINIT; otherwise the dialog starts with black.
  ShowColor((m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : RGB(0, 0, 0));
  return TRUE;
}

void CColorDialog::FillCustom() {
  DialogControl<CListBox> list(this, lst1);
  if (!list || !m_cc.lpCustColors) return;
  list->ResetContent();
  for (int i = 0; i < 16; ++i) {
    const COLORREF c = m_cc.lpCustColors[i];
    CString text;
    text.Format("%d, %d, %d", GetRValue(c), GetGValue(c), GetBValue(c));
    list->AddString(text);
  }
}

// The three fields are where the dialog keeps its colour. A value over 255 becomes 255, where the
// cast alone would turn 300 into 44, and a field that holds no number counts as 0.
COLORREF CColorDialog::Typed() const {
  auto component = [&](int id) {
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(id, &ok, FALSE);
    return static_cast<BYTE>(ok ? std::min<UINT>(v, 255) : 0);
  };
  return RGB(component(COLOR_RED), component(COLOR_GREEN), component(COLOR_BLUE));
}

void CColorDialog::ShowColor(COLORREF clr) {
  SetDlgItemInt(COLOR_RED, GetRValue(clr), FALSE);
  SetDlgItemInt(COLOR_GREEN, GetGValue(clr), FALSE);
  SetDlgItemInt(COLOR_BLUE, GetBValue(clr), FALSE);
  // Builds the preview once more after all three fields are set, so that it shows the full colour
  // and not a mixture of old and new parts.
  OnComponentChange();
}

void CColorDialog::OnComponentChange() {
  // The old brush is freed before its replacement is made, so one exists at a time. The repaint
  // asks OnCtlColor for the new one.
  if (m_preview) DeleteObject(m_preview);
  m_preview = CreateSolidBrush(Typed());
  if (CWnd* preview = GetDlgItem(COLOR_CURRENT)) preview->Invalidate();
}

void CColorDialog::OnCustomChosen() {
  const int at = static_cast<int>(SendDlgItemMessage(lst1, LB_GETCURSEL));
  // No selection gives a negative number, which the range test refuses.
  if (at >= 0 && at < 16 && m_cc.lpCustColors) ShowColor(m_cc.lpCustColors[at]);
}

// The colour goes into the next custom slot, round the 16.
void CColorDialog::OnAddCustom() {
  if (!m_cc.lpCustColors) return;
  // Writes straight into the shared or caller's table, so the colour stays even if the dialog is
  // cancelled. After slot 15 comes (15 + 1) % 16 = 0, which overwrites the first again.
  m_cc.lpCustColors[m_nextCustom] = Typed();
  m_nextCustom = (m_nextCustom + 1) % 16;
  FillCustom();
}

HBRUSH CColorDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The brush fills the preview field's background; the other controls get their usual colours.
  if (pWnd && pWnd->GetDlgCtrlID() == COLOR_CURRENT && m_preview) return m_preview;
  return CCommonDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CColorDialog::OnOK() {
  // The result is stored only here, so after Cancel it still holds the colour given at the start.
  m_cc.rgbResult = Typed();
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------------------
// The folder browser

namespace {

// Shows the sub-folders of one folder at a time. Enter sets the folder, the edit field and the
// list together. A double click or the callback's selection leads back to Enter, and OK puts the
// result in chosen. The request is held by pointer and must outlive the dialog.
class FolderBrowser : public CCommonDialog {
 public:
  explicit FolderBrowser(LPBROWSEINFO info) : CCommonDialog(CWnd::FromHandle(info->hwndOwner)), m_info(info) {}

  INT_PTR Run() {
    DialogTemplate t = BaseTemplate("Ordner suchen", 220, 190);
    Add(t, "STATIC", m_info->lpszTitle ? m_info->lpszTitle : "", stc1, SS_LEFT, 7, 7, 206, 16);
    Add(t, "LISTBOX", "", lst1, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 26, 206,
        110);
    Add(t, "STATIC", "&Ordner:", stc2, SS_LEFT, 7, 144, 30, 8);
    Add(t, "EDIT", "", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 142, 173, 14);
    Add(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 98, 168, 55, 14);
    Add(t, "BUTTON", "Abbrechen", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 158, 168, 55, 14);
    return RunBuilt(platform::ui::BuildDialogTemplate(t), FOLDERDLGORD);
  }

  LPBROWSEINFO Info() const { return m_info; }
  // Set when OK accepts a folder; empty after Cancel.
  CString chosen;

 protected:
  BOOL OnInitDialog() override {
    CCommonDialog::OnInitDialog();
    Enter(CurrentFolder());
    // Called after the current folder is shown, so that a selection sent by the callback replaces
    // it and is not overwritten.
    if (m_info->lpfn) m_info->lpfn(m_hWnd, BFFM_INITIALIZED, 0, m_info->lParam);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The callback's BFFM_SETSELECTION with a path (wParam TRUE).
    if (message == BFFM_SETSELECTION && wParam && lParam) {
      const CString path(reinterpret_cast<LPCSTR>(lParam));
      // A path that is no folder leaves the list as it was, but the message still counts as
      // handled.
      if (IsFolder(path)) Enter(FullPath(path));
      return TRUE;
    }
    return CCommonDialog::WindowProc(message, wParam, lParam);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == lst1 && HIWORD(wParam) == LBN_DBLCLK) {
      const int at = static_cast<int>(SendDlgItemMessage(lst1, LB_GETCURSEL));
      CString name;
      if (DialogControl<CListBox> list(this, lst1); list && at >= 0) list->GetText(at, name);
      // The rows hold bare names, without brackets, as all of them are folders. FullPath resolves
      // the "..", so m_folder stays a plain absolute path.
      if (!name.IsEmpty()) Enter(FullPath(Join(m_folder, name)));
      return TRUE;
    }
    return CCommonDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {
    CString typed;
    GetDlgItemText(edt1, typed);
    typed.Trim();
    // Enter writes the full path into the field, and Join gives an absolute path back unchanged,
    // so OK without typing returns the folder shown. A relative name is looked up below it.
    const CString path = typed.IsEmpty() ? m_folder : FullPath(Join(m_folder, typed));
    if (!IsFolder(path)) {
      CString caption;
      GetWindowText(caption);
      ::MessageBox(m_hWnd, path + "\nDer Ordner ist nicht vorhanden.", caption, MB_OK | MB_ICONWARNING);
      return;
    }
    chosen = path;
    EndDialog(IDOK);
  }

 private:
  void Enter(const CString& folder) {
    m_folder = folder;
    SetDlgItemText(edt1, folder);
    DialogControl<CListBox> list(this, lst1);
    if (!list) return;
    list->ResetContent();
    // The root has no parent to offer.
    if (folder != "/") list->AddString("..");
    for (const CString& name : Find(folder, "*", true)) list->AddString(name);
  }

  LPBROWSEINFO m_info;
  CString m_folder;
};

// The browsers now running, so that a request can be found from its window. The entries point at
// local objects in SHBrowseForFolder and must go before those do.
std::vector<FolderBrowser*> g_browsers;

}  // namespace

namespace platform::ui {
// Null when the window is not that of a running folder browser.
const BROWSEINFO* FolderBrowserRequest(HWND hDlg) {
  for (FolderBrowser* browser : g_browsers) {
    if (browser->m_hWnd == hDlg) return browser->Info();
  }
  return nullptr;
}
}  // namespace platform::ui

LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO lpbi) {
  if (!lpbi) return nullptr;
  FolderBrowser browser(lpbi);
  g_browsers.push_back(&browser);
  const INT_PTR result = browser.Run();
  // Removed by address and not from the end, so the order in which several browsers finish does
  // not matter.
  g_browsers.erase(std::find(g_browsers.begin(), g_browsers.end(), &browser));
  if (result != IDOK) return nullptr;
  // One item holding the path with its terminator, then the list's terminating zero count.
  const size_t length = static_cast<size_t>(browser.chosen.GetLength()) + 1;
  // The item's count has 16 bits and covers itself as well as the text, so longer paths are
  // refused.
  if (length + 2 > 0xFFFF) return nullptr;
  // "/tmp" with its terminator takes 5 bytes: the count says 7 and the block has 9, made of 2 for
  // the count, 5 of text and 2 for the closing zero. The caller owns the block and frees it with
  // CoTaskMemFree.
  auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(length + 4));
  if (!bytes) return nullptr;
  const USHORT cb = static_cast<USHORT>(length + 2);
  std::memcpy(bytes, &cb, 2);
  std::memcpy(bytes + 2, browser.chosen.GetString(), length);
  bytes[length + 2] = 0;
  bytes[length + 3] = 0;
  // The display name is the last part of the path, cut to fit the MAX_PATH buffer the caller must
  // supply.
  if (lpbi->pszDisplayName) CopyInto(lpbi->pszDisplayName, MAX_PATH, NamePart(browser.chosen).Left(MAX_PATH - 1));
  return reinterpret_cast<LPITEMIDLIST>(bytes);
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pidl || !pszPath) return FALSE;
  const auto* bytes = reinterpret_cast<const BYTE*>(pidl);
  // Only the first item is read. Its count includes its own two bytes, so the smallest valid one
  // is 3, an empty text with its NUL; a count of 7 leaves 5 bytes to search for the NUL.
  USHORT cb = 0;
  std::memcpy(&cb, bytes, 2);
  // The item's text must end inside the item.
  if (cb < 3 || !std::memchr(bytes + 2, 0, cb - 2u)) return FALSE;
  const CString path(reinterpret_cast<const char*>(bytes + 2));
  // The buffer must hold MAX_PATH characters. A longer path gives FALSE and leaves it unchanged.
  return CopyInto(pszPath, MAX_PATH, path) ? TRUE : FALSE;
}
