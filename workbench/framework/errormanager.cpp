/*
 * Collects numbered errors in a fixed array and shows them in a modal list on request. Signal
 * starts a new list, Translate adds to it and marks it as not yet shown, and Report opens the list
 * and marks it shown. The list dialog reads the process-wide manager through its indexed getters.
 * Separately, a message dialog repeats a beep from a timer, and a small record stores itself
 * through an archive.
 */
#include "workbench/framework/errormanager.h"

#include <cstring>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/control.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kErrorManagerUnit[] = "ErrMan";
constexpr UINT_PTR kBeepTimer = 1;
constexpr UINT kFirstBeep = 5000;
constexpr UINT kNextBeep = 3000;
constexpr int kMessage = 21759;

// The list of the process-wide error manager (template 16384), the most recent error first.
class CErrManDlg : public CDialog {
 public:
  enum { IDD = 16384 };
  CErrManDlg() : CDialog(IDD, nullptr) {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 22035, m_help);
    DDX_Control(pDX, 21679, m_list);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    const CErrorManager& manager = KvtGetErrorManager();
    for (int i = 0; i < manager.GetNumError(); ++i) {
      CString line;
      // Code 7 with the text "Disk full" becomes "[7] Disk full".
      line.Format("[%u] %s", manager.GetCode(i), manager.GetText(i));
      m_list.AddString(line);
    }
    m_list.SetCurSel(0);
    return TRUE;
  }
  afx_msg void OnHelp() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_ERRMAN"); }
  afx_msg BOOL OnHelpInfo(HELPINFO*) {
    OnHelp();
    return FALSE;
  }

  CButton m_help;
  CComboBox m_list;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CErrManDlg, CDialog)
  ON_BN_CLICKED(22035, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

// Made when the library loads, gone when it unloads.
CErrorManager g_errorManager;

}  // namespace

CErrorManager& KvtGetErrorManager() { return g_errorManager; }

void CErrorManager::Signal(UINT code, const char* text) {
  Clear();
  Translate(code, text);
}

void CErrorManager::Translate(UINT code, const char* text) {
  if (m_nCount >= kMaxErrors) {
    KvtDumpStack();
    KvtAssert(nullptr, kErrorManagerUnit, __LINE__);
    return;
  }
  Entry& entry = m_entries[m_nCount];
  entry.code = code;
  // An entry holds kMaxText characters; a longer text is cut there.
  const size_t length = text ? strnlen(text, kMaxText) : 0;
  // A null or empty text skips the copy and leaves just the terminator; a cut text puts it at
  // index 131, the last of the 132 characters.
  if (length) std::memcpy(entry.text, text, length);
  entry.text[length] = '\0';
  ++m_nCount;
  m_bReported = FALSE;
}

void CErrorManager::Clear() {
  m_nCount = 0;
  // An empty list counts as shown, so an unforced Report opens nothing until Translate adds an
  // error.
  m_bReported = TRUE;
}

const CErrorManager::Entry* CErrorManager::At(int index) const {
  if (m_nCount <= 0 || index < 0 || index >= m_nCount) {
    KvtDumpStack();
    KvtAssert(nullptr, kErrorManagerUnit, __LINE__);
    return nullptr;
  }
  // Entries are stored in order of arrival, so the index is mirrored: with three errors, index 0
  // gives m_entries[2] and index 2 gives m_entries[0].
  return &m_entries[m_nCount - index - 1];
}

UINT CErrorManager::GetCode(int index) const {
  const Entry* entry = At(index);
  return entry ? entry->code : 0;
}

const char* CErrorManager::GetText(int index) const {
  const Entry* entry = At(index);
  return entry ? entry->text : "";
}

void CErrorManager::Report(int force) {
  if (!force && m_bReported) return;
  CErrManDlg dialog;
  dialog.DoModal();
  m_bReported = TRUE;
}

BEGIN_MESSAGE_MAP(CErrDialog, CDialog)
  ON_WM_CLOSE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CErrDialog::CErrDialog(const char* text, CWnd*) : CDialog(IDD, nullptr) { m_strText.Format("%s", text ? text : ""); }

void CErrDialog::SetMessageText() { SetDlgItemText(kMessage, m_strText); }

BOOL CErrDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetMessageText();
  SetTimer(kBeepTimer, kFirstBeep, nullptr);
  return TRUE;
}

void CErrDialog::OnOK() {
  KillTimer(kBeepTimer);
  CDialog::OnOK();
}

// The base handler is not called, so the window stays open.
void CErrDialog::OnClose() { KillTimer(kBeepTimer); }

void CErrDialog::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kBeepTimer) return;
  KillTimer(kBeepTimer);
  Beep(400, 200);
  // Set anew after each beep, because the first wait (5000 ms) differs from the later ones (3000
  // ms).
  SetTimer(kBeepTimer, kNextBeep, nullptr);
}

IMPLEMENT_SERIAL(CDestMsg, CObject, 10)

void CDestMsg::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // This order and the LONG width are the stored format; the reading branch must match both.
    ar << static_cast<LONG>(m_nFirst) << m_strText << static_cast<LONG>(m_nSecond) << static_cast<LONG>(m_nThird)
       << static_cast<LONG>(m_nFourth);
  } else {
    LONG first = 0, second = 0, third = 0, fourth = 0;
    ar >> first >> m_strText >> second >> third >> fourth;
    m_nFirst = first;
    m_nSecond = second;
    m_nThird = third;
    m_nFourth = fourth;
  }
}
