/*
 * Fills the about box once, when the dialog opens. The constructor picks the title from the kind,
 * and the data exchange puts it on screen. OnInitDialog writes the version, then either shrinks
 * the window to the short form and stops, or goes on to gather the security mode, the user's
 * groups, the update log and the mode line.
 */
#include "workbench/framework/aboutdlg.h"

#include <cstdio>
#include <cstring>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/catalog/rights/permissions.h"
#include "commons/commonsutil.h"
#include "platform/base/crtfile.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr int kGroups = 3000;
constexpr int kTitle = 23786;
constexpr int kVersion = 22222;
constexpr int kModeLine = 21946;
constexpr int kSecurity = 23504;
constexpr int kUpdates = 1013;
constexpr int kLowerSeparator = 23596;
constexpr int kClosingLine = 23597;

constexpr UINT kFreeAccess = 60015;
constexpr UINT kWorkgroups = 60014;
constexpr UINT kDomain = 60013;
constexpr UINT kModeFormat = 60151;
constexpr UINT kNoMode = 60152;

constexpr UINT kSavedMode = 0xFFFFFFFF;
constexpr UINT kNoModeGiven = 0xFFFFFFFE;
// Update log lines longer than this are shown in chunks.
constexpr int kUpdateChunk = 510;

// The suite's groups in the order they are tested.
const struct {
  // Passed as it stands to IsCurUserInQuilUserGroup; the table's order is also the order in which
  // names are added to the list.
  DWORD bit;
  const char* name;
} kGroupNames[] = {
    {0x1, "Quilmara Advanced Users"},  {0x2, "Quilmara Recorders"},      {0x4, "Quilmara Reviewers"},
    {0x8, "Quilmara File Managers"},   {0x10, "Quilmara Report Writers"}, {0x80000000, "Quilmara Administrators"},
};

// The short form: a control moved up, its size kept, so that its top lies `offset` pixels plus a caption's
// height below the top of the dialog window.
void MoveTop(CWnd* dialog, int id, int offset) {
  CWnd* control = dialog->GetDlgItem(id);
  if (!control) return;
  CRect window, rect;
  dialog->GetWindowRect(&window);
  control->GetWindowRect(&rect);
  // Worked out in screen coordinates and then converted, as a child window is positioned in its
  // parent's client area. With the window's top at 100, an offset of 43 and a caption of 23, the
  // control's top lies at 166 on the screen.
  CPoint top(rect.left, window.top + offset + GetSystemMetrics(SM_CYCAPTION));
  dialog->ScreenToClient(&top);
  control->SetWindowPos(nullptr, top.x, top.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CAboutDlg::CAboutDlg(UINT mode, CWnd* pParent, UINT kind) : CDialog(IDD, pParent), m_nKind(kind), m_nMode(mode) {
  m_strTitle = kind == 1 ? "QUILMARA" : kind == 2 ? "Quilmara" : "Quilmara Signal File Browser";
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kGroups, m_groups);
  DDX_Text(pDX, kTitle, m_strTitle);
}

BOOL CAboutDlg::OnInitDialog() {
  // Has to run first: its data exchange attaches m_groups, which AddString needs below.
  CDialog::OnInitDialog();
  SetDlgItemText(kVersion, KvtGetQuilmaraVersion(1));
  if (m_nKind != 1) {
    // These two would lie outside the shortened window, so they are moved up before 270 pixels are
    // taken off its height.
    MoveTop(this, kLowerSeparator, 43);
    MoveTop(this, kClosingLine, 48);
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - 270, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }

  CString security;
  // Without a permission object the security text and the group list stay empty.
  if (const CPermissions* rights = CPermissions::GetPermissionObject(nullptr, nullptr, 2)) {
    switch (rights->GetSecurityMode()) {
      case 0:
        security = KvtLoadString(kFreeAccess);
        break;
      case 1:
        security = KvtLoadString(kWorkgroups);
        break;
      case 2:
        security.Format("%s ( %s )", KvtLoadString(kDomain), rights->GetDomainName());
        break;
      default:
        break;
    }
    // Free access (mode 0) lists no groups.
    if (rights->GetSecurityMode() != 0) {
      for (const auto& group : kGroupNames)
        if (rights->IsCurUserInQuilUserGroup(group.bit)) m_groups.AddString(group.name);
    }
  }
  SetDlgItemText(kSecurity, security);

  CString log;
  log.Format("%sUpdates\\Updates.log", KvtGetModuleDir());
  // If the log cannot be opened, the list of updates simply stays empty.
  if (FILE* file = platform::OpenCrtFile(log, "rt")) {
    char chunk[kUpdateChunk + 1];
    // fgets takes up to 510 characters at a time, so a line of 1200 fills three rows of 510, 510
    // and 180. Only the chunk that ends the line carries a newline to strip.
    while (std::fgets(chunk, sizeof chunk, file)) {
      const size_t length = std::strlen(chunk);
      if (length && chunk[length - 1] == '\n') chunk[length - 1] = '\0';
      SendDlgItemMessage(kUpdates, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(chunk));
    }
    std::fclose(file);
  }

  CString modeLine;
  if (m_nMode == kNoModeGiven) {
    modeLine = KvtLoadString(kNoMode);
  } else {
    // The saved mode comes first, then the one passed in; with the constructor's default both are
    // the saved mode.
    modeLine.Format(KvtLoadString(kModeFormat), CQuilmaraModes::GetModeAsString(kSavedMode).GetString(),
                    CQuilmaraModes::GetModeAsString(m_nMode).GetString());
  }
  SetDlgItemText(kModeLine, modeLine);
  return TRUE;
}
