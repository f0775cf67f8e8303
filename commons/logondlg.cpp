#include "commons/logondlg.h"

#include <cstring>
#include <vector>

#include "bedrock/worktools/worktools.h"
#include "platform/ui/dialog.h"

namespace {

constexpr UINT kLogonDialog = 54;
constexpr int kUserNameEdit = 54;
constexpr int kPasswordEdit = 55;
constexpr int kDomainCombo = 52;
constexpr int kPromptText = 3004;
constexpr int kNameSize = 257;
constexpr DWORD kEnumBufferSize = 16384;

// This computer's name, read again by every dialog that is constructed.
char g_computerName[256];

void Wipe(CString& text) {
  const int length = text.GetLength();
  if (length == 0) return;
  volatile char* p = text.GetBuffer(length);
  for (int i = 0; i < length; ++i) p[i] = 0;
  text.ReleaseBuffer(0);
}

}  // namespace

IMPLEMENT_DYNAMIC(CLogonDlg, CCommonsDialog)

BEGIN_MESSAGE_MAP(CLogonDlg, CCommonsDialog)
  ON_EN_CHANGE(kUserNameEdit, OnEnableOK)
  ON_EN_CHANGE(kPasswordEdit, OnEnableOK)
  // The platform's combo box reports a choice from its list, not the list's closing; a choice closes it.
  ON_CBN_SELCHANGE(kDomainCombo, OnEnableOK)
END_MESSAGE_MAP()

CLogonDlg::CLogonDlg(LPCSTR title, LPCSTR prompt, LPCSTR userName, LPCSTR domain, CWnd* parent)
    : CCommonsDialog(kLogonDialog, parent) {
  if (title) {
    m_strTitle = title;
    m_strTitle.Trim();
  }
  if (prompt) m_strPrompt = prompt;
  if (userName) m_strUserName = userName;
  if (domain) m_strDomain = domain;
  if (!GetLocalComputerName(g_computerName, sizeof g_computerName)) g_computerName[0] = '\0';
}

CLogonDlg::~CLogonDlg() { Wipe(m_strPassword); }

int CLogonDlg::IsDomainLocalComputer() const { return m_strDomain.CompareNoCase(g_computerName) == 0 ? 1 : 0; }

CString CLogonDlg::SelectedDomain() const {
  CString domain;
  const int selected = m_comboDomain.GetCurSel();
  if (selected != CB_ERR)
    m_comboDomain.GetLBText(selected, domain);
  else
    m_comboDomain.GetWindowText(domain);
  return domain;
}

void CLogonDlg::DoDataExchange(CDataExchange* pDX) {
  CCommonsDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kUserNameEdit, m_editUserName);
  DDX_Control(pDX, kPasswordEdit, m_editPassword);
  DDX_Control(pDX, kDomainCombo, m_comboDomain);
  DDX_Control(pDX, kPromptText, m_staticPrompt);
  DDX_Text(pDX, kUserNameEdit, m_strUserName);
  DDX_Text(pDX, kPasswordEdit, m_strPassword);
  if (pDX->m_bSaveAndValidate) {
    m_strDomain = SelectedDomain();
    return;
  }
  if (m_bFilled) return;
  m_bFilled = true;

  CStringArray domains;
  EnumDomains(nullptr, domains);
  for (INT_PTR i = 0; i < domains.GetSize(); ++i) m_comboDomain.AddString(domains[i]);
  if (g_computerName[0] && m_comboDomain.FindStringExact(-1, g_computerName) == CB_ERR)
    m_comboDomain.AddString(g_computerName);

  if (m_strDomain.IsEmpty()) {
    char user[kNameSize], domain[kNameSize];
    if (GetCurrentUserAndDomain(user, kNameSize, domain, kNameSize)) {
      m_strDomain = domain;
      m_editUserName.SetWindowText(user);
    }
  }
  if (m_comboDomain.GetCount() > 0) {
    m_comboDomain.SetCurSel(0);
    if (!m_strDomain.IsEmpty()) m_comboDomain.SelectString(0, m_strDomain);
  }
  OnEnableOK();
  if (!m_strTitle.IsEmpty()) SetWindowText(m_strTitle);
  if (!m_strPrompt.IsEmpty()) m_staticPrompt.SetWindowText(m_strPrompt);
}

void CLogonDlg::OnEnableOK() {
  CString user;
  m_editUserName.GetWindowText(user);
  CString domain = SelectedDomain();
  user.Trim();
  domain.Trim();
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!user.IsEmpty() && !domain.IsEmpty());
}

void CLogonDlg::EnumDomains(LPNETRESOURCE container, CStringArray& list) {
  HANDLE walk = nullptr;
  if (WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, container, &walk) != NO_ERROR) return;
  std::vector<BYTE> buffer(kEnumBufferSize);
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    DWORD count = static_cast<DWORD>(-1);
    DWORD size = kEnumBufferSize;
    if (WNetEnumResource(walk, &count, buffer.data(), &size) != NO_ERROR) break;
    auto* entries = reinterpret_cast<NETRESOURCE*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (entries[i].dwDisplayType == RESOURCEDISPLAYTYPE_DOMAIN)
        list.Add(entries[i].lpRemoteName);
      else if (entries[i].dwDisplayType != RESOURCEDISPLAYTYPE_SERVER && (entries[i].dwUsage & RESOURCEUSAGE_CONTAINER))
        EnumDomains(&entries[i], list);
    }
  }
  WNetCloseEnum(walk);
}
