/*
 * Asks for a domain, user name and password and uses them to open a network connection to the
 * server of a share path. The constructor filters the offered paths, OnInitDialog puts them in the
 * combo box and sets the texts for the mode, and OnOK does the connecting. The result leaves
 * through the caller's buffer, which is filled just before the dialog ends with IDOK.
 */
#include "archivist/catalog/rights/logindlg.h"

#include <cstring>
#include <iterator>

#include "archivist/catalog/ado/catalogsource.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "bedrock/worktools/worktools.h"
#include "platform/base/identity.h"

namespace {

constexpr UINT kLoginDialog = 214;
constexpr int kExplanation = 4007;
constexpr int kPathCombo = 4010;
constexpr int kDomainEdit = 4002;
constexpr int kLoginDlgUserNameEdit = 4003;
constexpr int kLoginDlgPasswordEdit = 4004;
constexpr int kDomainChars = 16;
constexpr int kDomainUsed = 15;
constexpr int kMaxCredential = 128;

// The explanation and caption string of each mode.
constexpr UINT kModeText[][2] = {{61244, 61245}, {61242, 61246}, {61243, 61246}};

void ShowLoginError(const CString& text) { AfxMessageBox(text, MB_ICONERROR | MB_OK); }

}  // namespace

// Copies the paths but keeps only the pointer to the caller's buffer, so that buffer must outlive
// the dialog.
CLoginDlg::CLoginDlg(const CStringArray& paths, char* chosenPath, int mode, CWnd* parent)
    : CArchivistDialog(kLoginDialog, parent), m_pszChosenPath(chosenPath), m_nMode(mode) {
  KVT_ASSERT(chosenPath != nullptr, "LoginDlg");
  KVT_ASSERT(paths.GetSize() > 0, "LoginDlg");
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    KVT_ASSERT(paths[i].Find("\\\\") >= 0, "LoginDlg");
    // A path that would not fit the caller's buffer is not offered.
    KVT_ASSERT(paths[i].GetLength() < MAX_PATH, "LoginDlg");
    if (paths[i].GetLength() < MAX_PATH) m_paths.Add(paths[i]);
  }
}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kPathCombo, m_comboPaths);
  DDX_Control(pDX, kDomainEdit, m_editDomain);
  DDX_Control(pDX, kLoginDlgUserNameEdit, m_editUserName);
  DDX_Control(pDX, kLoginDlgPasswordEdit, m_editPassword);
  DDX_Control(pDX, kExplanation, m_staticText);
}

BOOL CLoginDlg::OnInitDialog() {
  // The base call comes first because it runs DoDataExchange; until then the control members are
  // attached to no window.
  CArchivistDialog::OnInitDialog();
  for (INT_PTR i = 0; i < m_paths.GetSize(); ++i) m_comboPaths.AddString(m_paths[i]);
  // A mode outside 0 to 2 would index past kModeText, so the dialog then keeps the texts of its
  // template.
  const bool known = m_nMode >= 0 && m_nMode < static_cast<int>(std::size(kModeText));
  KVT_ASSERT(known, "LoginDlg");
  if (known) {
    m_staticText.SetWindowText(ArchivistLoadString(kModeText[m_nMode][0]));
    SetWindowText(ArchivistLoadString(kModeText[m_nMode][1]));
  }
  m_comboPaths.EnableWindow(m_nMode == kFileAccess);
  m_editDomain.LimitText(kDomainChars);
  // Outside kFileAccess the combo box is disabled, so this selection fixes the first path as the
  // one used.
  m_comboPaths.SetCurSel(0);
  return TRUE;
}

// The base OnOK is not called: OK closes the dialog only through EndDialog in the success branch,
// and every other return leaves it open for another try.
void CLoginDlg::OnOK() {
  const int selected = m_comboPaths.GetCurSel();
  // There is no selection when the constructor kept no path.
  if (selected == CB_ERR) return;
  CString path, domain, user, password;
  m_comboPaths.GetLBText(selected, path);
  m_editDomain.GetWindowText(domain);
  domain = domain.Left(kDomainUsed);
  m_editPassword.GetWindowText(password);
  m_editUserName.GetWindowText(user);
  if (user.GetLength() > kMaxCredential || password.GetLength() > kMaxCredential) {
    // The copy is wiped before the message box, which would otherwise hold it in memory until the
    // user answers.
    catalogue::WipeText(password);
    ShowLoginError(ArchivistLoadString(61238));
    return;
  }
  if (user.IsEmpty() || password.IsEmpty()) {
    catalogue::WipeText(password);
    ShowLoginError(ArchivistLoadString(61239));
    return;
  }

  // The connection goes to the server part of the UNC path ("\\server").
  const int serverEnd = path.Find('\\', 2);
  // The search starts behind the two leading backslashes: for "\\srv\data" it finds index 5, and
  // Left(5) gives "\\srv". A path with no further backslash is used whole.
  KVT_ASSERT(serverEnd > 2, "LoginDlg");
  CString remote = serverEnd > 2 ? path.Left(serverEnd) : path;
  CString account;
  account.Format("%s\\%s", (LPCSTR)domain, (LPCSTR)user);
  NETRESOURCE resource{};
  resource.dwType = RESOURCETYPE_DISK;
  resource.lpRemoteName = remote.GetBuffer();
  // The password parameter comes before the account. With no local name set, no drive letter is
  // assigned, and flags of 0 do not ask for the connection to be remembered.
  const DWORD result = WNetAddConnection2(&resource, password, account, 0);
  remote.ReleaseBuffer();
  catalogue::WipeText(password);

  switch (result) {
    case NO_ERROR:
    case ERROR_ALREADY_ASSIGNED: {
      // Connecting to the server does not prove access to the folder, so the full path is tested,
      // also when the connection was reported as already assigned.
      if (IsPathAccessible(path, 0)) {
        CString chosen = path;
        if (chosen.Right(1) == "\\") chosen = chosen.Left(chosen.GetLength() - 1);
        // The constructor admits at most MAX_PATH - 1 characters, so the text and its terminator
        // fit the buffer.
        if (m_pszChosenPath) std::memcpy(m_pszChosenPath, (LPCSTR)chosen, chosen.GetLength() + 1);
        EndDialog(IDOK);
        return;
      }
      // The account was accepted but gives no read access: the connection is not left behind.
      WNetCancelConnection2(remote, 0, TRUE);
      CString text;
      text.Format(ArchivistLoadString(61272), (LPCSTR)remote, (LPCSTR)path);
      ShowLoginError(text);
      return;
    }
    case ERROR_INVALID_PASSWORD:
    case ERROR_LOGON_FAILURE:
      ShowLoginError(ArchivistLoadString(61236));
      return;
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_NET_OR_BAD_PATH:
      ShowLoginError(ArchivistLoadString(61247));
      return;
    default: {
      ShowLoginError(ArchivistLoadString(61237));
      CString line;
      // The account and server are logged for diagnosis, the password is not.
      line.Format("WNetAddConnection2 failed. Error: %d; Remote=%s, User=%s", static_cast<int>(result),
                  (LPCSTR)remote, (LPCSTR)account);
      WriteToolLog(line, 0);
      return;
    }
  }
}
