#include "workbench/reviewbars/chnscaledlg.h"

#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

// The private close message by which an owner closes its open dialogs.
constexpr UINT kCloseMessage = WM_USER + 197;

// The ICU pop-up's buttons and their colours.
constexpr int IDC_ICU_REMOVE = 23893;
constexpr int IDC_ICU_CANCEL = 23894;
constexpr int IDC_ICU_SHOW_ALL = 23895;
constexpr COLORREF kIcuButtonBack = 0xF58A14;
constexpr COLORREF kIcuButtonText = RGB(255, 255, 255);

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CColorDlg

BEGIN_MESSAGE_MAP(CColorDlg, CColorDialog)
  ON_MESSAGE(kCloseMessage, OnCloseMsg)
END_MESSAGE_MAP()

LRESULT CColorDlg::OnCloseMsg(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// CICULeftPopupMenu

BEGIN_MESSAGE_MAP(CICULeftPopupMenu, CBitmapDialog)
  ON_BN_CLICKED(IDC_ICU_REMOVE, OnRemoveChannel)
  ON_BN_CLICKED(IDC_ICU_SHOW_ALL, OnShowAll)
  ON_BN_CLICKED(IDC_ICU_CANCEL, OnAbort)
END_MESSAGE_MAP()

CICULeftPopupMenu::CICULeftPopupMenu() : CBitmapDialog(IDD, 0, nullptr, 0), m_btnRemove(0), m_btnShowAll(0), m_btnCancel(0) {}

CICULeftPopupMenu::~CICULeftPopupMenu() {
  if (m_hWnd) DestroyWindow();
}

int CICULeftPopupMenu::Create(CChannelBar* pChannelBar) {
  if (!CDialog::Create(IDD, pChannelBar)) return 0;
  m_pChannelBar = pChannelBar;
  if (pChannelBar) pChannelBar->SetLeftPopupMenu(this);
  return 1;
}

void CICULeftPopupMenu::DoDataExchange(CDataExchange* pDX) {
  CBitmapDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ICU_REMOVE, m_btnRemove);
  DDX_Control(pDX, IDC_ICU_SHOW_ALL, m_btnShowAll);
  DDX_Control(pDX, IDC_ICU_CANCEL, m_btnCancel);
}

BOOL CICULeftPopupMenu::OnInitDialog() {
  const BOOL result = CBitmapDialog::OnInitDialog();
  for (CDialogButton* button : {&m_btnRemove, &m_btnShowAll, &m_btnCancel}) {
    button->SetKvtBackgroundColor(kIcuButtonBack);
    button->SetKvtTextColor(kIcuButtonText);
  }
  return result;
}

void CICULeftPopupMenu::OnCancel() {
  if (m_pChannelBar) m_pChannelBar->ClearSelectedChan(TRUE);
  ShowWindow(SW_HIDE);
}

void CICULeftPopupMenu::OnRemoveChannel() {
  if (m_pChannelBar) m_pChannelBar->RemoveChannel();
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CICULeftPopupMenu::OnShowAll() {
  if (m_pChannelBar) m_pChannelBar->AddAllChannel();
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CICULeftPopupMenu::OnAbort() { OnCancel(); }
