/*
 * Runs a logon prompt that collects a user name, a password and a domain picked from the network's
 * domains. The dialog hands its data exchange to a fields object, which binds the controls, moves
 * the text and, on the first exchange of a run, fills the domain list from a recursive network
 * walk. The dialog sets its caption and prompt only when that exchange reports a first fill. Edits
 * and domain choices then lead back to the fields object, which enables OK from what the controls
 * hold at that moment.
 */
#include "commons/logondlg.h"

#include <algorithm>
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

// The writes go through a volatile pointer so that the compiler cannot drop them as dead stores
// before the buffer is released.
void Wipe(CString& text) {
  const int length = text.GetLength();
  if (length == 0) return;
  volatile char* p = text.GetBuffer(length);
  for (int i = 0; i < length; ++i) p[i] = 0;
  text.ReleaseBuffer(0);
}

}  // namespace

CLogonFields::CLogonFields(int userEdit, int passwordEdit, int domainCombo, LPCSTR userName, LPCSTR domain)
    : m_nUserEdit(userEdit), m_nPasswordEdit(passwordEdit), m_nDomainCombo(domainCombo) {
  if (userName) m_strUserName = userName;
  if (domain) m_strDomain = domain;
  // An empty name marks a failed lookup; it then never matches a domain and is not added to the
  // list.
  if (!GetLocalComputerName(m_szComputerName, sizeof m_szComputerName)) m_szComputerName[0] = '\0';
}

CLogonFields::~CLogonFields() { Wipe(m_strPassword); }

int CLogonFields::IsDomainLocalComputer() const {
  return m_szComputerName[0] && m_strDomain.CompareNoCase(m_szComputerName) == 0 ? 1 : 0;
}

// While a selection change is being reported, the combo's own text can still be the old one, so
// the chosen list entry is read first.
CString CLogonFields::SelectedDomain() const {
  CString domain;
  const int selected = m_comboDomain.GetCurSel();
  if (selected != CB_ERR)
    m_comboDomain.GetLBText(selected, domain);
  else
    m_comboDomain.GetWindowText(domain);
  return domain;
}

// Returns true only for the exchange that fills the list, once per dialog run. The controls must
// be bound before SelectedDomain or the fill uses them.
bool CLogonFields::Exchange(CDialog& dialog, CDataExchange* pDX) {
  // Unbound controls belong to a new run of the dialog (the last run's went with its window): fill them anew.
  if (!m_comboDomain.m_hWnd) m_bFilled = false;
  DDX_Control(pDX, m_nUserEdit, m_editUserName);
  DDX_Control(pDX, m_nPasswordEdit, m_editPassword);
  DDX_Control(pDX, m_nDomainCombo, m_comboDomain);
  DDX_Text(pDX, m_nUserEdit, m_strUserName);
  DDX_Text(pDX, m_nPasswordEdit, m_strPassword);
  if (pDX->m_bSaveAndValidate) {
    m_strDomain = SelectedDomain();
    return false;
  }
  if (m_bFilled) return false;
  m_bFilled = true;

  CStringArray domains;
  EnumDomains(nullptr, domains);
  for (INT_PTR i = 0; i < domains.GetSize(); ++i) m_comboDomain.AddString(domains[i]);
  if (m_szComputerName[0] && m_comboDomain.FindStringExact(-1, m_szComputerName) == CB_ERR)
    m_comboDomain.AddString(m_szComputerName);

  if (m_strDomain.IsEmpty()) {
    char user[kNameSize], domain[kNameSize];
    if (GetCurrentUserAndDomain(user, kNameSize, domain, kNameSize)) {
      m_strDomain = domain;
      // DDX_Text has already run, so the name goes straight into the control; the next saving
      // exchange brings it into m_strUserName.
      m_editUserName.SetWindowText(user);
    }
  }
  if (m_comboDomain.GetCount() > 0) {
    m_comboDomain.SetCurSel(0);
    // The first entry that begins with the domain, searched from the top of the list.
    if (!m_strDomain.IsEmpty()) m_comboDomain.SelectString(-1, m_strDomain);
  }
  // Selecting an entry from code sends no CBN_SELCHANGE, so the button's state is set here.
  EnableOK(dialog);
  return true;
}

// A name of blanks counts as empty; an empty password does not disable OK.
void CLogonFields::EnableOK(CDialog& dialog) {
  CString user;
  m_editUserName.GetWindowText(user);
  CString domain = SelectedDomain();
  user.Trim();
  domain.Trim();
  if (CWnd* ok = dialog.GetDlgItem(IDOK)) ok->EnableWindow(!user.IsEmpty() && !domain.IsEmpty());
}

void CLogonFields::EnumDomains(LPNETRESOURCE container, CStringArray& list) {
  HANDLE walk = nullptr;
  if (WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, container, &walk) != NO_ERROR) return;
  std::vector<BYTE> buffer(kEnumBufferSize);
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    // Both values are overwritten by each call, so they are reset every round; -1 asks for as many
    // entries as fit.
    DWORD count = static_cast<DWORD>(-1);
    DWORD size = kEnumBufferSize;
    // The end of the entries and an error both stop here, keeping the domains found so far.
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

IMPLEMENT_DYNAMIC(CLogonDlg, CCommonsDialog)

BEGIN_MESSAGE_MAP(CLogonDlg, CCommonsDialog)
  ON_EN_CHANGE(kUserNameEdit, OnEnableOK)
  ON_EN_CHANGE(kPasswordEdit, OnEnableOK)
  // The platform's combo box reports a choice from its list, not the list's closing; a choice closes it.
  ON_CBN_SELCHANGE(kDomainCombo, OnEnableOK)
END_MESSAGE_MAP()

CLogonDlg::CLogonDlg(LPCSTR title, LPCSTR prompt, LPCSTR userName, LPCSTR domain, CWnd* parent)
    : CCommonsDialog(kLogonDialog, parent), m_fields(kUserNameEdit, kPasswordEdit, kDomainCombo, userName, domain) {
  if (title) {
    m_strTitle = title;
    m_strTitle.Trim();
  }
  if (prompt) m_strPrompt = prompt;
}

CLogonDlg::~CLogonDlg() = default;

void CLogonDlg::DoDataExchange(CDataExchange* pDX) {
  CCommonsDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kPromptText, m_staticPrompt);
  if (!m_fields.Exchange(*this, pDX)) return;
  if (!m_strTitle.IsEmpty()) SetWindowText(m_strTitle);
  if (!m_strPrompt.IsEmpty()) m_staticPrompt.SetWindowText(m_strPrompt);
}

void CLogonDlg::OnEnableOK() { m_fields.EnableOK(*this); }
