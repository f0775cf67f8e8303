#include "tracescope/shell/combobar.h"

#include "platform/ui/control.h"

IMPLEMENT_DYNAMIC(CComboBar, CToolBar)

CComboBar::~CComboBar() {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) delete m_combos[i];
}

void CComboBar::SetButtonsActivated(BOOL activated) {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) {
    m_activated[i] = activated;
    if (m_combos[i]->GetSafeHwnd()) m_combos[i]->Invalidate();
  }
}

void CComboBar::SetButtonsSelection(int index) {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) {
    if (m_combos[i]->GetSafeHwnd()) m_combos[i]->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
  }
}

void CComboBar::RepaintButtons() {
  for (INT_PTR i = 0; i < m_combos.GetSize(); ++i) {
    if (m_combos[i]->GetSafeHwnd()) m_combos[i]->RedrawWindow();
  }
}

BOOL CComboBar::GetButtonActivated(int index) const { return m_activated[index]; }
