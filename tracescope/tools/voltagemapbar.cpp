/*
 * Fills the map's dialog bar and turns clicks on its controls into commands for the map frame.
 * Creation stores the frame, and the dialog's initialisation message then fills the group list and
 * sets the buttons to suit a scalp or other map. After that each handler goes through SendToFrame.
 * The bar changes no map itself; it keeps only its own copy of the 2D/3D choice, which has to
 * agree with the frame's.
 */
#include "tracescope/tools/voltagemapbar.h"

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"
#include "tracescope/tools/mapframe.h"

IMPLEMENT_DYNAMIC(CVoltageMapBar, CDialogBar)

BEGIN_MESSAGE_MAP(CVoltageMapBar, CDialogBar)
  ON_MESSAGE(WM_INITDIALOG, OnInitDialogMessage)
  ON_BN_CLICKED(CVoltageMapBar::kPrevButton, OnPrev)
  ON_BN_CLICKED(CVoltageMapBar::kNextButton, OnNext)
  ON_BN_CLICKED(CVoltageMapBar::kResetHeadButton, OnResetHead)
  ON_BN_CLICKED(CVoltageMapBar::kAutoscaleCheck, OnAutoscale)
  ON_BN_CLICKED(CVoltageMapBar::kElectrodesCheck, OnShowElectrodes)
  ON_BN_CLICKED(CVoltageMapBar::k2DRadio, On2D3D)
  ON_BN_CLICKED(CVoltageMapBar::k3DRadio, On2D3D)
  ON_CBN_SELCHANGE(CVoltageMapBar::kGroupCombo, OnGroupChange)
END_MESSAGE_MAP()

CVoltageMapBar::CVoltageMapBar(CVoltageMapBar** self) : m_ppSelf(self) {
  // The argument is the address of the pointer through which the owner holds this bar, so it must
  // outlive the bar.
  KVT_ASSERT(self != nullptr, "MapBar");
  m_sizeDefault = CSize(kWidth, kHeight);
}

CVoltageMapBar::~CVoltageMapBar() {
  KVT_ASSERT(m_ppSelf != nullptr, "MapBar");
  // Clears the owner's pointer only while it still names this bar; a pointer already set to
  // another bar is left alone.
  if (m_ppSelf && *m_ppSelf == this) *m_ppSelf = nullptr;
}

BOOL CVoltageMapBar::Create(CMapFrame* frame, UINT nIDTemplate, UINT nStyle, UINT nID) {
  return Create(frame, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

BOOL CVoltageMapBar::Create(CMapFrame* frame, LPCSTR lpszTemplateName, UINT nStyle, UINT nID) {
  // Must be set before the base creates the window, because the initialisation message arrives
  // during that call and OnInitDialogBar asks the frame for its groups.
  m_pFrame = frame;
  if (!CDialogBar::Create(frame, lpszTemplateName, nStyle, nID)) return FALSE;
  // The bar's default, floating and docked size, whatever the template's.
  m_sizeDefault = CSize(kWidth, kHeight);
  return TRUE;
}

LRESULT CVoltageMapBar::OnInitDialogMessage(WPARAM, LPARAM) {
  UpdateData(FALSE);
  OnInitDialogBar();
  return TRUE;
}

void CVoltageMapBar::OnInitDialogBar() {
  m_pCombo = GetDlgItem(kGroupCombo);
  const BOOL scalp = m_pFrame && m_pFrame->IsScalpMap();
  if (m_pCombo) {
    m_pCombo->SendMessage(CB_RESETCONTENT);
    const int groups = m_pFrame ? m_pFrame->GetNumGroups() : 0;
    // Group 0 is listed for a scalp map only; for other maps the list begins with group 1.
    for (int g = scalp ? 0 : 1; g < groups; ++g)
      m_pCombo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(m_pFrame->GetGroup(g)->name)));
    // Selecting from code sends no CBN_SELCHANGE, so the frame gets no group command here.
    m_pCombo->SendMessage(CB_SETCURSEL, 0);
    m_pCombo->EnableWindow(groups != 1);
  }
  const HINSTANCE module = AfxGetResourceHandle();
  const struct {
    int button;
    UINT icon;
  } icons[] = {{kPrevButton, kPrevIcon}, {kNextButton, kNextIcon}, {kResetHeadButton, kResetHeadIcon}};
  for (const auto& b : icons)
    if (CWnd* button = GetDlgItem(b.button))
      button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadIcon(module, MAKEINTRESOURCE(b.icon))));
  for (int id : {kPrevButton, kNextButton})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(TRUE);
  CheckDlgButton(kElectrodesCheck, BST_CHECKED);
  CheckDlgButton(kAutoscaleCheck, BST_UNCHECKED);
  for (int id : {k2DRadio, k3DRadio})
    if (CWnd* radio = GetDlgItem(id)) radio->EnableWindow(scalp);
  CheckDlgButton(k3DRadio, scalp ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(k2DRadio, scalp ? BST_UNCHECKED : BST_CHECKED);
  if (CWnd* reset = GetDlgItem(kResetHeadButton)) reset->ShowWindow(scalp ? SW_SHOW : SW_HIDE);
  // Must match the radio buttons set above, since On2D3D flips this flag without reading them.
  m_bShow2D = !scalp;
}

void CVoltageMapBar::SetAutoscaleCheck(BOOL checked) {
  // Setting the check from code raises no click, so OnAutoscale does not run and no command goes
  // back to the frame.
  CheckDlgButton(kAutoscaleCheck, checked ? BST_CHECKED : BST_UNCHECKED);
}

void CVoltageMapBar::SendToFrame(UINT command) {
  // Sent, not posted: the frame has handled the command by the time this returns.
  if (m_pFrame) m_pFrame->SendMessage(WM_COMMAND, command, 0);
}

void CVoltageMapBar::OnPrev() { SendToFrame(CMapFrame::kPrevSampleCmd); }

void CVoltageMapBar::OnNext() { SendToFrame(CMapFrame::kNextSampleCmd); }

void CVoltageMapBar::OnResetHead() { SendToFrame(CMapFrame::kResetHeadCmd); }

void CVoltageMapBar::OnAutoscale() { SendToFrame(CMapFrame::kAutoscaleCmd); }

void CVoltageMapBar::OnShowElectrodes() { SendToFrame(CMapFrame::kShowElectrodesCmd); }

// Either button, also the one already checked, switches to the other view.
void CVoltageMapBar::On2D3D() {
  // The command carries no state and only says toggle, so one sent without this flip would leave
  // bar and frame on different views.
  m_bShow2D = !m_bShow2D;
  CheckDlgButton(k2DRadio, m_bShow2D ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(k3DRadio, m_bShow2D ? BST_UNCHECKED : BST_CHECKED);
  if (CWnd* reset = GetDlgItem(kResetHeadButton)) reset->ShowWindow(m_bShow2D ? SW_HIDE : SW_SHOW);
  SendToFrame(CMapFrame::kToggle2DCmd);
}

void CVoltageMapBar::OnGroupChange() {
  const int selected = m_pCombo ? static_cast<int>(m_pCombo->SendMessage(CB_GETCURSEL)) : CB_ERR;
  // CB_ERR is negative, which covers both a missing list and an empty selection.
  if (selected < 0) return;
  // The offset is the position in the list, not the group number; the two differ when group 0 is
  // not listed.
  SendToFrame(CMapFrame::kFirstGroupCmd + static_cast<UINT>(selected));
}
