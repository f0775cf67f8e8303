// The hypnogram tool bar: its layouts, the hypnogram window's width and visibility, and its options.
#include "workbench/hypno/hypbar.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "platform/ui/frame.h"
#include "platform/ui/dialog.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/hypno/hypbarwnd.h"

namespace {

constexpr const char* kHypBarUnit = "hypnobar";

// Messages.
constexpr UINT kCreateFailed = 22128;
constexpr UINT kOneLineFailed = 22129;
constexpr UINT kThreeLineFailed = 22130;

// The tool bar resources by stage type (0: no hypnogram yet, 1: neonate, 2: standard); 0 for others.
UINT ThreeLineResource(int stageType) {
  static const UINT kIds[] = {16573, 16567, 16425};
  return stageType >= 0 && stageType <= 2 ? kIds[stageType] : 0;
}
UINT OneLineResource(int stageType) {
  static const UINT kIds[] = {16575, 16569, 16427};
  return stageType >= 0 && stageType <= 2 ? kIds[stageType] : 0;
}

// The button entries of the layouts as offsets from the set's first command; -1 is a separator. In three
// lines entry 5 is the hypnogram window's place and entries 6 and 12 end the first two rows.
constexpr int kThreeLine[18] = {0, 1, 2, 3, 13, -1, -1, 4, 5, 6, 7, 14, -1, 8, 9, 10, 11, 12};
constexpr int kOneLine[14] = {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 10, 11, 12};
constexpr int kThreeLineCount = 18;
constexpr int kOneLineCount = 14;
// The entries of the layout: the window's place, the row ends, the neonate sets' unused stage button.
constexpr int kWindowEntry = 5;
constexpr int kRowEnds[] = {6, 12};
constexpr int kNeonateThreeLineGap = 10;
constexpr int kNeonateOneLineGap = 7;
// Widths in buttons (the window's default place, what the wide window leaves to the buttons) and pixels
// (the row ends at creation and after a set-up, the hidden window's place, the window's inset).
constexpr int kDefaultButtons = 19;
constexpr int kWideSpareButtons = 6;
constexpr int kRowEndAtCreate = 7;
constexpr int kRowEnd = 5;
constexpr int kWindowInset = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CHypBar, CToolBar)
END_MESSAGE_MAP()

CHypBar::CHypBar() = default;

CHypBar::~CHypBar() {
  SaveIniCondition();
  delete m_pHypBarWnd;
}

BOOL CHypBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, UINT standardFirst, UINT neonateFirst,
                     UINT cursorCommand, const char* profileFile, const char* section) {
  m_pParentWnd = pParentWnd;
  m_nCursorCmd = cursorCommand;
  m_bOneLine = FALSE;
  m_bWideMode = FALSE;
  m_bHypOn = TRUE;
  m_nStandardFirst = standardFirst;
  m_nNeonateFirst = neonateFirst;
  FillThreeLineIds(0);
  if (!CToolBar::Create(pParentWnd, dwStyle | CBRS_SIZE_FIXED, nID) ||
      !LoadButtons(ThreeLineResource(0), kThreeLineCount)) {
    AfxMessageBox(KvtLoadString(kCreateFailed), MB_OK);
    return FALSE;
  }
  SetSeparator(kWindowEntry, kDefaultButtons * ButtonWidth());
  for (int entry : kRowEnds) SetSeparator(entry, kRowEndAtCreate, true);

  CRect item;
  GetItemRect(kWindowEntry, &item);
  item.left += kWindowInset;
  item.bottom = item.top + 3 * item.Height() + 7;
  delete m_pHypBarWnd;
  m_pHypBarWnd = new CHypBarWnd(this);
  m_pHypBarWnd->Create(nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, item, this, 0);

  m_strProfile = profileFile ? profileFile : "";
  m_strSection = section ? section : "";
  RestoreIniCondition();
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Layouts

void CHypBar::FillThreeLineIds(int stageType) {
  const UINT first = stageType == 1 ? m_nNeonateFirst : m_nStandardFirst;
  for (int i = 0; i < kThreeLineCount; ++i) {
    m_nButtonIds[i] = kThreeLine[i] < 0 ? ID_SEPARATOR : first + static_cast<UINT>(kThreeLine[i]);
  }
}

void CHypBar::FillOneLineIds(int stageType) {
  const UINT first = stageType == 1 ? m_nNeonateFirst : m_nStandardFirst;
  for (int i = 0; i < kOneLineCount; ++i) {
    m_nButtonIds[i] = kOneLine[i] < 0 ? ID_SEPARATOR : first + static_cast<UINT>(kOneLine[i]);
  }
}

HINSTANCE CHypBar::ToolBarModule() const { return WorkbenchGetLibInstance(); }

BOOL CHypBar::LoadButtons(UINT resource, int count) {
  return LoadToolBar(ToolBarModule(), MAKEINTRESOURCE(resource)) && SetButtons(m_nButtonIds, count);
}

void CHypBar::SetSeparator(int index, int width, bool endsRow) {
  SetButtonInfo(index, ID_SEPARATOR, TBBS_SEPARATOR | (endsRow ? TBBS_WRAPPED : 0), width);
}

int CHypBar::ButtonWidth() const {
  CRect item;
  GetItemRect(0, &item);
  return item.Width();
}

void CHypBar::Relayout() {
  Invalidate(TRUE);
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout(TRUE);
}

void CHypBar::RestoreThreeLineState(int stageType) {
  FillThreeLineIds(stageType);
  if (const UINT resource = ThreeLineResource(stageType)) {
    if (!LoadButtons(resource, kThreeLineCount)) {
      AfxMessageBox(KvtLoadString(kThreeLineFailed), MB_OK);
      return;
    }
    if (stageType == 1) SetSeparator(kNeonateThreeLineGap, ButtonWidth());
  }
  if (m_bHypOn) {
    if (m_bWideMode) {
      RestoreFullWinMode();
    } else {
      RestoreDefWinMode();
    }
    if (m_pHypBarWnd) m_pHypBarWnd->ShowWindow(SW_SHOW);
  } else {
    HideHypWnd();
  }
  // Entry 15 stays a button in wide mode too: it is the epoch fast backward command.
  for (int entry : kRowEnds) SetSeparator(entry, kRowEnd, true);
}

void CHypBar::RestoreOneLineState(int stageType) {
  FillOneLineIds(stageType);
  if (const UINT resource = OneLineResource(stageType)) {
    if (!LoadButtons(resource, kOneLineCount)) {
      AfxMessageBox(KvtLoadString(kOneLineFailed), MB_OK);
      return;
    }
    if (stageType == 1) SetSeparator(kNeonateOneLineGap, ButtonWidth());
  }
  if (m_pHypBarWnd) m_pHypBarWnd->ShowWindow(SW_HIDE);
}

void CHypBar::SetOneLineMode(BOOL oneLine, int stageType, BOOL force) {
  if (oneLine && (!m_bOneLine || force)) {
    RestoreOneLineState(stageType);
    m_bOneLine = TRUE;
    Relayout();
  } else if (!oneLine && (m_bOneLine || force)) {
    RestoreThreeLineState(stageType);
    m_bOneLine = FALSE;
    Relayout();
  }
}

void CHypBar::SetHypOn(BOOL on) {
  KVT_ASSERT(!m_bOneLine, kHypBarUnit);
  if (m_bOneLine) return;
  if (!m_bHypOn && on) {
    if (m_bWideMode) {
      RestoreFullWinMode();
    } else {
      RestoreDefWinMode();
    }
    if (m_pHypBarWnd) m_pHypBarWnd->ShowWindow(SW_SHOW);
  } else if (m_bHypOn && !on) {
    HideHypWnd();
  }
  m_bHypOn = on;
  Relayout();
}

void CHypBar::SetWideMode(BOOL on) {
  KVT_ASSERT(!m_bOneLine, kHypBarUnit);
  if (m_bOneLine) return;
  if (on != m_bWideMode) {
    // A hidden hypnogram keeps its one-pixel place; it takes the width when it is shown again.
    if (m_bHypOn) {
      if (on) {
        RestoreFullWinMode();
      } else {
        RestoreDefWinMode();
      }
    }
    m_bWideMode = on;
  }
  Relayout();
}

void CHypBar::UpdateWideMode() {
  if (!m_bOneLine && m_bWideMode && m_bHypOn) RestoreFullWinMode();
  Relayout();
}

void CHypBar::HideHypWnd() {
  SetSeparator(kWindowEntry, 1);
  if (m_pHypBarWnd) m_pHypBarWnd->ShowWindow(SW_HIDE);
}

void CHypBar::FitHypWnd() {
  if (!m_pHypBarWnd || !::IsWindow(m_pHypBarWnd->m_hWnd)) return;
  CRect item, window;
  GetItemRect(kWindowEntry, &item);
  m_pHypBarWnd->GetWindowRect(&window);
  m_pHypBarWnd->SetWindowPos(nullptr, 0, 0, std::max(item.Width() - kWindowInset, 0), window.Height(),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The hypnogram's scale follows the width: all of it is drawn again, not only the part uncovered.
  m_pHypBarWnd->Invalidate(TRUE);
}

void CHypBar::RestoreFullWinMode() {
  CRect parent(0, 0, 0, 0);
  if (m_pParentWnd) m_pParentWnd->GetWindowRect(&parent);
  SetSeparator(kWindowEntry, std::max(parent.Width() - kWideSpareButtons * ButtonWidth(), 1));
  FitHypWnd();
  if (m_pParentWnd) m_pParentWnd->Invalidate(TRUE);
}

void CHypBar::RestoreDefWinMode() {
  SetSeparator(kWindowEntry, kDefaultButtons * ButtonWidth());
  FitHypWnd();
  Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// The window's operations

void CHypBar::ActivateHypInfo(CHypInfo* info) {
  if (!m_pHypBarWnd) return;
  if (info && info != m_pHypBarWnd->GetActiveInfo()) m_pHypBarWnd->SetCursorEpoch(0);
  m_pHypBarWnd->ActivateHypInfo(info);
  m_pHypBarWnd->SetWndLenIx(m_nSavedWndLen);
  m_pHypBarWnd->SetRealTimeOn(m_bSavedRealTime);
}

CHypInfo* CHypBar::GetActiveInfo() const { return m_pHypBarWnd ? m_pHypBarWnd->GetActiveInfo() : nullptr; }

void CHypBar::SetRealTimeOn(BOOL on) {
  if (!m_pHypBarWnd) return;
  m_pHypBarWnd->SetRealTimeOn(on);
  m_bSavedRealTime = on;
}

BOOL CHypBar::GetRealTimeOn() const { return m_pHypBarWnd ? m_pHypBarWnd->GetRealTimeOn() : FALSE; }

void CHypBar::MoveNextWndLen() {
  if (!m_pHypBarWnd) return;
  m_pHypBarWnd->MoveNextWndLen();
  m_nSavedWndLen = m_pHypBarWnd->GetWndLenIx();
}

void CHypBar::MovePrevWndLen() {
  if (!m_pHypBarWnd) return;
  m_pHypBarWnd->MovePrevWndLen();
  m_nSavedWndLen = m_pHypBarWnd->GetWndLenIx();
}

void CHypBar::SetDisplayRange(double from, double to) {
  if (!m_pHypBarWnd) return;
  m_pHypBarWnd->SetDisplayRange(from, to);
  m_nSavedWndLen = m_pHypBarWnd->GetWndLenIx();
}

void CHypBar::GetDisplayRange(double& from, double& to) const {
  if (m_pHypBarWnd) m_pHypBarWnd->GetDisplayRange(from, to);
}

void CHypBar::SetCursorPos(CSDateTime time) {
  if (m_pHypBarWnd) m_pHypBarWnd->SetCursorPos(time);
}

void CHypBar::SetCursorPos(UINT epoch) {
  if (m_pHypBarWnd) m_pHypBarWnd->SetCursorPos(epoch);
}

CSDateTime CHypBar::GetCursorRTime() const { return m_pHypBarWnd ? m_pHypBarWnd->GetCursorRTime() : CSDateTime(); }
UINT CHypBar::GetCursorEpoch() const { return m_pHypBarWnd ? m_pHypBarWnd->GetCursorEpoch() : 0; }

void CHypBar::SetCursorRPos(UINT realIndex) {
  if (m_pHypBarWnd) m_pHypBarWnd->SetCursorRPos(realIndex);
}

UINT CHypBar::GetCursorRPos() const { return m_pHypBarWnd ? m_pHypBarWnd->GetCursorRPos() : 0; }

void CHypBar::CursorMoved() {
  const bool shown = !m_bOneLine && m_bHypOn;
  KVT_ASSERT(shown, kHypBarUnit);
  if (shown) PostMessage(WM_COMMAND, m_nCursorCmd, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Options

void CHypBar::RestoreIniCondition() {
  // A profile that cannot be opened reads as empty: every option takes its default.
  CFileProfile profile;
  profile.Open(m_strProfile, FALSE);
  const char* section = m_strSection;
  int value = 0;
  profile.Read(section, "REALTIME", value, 0);
  m_bSavedRealTime = value;
  // Values are decimal ("C" notation), a text that is no number reading as 0; an empty one is the default.
  CString wndLen;
  profile.Read(section, "WNDLEN", wndLen, "");
  m_nSavedWndLen = 3;
  if (!wndLen.IsEmpty()) profile.Read(section, "WNDLEN", m_nSavedWndLen, 3);
  // An index the window has no length for (a profile edited by hand) is taken as missing.
  if (m_nSavedWndLen < 0 || m_nSavedWndLen >= CHypBarWnd::kNumWndLens) m_nSavedWndLen = 3;
  profile.Read(section, "FULLWIN", value, 0);
  m_bWideMode = value;
  profile.Read(section, "SHOWHYP", value, 1);
  m_bHypOn = value;
  profile.Read(section, "ONELINE", value, 0);
  if (value == 1) {
    RestoreOneLineState(0);
    m_bOneLine = TRUE;
  } else {
    RestoreThreeLineState(0);
    m_bOneLine = FALSE;
  }
  profile.Read(section, "COLORHYP", value, 1);
  if (m_pHypBarWnd) m_pHypBarWnd->SetColorMode(value);
  Relayout();
  profile.Close();
}

void CHypBar::SaveIniCondition() {
  // A bar that never got its window has no options of its own to keep.
  if (!m_pHypBarWnd || m_strProfile.IsEmpty()) return;
  CFileProfile profile;
  if (!profile.Open(m_strProfile, FALSE)) return;
  const char* section = m_strSection;
  profile.Write(section, "REALTIME", static_cast<int>(m_pHypBarWnd->GetRealTimeOn()));
  profile.Write(section, "WNDLEN", m_pHypBarWnd->GetWndLenIx());
  profile.Write(section, "ONELINE", static_cast<int>(m_bOneLine));
  profile.Write(section, "FULLWIN", static_cast<int>(m_bWideMode));
  profile.Write(section, "SHOWHYP", static_cast<int>(m_bHypOn));
  profile.Write(section, "COLORHYP", m_pHypBarWnd->GetColorMode());
  profile.Close();
}
