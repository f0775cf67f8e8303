// The channel bar's context menu and its commands: building and updating the menu, the commands on the
// marked or the clicked channel, the two text-entry commands, the colour, the filters, showing and hiding,
// and stepping the sensitivity through the level lists.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/wndarray.h"
#include "platform/ui/docview.h"
#include "wavestore/model/filter.h"
#include "workbench/display/filterchoice.h"
#include "workbench/display/sensitivitysettings.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/chnscaledlg.h"

namespace {

// Builds the channel bar's pop-up menu, brings it up to date before it opens and turns a chosen
// entry into a notification to the owner. A command first puts its input into shared members: the
// marks into m_arrOrgSel, the channel into m_nCmdChannel, values into m_arrSelString, m_fCmdValue,
// m_strCmdFilter or m_nCmdColor. It then calls Notify; the channel records are not written here.
// The bar can be destroyed during a notification or a modal dialog, so commands that go on
// afterwards rely on Notify's result or on m_pAlive. CreateChanBarMenu has to run before
// UpdateChanBarMenu, which rearranges the end of the finished menu.
constexpr const char* kChnBarMenuUnit = "chnnlbar";

// Menu texts.
constexpr UINT IDS_AUTOSCALE = 23078;
constexpr UINT IDS_SENSI_CAPTION = 23080;
constexpr UINT IDS_SENSI_PROMPT = 23081;
constexpr UINT IDS_REREFERENCE = 23086;
constexpr UINT IDS_REFERENCE_PLACEHOLDER = 23087;
constexpr UINT IDS_CHANNEL_PLACEHOLDER = 23419;
constexpr UINT IDS_SENSITIVITY = 23420;
constexpr UINT IDS_SHOW = 23421;
constexpr UINT IDS_HIDE = 23422;
constexpr UINT IDS_WIDTH = 23423;
constexpr UINT IDS_GRID = 23424;
constexpr UINT IDS_MENU_NEGATIVE_UP = 23425;
constexpr UINT IDS_BASELINE = 23426;
constexpr UINT IDS_EDIT_PROPERTIES = 23427;
constexpr UINT IDS_SHOW_ALL = 23429;
constexpr UINT IDS_BASELINE_CAPTION = 23430;
constexpr UINT IDS_BASELINE_PROMPT = 23431;
constexpr UINT IDS_DIGITAL_READOUT = 23521;
constexpr UINT IDS_VIEW_PROPERTIES = 23562;
constexpr UINT IDS_CALIBRATION = 23563;
constexpr UINT IDS_IMPEDANCE = 23564;
constexpr UINT IDS_MIXED = 60107;
constexpr UINT IDS_COLOR = 60111;
constexpr UINT IDS_SHOW_LABEL = 60115;
constexpr UINT IDS_SHOW_TYPE = 60116;
constexpr UINT IDS_SHOW_RATE = 60117;
constexpr UINT IDS_SHOW_SENSITIVITY = 60118;
constexpr UINT IDS_NONE = 60120;
constexpr UINT IDS_DISPLAY = 60121;
constexpr UINT IDS_FILTERS_PER_TYPE = 60125;
constexpr UINT IDS_NOTCH = 60127;
constexpr UINT IDS_HF = 60128;
constexpr UINT IDS_LF = 60129;
constexpr UINT IDS_NOT_POSITIVE = 22219;
constexpr UINT IDS_NOT_NUMBER = 60148;

// The filter types of the set (low 16 bits) that the two sub-menus list.
constexpr UINT kChnBarMenuHighPass = 2;
constexpr UINT kChnBarMenuLowPass = 1;
// At most this many filters of each kind: the next id belongs to the other sub-menu.
constexpr UINT kMaxFiltersPerMenu = 100;

// The longest text the entry dialogs take.
constexpr UINT kEntryLength = 64;
// The private close message a window list's owner sends; a dialog it ends returns this.
constexpr INT_PTR kClosedFromOutside = 5;

// A text of digits and the extra characters only.
BOOL OnlyOf(const CString& text, const char* extra) {
  // An empty text passes, and so do extra characters that are repeated or misplaced: "1.2.3" is
  // accepted, and atof later reads 1.2 from it. Letters, blanks and signs missing from extra are
  // refused.
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    if ((c < '0' || c > '9') && !std::strchr(extra, c)) return FALSE;
  }
  return TRUE;
}

CString Format2(float value) {
  CString text;
  text.Format("%.2f", static_cast<double>(value));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Building and updating the menu

int CChannelBar::CreateChanBarMenu() {
  // Emptying first makes the method repeatable. RemoveMenu, unlike DeleteMenu, detaches a pop-up
  // entry without destroying its sub-menu, so the sub-menu members keep their handles and can be
  // attached again below.
  while (m_menuMain.GetMenuItemCount() > 0) {
    if (!m_menuMain.RemoveMenu(0, MF_BYPOSITION)) return 0;
  }
  while (m_menuDisplay.GetMenuItemCount() > 0) {
    if (!m_menuDisplay.RemoveMenu(0, MF_BYPOSITION)) return 0;
  }
  // Modes 0 and 3 get the autoscale, re-reference and grid entries. UpdateChanBarMenu tests the
  // same two modes before it fills the reference sub-menu, so both places must change together.
  const BOOL full = m_nMode == 0 || m_nMode == 3;
  auto item = [](CMenu& menu, UINT id, UINT text) { return menu.AppendMenu(MF_STRING, id, KvtLoadString(text)); };
  auto popup = [](CMenu& menu, CMenu& sub, UINT text) {
    return menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.GetSafeHmenu()), KvtLoadString(text));
  };
  auto separator = [this]() { return m_menuMain.AppendMenu(MF_SEPARATOR); };
  // The placeholder is added just to an empty sub-menu, so a rebuild does not append a second one.
  // UpdateChanBarMenu takes it out again.
  if (m_menuShow.GetMenuItemCount() == 0 && !item(m_menuShow, IDM_CHANBAR_SHOW_FIRST, IDS_CHANNEL_PLACEHOLDER)) return 0;
  if (m_menuReference.GetMenuItemCount() == 0 &&
      !item(m_menuReference, IDM_CHANBAR_REF_FIRST, IDS_REFERENCE_PLACEHOLDER)) {
    return 0;
  }
  if (!item(m_menuMain, IDM_CHANBAR_HIDE, IDS_HIDE) || !popup(m_menuMain, m_menuShow, IDS_SHOW)) return 0;
  if (full && (!item(m_menuMain, IDM_CHANBAR_AUTOSCALE, IDS_AUTOSCALE) ||
               !popup(m_menuMain, m_menuReference, IDS_REREFERENCE))) {
    return 0;
  }
  if (!separator() || !item(m_menuMain, IDM_CHANBAR_SENSITIVITY, IDS_SENSITIVITY) || !separator() ||
      !item(m_menuMain, IDM_CHANBAR_WIDTH, IDS_WIDTH)) {
    return 0;
  }
  if (full && !item(m_menuMain, IDM_CHANBAR_GRID, IDS_GRID)) return 0;
  if (!item(m_menuMain, IDM_CHANBAR_NEGATIVE_UP, IDS_MENU_NEGATIVE_UP) ||
      !item(m_menuMain, IDM_CHANBAR_DIGITAL_READOUT, IDS_DIGITAL_READOUT) ||
      !item(m_menuMain, IDM_CHANBAR_BASELINE, IDS_BASELINE) || !item(m_menuMain, IDM_CHANBAR_COLOR, IDS_COLOR) ||
      !item(m_menuMain, IDM_CHANBAR_VIEW_PROPERTIES, IDS_VIEW_PROPERTIES) || !separator() ||
      !item(m_menuMain, IDM_CHANBAR_IMPEDANCE, IDS_IMPEDANCE) ||
      !item(m_menuMain, IDM_CHANBAR_CALIBRATION, IDS_CALIBRATION) ||
      !item(m_menuMain, IDM_CHANBAR_EDIT_PROPERTIES, IDS_EDIT_PROPERTIES)) {
    return 0;
  }
  // Updates change just the check marks of this sub-menu, not its entries, so it is filled
  // completely here and was emptied together with the main menu above.
  if (!item(m_menuDisplay, IDM_CHANBAR_SHOW_LABEL, IDS_SHOW_LABEL) ||
      !item(m_menuDisplay, IDM_CHANBAR_SHOW_TYPE, IDS_SHOW_TYPE) ||
      !item(m_menuDisplay, IDM_CHANBAR_SHOW_RATE, IDS_SHOW_RATE) ||
      !item(m_menuDisplay, IDM_CHANBAR_SHOW_SENSITIVITY, IDS_SHOW_SENSITIVITY) ||
      !popup(m_menuMain, m_menuDisplay, IDS_DISPLAY) || !separator()) {
    return 0;
  }
  if (m_menuLowFilter.GetMenuItemCount() == 0 && !item(m_menuLowFilter, IDM_CHANBAR_LF_NONE, IDS_NONE)) return 0;
  if (m_menuHighFilter.GetMenuItemCount() == 0 && !item(m_menuHighFilter, IDM_CHANBAR_HF_NONE, IDS_NONE)) return 0;
  // These must stay the end of the menu: UpdateFilterMenu takes off the last three entries by
  // position, and an entry appended behind them would be lost in place of the notch entry.
  if (!item(m_menuMain, IDM_CHANBAR_FILTERS_PER_TYPE, IDS_FILTERS_PER_TYPE) ||
      !item(m_menuMain, IDM_CHANBAR_NOTCH, IDS_NOTCH) || !popup(m_menuMain, m_menuLowFilter, IDS_LF) ||
      !popup(m_menuMain, m_menuHighFilter, IDS_HF)) {
    return 0;
  }
  return 1;
}

int CChannelBar::UpdateFilterMenu() {
  // Both lists are read afresh from the filter set, and the ids are handed out again in the order
  // of insertion. FilterCommand depends on this, because it turns an id back into a position.
  for (CMenu* menu : {&m_menuLowFilter, &m_menuHighFilter}) {
    while (menu->GetMenuItemCount() > 0) {
      if (!menu->RemoveMenu(0, MF_BYPOSITION)) return 0;
    }
  }
  BOOL perType = FALSE;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    // One marked channel without filters of its own switches the whole menu to the per-type view.
    // Titles and notch state then come from the per-type tables, even for marked channels that do
    // have their own filters.
    if (m_channels[i].bMarked && !m_channels[i].bFiltersPerChannel) perType = TRUE;
  }
  m_menuMain.CheckMenuItem(IDM_CHANBAR_FILTERS_PER_TYPE, MF_BYCOMMAND | (perType ? MF_CHECKED : MF_UNCHECKED));

  // The titles: the common filter name of the marked channels, or "Mixed".
  auto title = [this, perType](BOOL low) {
    BOOL any = FALSE;
    BOOL same = TRUE;
    CString common;
    for (UINT i = 0; i < m_nNumChannels; ++i) {
      const SChannelBarChannel& c = m_channels[i];
      if (!c.bMarked) continue;
      CString name;
      if (perType) {
        // The per-type tables are read up to index 31; a channel of a higher type takes no part in
        // the comparison. If no channel is left, the title falls back to "Mixed".
        if (c.nType > 31) continue;
        name = low ? m_strLowPerType[c.nType] : m_strHighPerType[c.nType];
      } else {
        name = low ? c.strLowFilter : c.strHighFilter;
      }
      if (!any) common = name;
      else if (name != common) same = FALSE;
      any = TRUE;
    }
    // "Mixed" serves for differing names and for no name at all. Two channels with "0.5 Hz" give
    // the LF text, a colon and "0.5 Hz"; "0.5 Hz" beside "1 Hz" gives the mixed text. The stored
    // marker "<NONE>" is replaced by the text from the resources.
    CString shown = KvtLoadString(IDS_MIXED);
    if (any && same) shown = common == "<NONE>" ? CString(KvtLoadString(IDS_NONE)) : common;
    CString text;
    text.Format("%s: %s", KvtLoadString(low ? IDS_LF : IDS_HF), shown.GetString());
    return text;
  };
  const CString lowTitle = title(TRUE);
  const CString highTitle = title(FALSE);

  int notch = 0;
  if (perType) {
    for (UINT i = 0; i < m_nNumChannels; ++i) {
      // Here a later marked channel overwrites an earlier one, so the last one decides. In the
      // per-channel branch the first marked channel decides.
      if (m_channels[i].bMarked && m_channels[i].nType <= 31) notch = m_bNotchPerType[m_channels[i].nType];
    }
  } else {
    for (UINT i = 0; i < m_nNumChannels; ++i) {
      if (m_channels[i].bMarked) {
        notch = m_channels[i].bNotch;
        break;
      }
    }
  }

  // The last three items come back as LF, HF, "Notch".
  for (int n = 0; n < 3; ++n) {
    // The count is read in each pass because a removal shortens the menu. GetMenuItemCount reports
    // failure as -1, which stays negative through the cast and is caught by the test. A fresh menu
    // ends in notch, LF, HF and an updated one in LF, HF, notch, so the same three entries go in
    // both cases.
    const int count = static_cast<int>(m_menuMain.GetMenuItemCount());
    if (count <= 0 || !m_menuMain.RemoveMenu(static_cast<UINT>(count - 1), MF_BYPOSITION)) return 0;
  }
  if (!m_menuMain.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_menuLowFilter.GetSafeHmenu()), lowTitle) ||
      !m_menuMain.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_menuHighFilter.GetSafeHmenu()), highTitle) ||
      !m_menuMain.AppendMenu(MF_STRING, IDM_CHANBAR_NOTCH, KvtLoadString(IDS_NOTCH))) {
    return 0;
  }

  BOOL noFilter = FALSE;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    // One marked channel of an excluded type greys the filter entries for the whole selection,
    // since a filter command is sent for the marked channels together.
    if (m_channels[i].bMarked && IsFilterExcludedType(m_channels[i].nType)) noFilter = TRUE;
  }
  const UINT enable = MF_BYCOMMAND | (noFilter ? MF_GRAYED : MF_ENABLED);
  // "None" takes the base id and position 0, so the filters behind it start at offset 1 in both
  // lists.
  if (!m_menuLowFilter.AppendMenu(MF_STRING | (noFilter ? MF_GRAYED : 0), IDM_CHANBAR_LF_NONE, KvtLoadString(IDS_NONE)) ||
      !m_menuHighFilter.AppendMenu(MF_STRING | (noFilter ? MF_GRAYED : 0), IDM_CHANBAR_HF_NONE,
                                   KvtLoadString(IDS_NONE))) {
    return 0;
  }
  UINT lows = 0;
  UINT highs = 0;
  if (const CFilterSet* set = CFilterSet::GetInstance()) {
    for (UINT i = 0; i < set->GetNumFilters(); ++i) {
      const CFilter& filter = (*set)[i];
      const UINT type = filter.GetFilterType() & 0xFFFF;
      const UINT flags = MF_STRING | (noFilter ? MF_GRAYED : 0);
      // A high-pass filter sets the lower frequency limit and so belongs to the LF list; a
      // low-pass filter belongs to the HF list. The ids count separately: high, low, high become
      // LF offset 1, HF offset 1 and LF offset 2. A filter beyond the hundredth of its kind is
      // left out.
      if (type == kChnBarMenuHighPass && lows < kMaxFiltersPerMenu) {
        if (!m_menuLowFilter.AppendMenu(flags, IDM_CHANBAR_LF_NONE + 1 + lows, filter.GetName())) return 0;
        ++lows;
      } else if (type == kChnBarMenuLowPass && highs < kMaxFiltersPerMenu) {
        if (!m_menuHighFilter.AppendMenu(flags, IDM_CHANBAR_HF_NONE + 1 + highs, filter.GetName())) return 0;
        ++highs;
      }
    }
  }
  m_menuMain.EnableMenuItem(IDM_CHANBAR_FILTERS_PER_TYPE, enable);
  // The notch entry was appended anew above, enabled and without a check mark, so its state has to
  // be set after that.
  m_menuMain.EnableMenuItem(IDM_CHANBAR_NOTCH, enable);
  m_menuMain.CheckMenuItem(IDM_CHANBAR_NOTCH, MF_BYCOMMAND | (notch ? MF_CHECKED : MF_UNCHECKED));
  return 1;
}

int CChannelBar::UpdateChanBarMenu() {
  if (!UpdateFilterMenu()) return 0;
  for (CMenu* menu : {&m_menuShow, &m_menuReference}) {
    while (menu->GetMenuItemCount() > 0) {
      if (!menu->RemoveMenu(0, MF_BYPOSITION)) return 0;
    }
  }
  UINT hidden = 0;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (m_channels[i].bShown) continue;
    if (!m_menuShow.AppendMenu(MF_STRING, IDM_CHANBAR_SHOW_FIRST + hidden, m_channels[i].strLabel)) return 0;
    ++hidden;
  }
  if (hidden > 0 && !m_menuShow.AppendMenu(MF_SEPARATOR)) return 0;
  // This entry gets the id behind the last hidden channel: three hidden channels take the offsets
  // 0 to 2, and this one takes 3. With none hidden it stands alone at offset 0. OnChanAdd finds no
  // hidden channel with this text as its label and then sends -1, as AddAllChannel does.
  if (!m_menuShow.AppendMenu(MF_STRING, IDM_CHANBAR_SHOW_FIRST + hidden, KvtLoadString(IDS_SHOW_ALL))) return 0;

  if (m_nMode == 0 || m_nMode == 3) FillReferenceMenu();

  // The member pointer lets one loop serve several properties. A single marked channel with the
  // property is enough, which is also how ToggleCommand forms its flag, so the check mark and the
  // flag sent agree.
  auto anyMarked = [this](int SChannelBarChannel::*property) {
    for (UINT i = 0; i < m_nNumChannels; ++i) {
      if (m_channels[i].bMarked && m_channels[i].*property) return TRUE;
    }
    return FALSE;
  };
  BOOL negativeUp = FALSE;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    // The polarity sits in the sign of the sensitivity: zero and above count as negative up.
    // OnChanNegativeUp applies the same test.
    if (m_channels[i].bMarked && m_channels[i].fSensitivity >= 0.0F) negativeUp = TRUE;
  }
  auto check = [this](UINT id, BOOL on) {
    m_menuMain.CheckMenuItem(id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  auto enable = [this](UINT id, BOOL on) {
    m_menuMain.EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  };
  check(IDM_CHANBAR_WIDTH, anyMarked(&SChannelBarChannel::bWide));
  check(IDM_CHANBAR_NEGATIVE_UP, negativeUp);
  check(IDM_CHANBAR_GRID, anyMarked(&SChannelBarChannel::bGrid));
  check(IDM_CHANBAR_DIGITAL_READOUT, anyMarked(&SChannelBarChannel::bDigitalReadOut));
  check(IDM_CHANBAR_AUTOSCALE, anyMarked(&SChannelBarChannel::bAutoScale));

  BOOL unmarkedShown = FALSE;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    // Hiding the marked channels must leave a shown one behind, so the entry needs a shown channel
    // outside the marks.
    if (m_channels[i].bShown && !m_channels[i].bMarked) unmarkedShown = TRUE;
  }
  enable(IDM_CHANBAR_HIDE, unmarkedShown);
  // These three entries work on a single channel and are greyed for two or more marks. Calibration
  // and impedance are greyed in the realtime view as well; the view properties stay available
  // there.
  if (m_nNumMarked < 2) {
    enable(IDM_CHANBAR_CALIBRATION, !m_bRealtimeView);
    enable(IDM_CHANBAR_IMPEDANCE, !m_bRealtimeView);
    enable(IDM_CHANBAR_VIEW_PROPERTIES, TRUE);
  } else {
    enable(IDM_CHANBAR_VIEW_PROPERTIES, FALSE);
    enable(IDM_CHANBAR_CALIBRATION, FALSE);
    enable(IDM_CHANBAR_IMPEDANCE, FALSE);
  }
  const struct {
    UINT id;
    UINT bit;
  } display[] = {{IDM_CHANBAR_SHOW_LABEL, CHANBAR_LABEL},
                 {IDM_CHANBAR_SHOW_TYPE, CHANBAR_TYPE},
                 {IDM_CHANBAR_SHOW_RATE, CHANBAR_RATE},
                 {IDM_CHANBAR_SHOW_SENSITIVITY, CHANBAR_SENSITIVITY}};
  for (const auto& d : display) {
    m_menuDisplay.CheckMenuItem(d.id, MF_BYCOMMAND | ((m_nStyle & d.bit) ? MF_CHECKED : MF_UNCHECKED));
  }
  enable(IDM_CHANBAR_COLOR, !m_bRecMontage);
  return 1;
}

void CChannelBar::DisableMenuChanBarMenu(int notification, int enable) {
  // Codes that are not listed leave the menu as it is. UpdateChanBarMenu sets hide, calibration,
  // impedance, view properties and colour again, so for these the state given here lasts until the
  // next update; the other listed entries keep it.
  UINT id = 0;
  switch (notification) {
    case kChanBarBaseline: id = IDM_CHANBAR_BASELINE; break;
    case kChanBarHide: id = IDM_CHANBAR_HIDE; break;
    case kChanBarDoubleRow: id = IDM_CHANBAR_WIDTH; break;
    case kChanBarGrid: id = IDM_CHANBAR_GRID; break;
    case kChanBarDigitalReadOut: id = IDM_CHANBAR_DIGITAL_READOUT; break;
    case kChanBarEditProperties: id = IDM_CHANBAR_EDIT_PROPERTIES; break;
    case kChanBarCalibration: id = IDM_CHANBAR_CALIBRATION; break;
    case kChanBarImpedance: id = IDM_CHANBAR_IMPEDANCE; break;
    case kChanBarViewProperties: id = IDM_CHANBAR_VIEW_PROPERTIES; break;
    case kChanBarColor: id = IDM_CHANBAR_COLOR; break;
    default: return;
  }
  m_menuMain.EnableMenuItem(id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CChannelBar::ShowContextMenu(CPoint point) {
  UpdateChanBarMenu();
  // The menu is placed at the clicked channel's baseline, not at the height of the mouse.
  // m_nClicked has to name a channel when this method is called.
  const int baseline = GetBaseLine(static_cast<UINT>(m_nClicked));
  CRect window;
  GetWindowRect(&window);
  UINT align = TPM_LEFTALIGN | TPM_TOPALIGN;
  // The menu height is estimated as entries times text height. With 25 entries of 16 pixels that
  // is 400: if 300 pixels remain below the baseline the menu opens upwards, if 500 remain it opens
  // downwards.
  if (static_cast<int>(m_menuMain.GetMenuItemCount()) * static_cast<int>(m_tm.tmHeight) > m_rcLayout.bottom - baseline) align = TPM_LEFTALIGN | TPM_BOTTOMALIGN;
  // TrackPopupMenu expects screen coordinates, hence the corner of the window is added. The call
  // comes back after the menu has closed, and the label is redrawn then.
  if (m_bMenuAllowed) m_menuMain.TrackPopupMenu(align, point.x + window.left + 10, baseline + window.top, this);
  DrawLabel(static_cast<UINT>(m_nClicked), TextColor());
  m_bMenuShown = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Commands

void CChannelBar::MarkedIntoResults() {
  // Unmarked channels are written too, as 0, so that no mark from an earlier command remains in
  // the array.
  for (UINT i = 0; i < m_nNumChannels; ++i) m_arrOrgSel[i] = m_channels[i].bMarked ? 1 : 0;
}

void CChannelBar::FocusTraceView() {
  CWnd* parent = GetParent();
  if (!parent) return;
  // Just the direct children of the parent are searched, and the first view found gets the
  // keyboard focus. Without a view the focus stays where it is.
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (child->IsKindOf(RUNTIME_CLASS(CView))) {
      child->SetFocus();
      return;
    }
  }
}

void CChannelBar::ToggleCommand(UINT k, int SChannelBarChannel::*property, BOOL keepFlag) {
  if (!ValidClicked()) return;
  MarkedIntoResults();
  // The flag reports the present state, not the wanted one: marked channels with 0, 1, 0 give 1,
  // and 0, 0 gives 0. It is cleared first because an earlier command can have left it set.
  m_bCmdFlag = 0;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (m_channels[i].bMarked && m_channels[i].*property) m_bCmdFlag = 1;
  }
  // After a false result no member may be touched, because the bar can be gone. Otherwise the
  // command channel returns to its idle value -2; keepFlag leaves the flag readable after the
  // command.
  if (!Notify(k)) return;
  if (!keepFlag) m_bCmdFlag = 0;
  m_nCmdChannel = -2;
}

void CChannelBar::OnChanNegativeUp() {
  if (!ValidClicked()) return;
  MarkedIntoResults();
  m_bCmdFlag = 0;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    // The sign of a float cannot be passed as an int member, so this command forms its flag in a
    // loop of its own instead of using ToggleCommand.
    if (m_channels[i].bMarked && m_channels[i].fSensitivity >= 0.0F) m_bCmdFlag = 1;
  }
  if (!Notify(kChanBarNegativeUp)) return;
  m_nCmdChannel = -2;
}

void CChannelBar::OnChanWidth() { ToggleCommand(kChanBarDoubleRow, &SChannelBarChannel::bWide); }
void CChannelBar::OnChanGrid() { ToggleCommand(kChanBarGrid, &SChannelBarChannel::bGrid); }
void CChannelBar::OnChanDigitRO() { ToggleCommand(kChanBarDigitalReadOut, &SChannelBarChannel::bDigitalReadOut); }
void CChannelBar::OnShowFilterperType() {
  ToggleCommand(kChanBarFiltersPerType, &SChannelBarChannel::bFiltersPerChannel);
}

void CChannelBar::OnChanAutoScaleSensi() {
  if (!ValidClicked()) return;
  // ToggleCommand does not pass on the result of Notify, so this copy of the shared flag is the
  // way to learn whether the bar survived. It must be tested before m_hWnd, which is a member of
  // the bar.
  const std::shared_ptr<bool> alive = m_pAlive;
  ToggleCommand(kChanBarAutoScale, &SChannelBarChannel::bAutoScale);
  if (*alive && m_hWnd) FocusTraceView();
}

void CChannelBar::OnShowNotchFilter() {
  if (!ValidClicked()) return;
  // The owner gets both filter names of the channels along with the notch flag. ValidClicked is
  // tested ahead of the loop so that a refused command leaves the arrays unchanged; ToggleCommand
  // tests it again.
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    m_arrSelString[i] = m_channels[i].strLowFilter;
    m_arrSelString1[i] = m_channels[i].strHighFilter;
  }
  ToggleCommand(kChanBarNotch, &SChannelBarChannel::bNotch);
}

void CChannelBar::ClickedChannelCommand(UINT k, BOOL mayDestroy) {
  if (!ValidClicked()) return;
  // These commands send the index of the clicked channel and leave the marks out. With mayDestroy
  // set, a false Notify ends the method before a member is read.
  m_nCmdChannel = m_nClicked;
  if (!Notify(k) && mayDestroy) return;
  if (*m_pAlive) m_nCmdChannel = -2;
}

void CChannelBar::OnChanPropertyDlg() { ClickedChannelCommand(kChanBarEditProperties, TRUE); }
void CChannelBar::OnChanCalibration() { ClickedChannelCommand(kChanBarCalibration, FALSE); }
void CChannelBar::OnChanImpedance() { ClickedChannelCommand(kChanBarImpedance, FALSE); }
void CChannelBar::OnChanPropertyDlgView() { ClickedChannelCommand(kChanBarViewProperties, TRUE); }

void CChannelBar::OnShowChanLabel() { Notify(kChanBarShowLabel); }
void CChannelBar::OnShowChanType() { Notify(kChanBarShowType); }
void CChannelBar::OnShowChanSRate() { Notify(kChanBarShowRate); }
void CChannelBar::OnShowChanSensi() { Notify(kChanBarShowSensitivity); }

INT_PTR CChannelBar::RunEditDialog(const CString& caption, const CString& prompt, const CString& value,
                                   CString& result) {
  auto dialog = std::make_unique<CEditStrDlg>(this, caption, prompt, value, kEntryLength);
  // The list pointer and the alive flag are copied before DoModal, because the bar can be
  // destroyed while the dialog runs. The code behind it works on these locals, the dialog and the
  // caller's string.
  CArrayNewWindows* windows = m_pArrayNewWindows;
  if (windows) windows->AddNewWindow(dialog.get());
  const std::shared_ptr<bool> alive = m_pAlive;
  const INT_PTR answer = dialog->DoModal();
  // The dialog leaves the list however it ended: the list must not keep a window that is gone.
  if (windows) windows->RemoveNewWindow(dialog.get());
  result = dialog->GetValue();
  // A destroyed bar is reported with the same value as a dialog ended from outside. Callers
  // therefore need one test, but it has to come before they use a member.
  if (!*alive) return kClosedFromOutside;
  return answer;
}

void CChannelBar::RefuseEntry(UINT message) {
  AfxMessageBox(KvtLoadString(message), MB_ICONWARNING);
  m_nCmdChannel = -2;
  // The first marked channel becomes the command channel; without a mark the idle value stays.
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (m_channels[i].bMarked) {
      m_nCmdChannel = static_cast<int>(i);
      break;
    }
  }
  ShowSensiUpDownDlg();
}

void CChannelBar::OnChanSensitivity() {
  MarkedIntoResults();
  // The call is needed for its side effect too: it sets m_fCommonSensitivity. If the marked
  // channels agree, the bare number replaces the text with the unit, which OnlyOf would refuse.
  // Otherwise "Mixed" stays in the field, and confirming it unchanged leads to RefuseEntry.
  CString value = FindSensitivityValue();
  if (m_fCommonSensitivity != -FLT_MAX) value = Format2(m_fCommonSensitivity);
  CString text;
  const INT_PTR answer = RunEditDialog(KvtLoadString(IDS_SENSI_CAPTION), KvtLoadString(IDS_SENSI_PROMPT), value, text);
  if (answer == kClosedFromOutside) return;
  if (answer != IDOK) {
    // Cancelling gives up a single mark, while a selection of several channels is kept.
    if (m_nNumMarked == 1) ClearSelectedChan(TRUE);
    return;
  }
  if (!OnlyOf(text, ".")) {
    RefuseEntry(IDS_NOT_POSITIVE);
    return;
  }
  // Digits after the first decimal are cut off, not rounded: 7.56 becomes 75.6, then 75, then 7.5,
  // and is sent as "7.50". An empty entry counts as 0 before the limits are applied.
  float sensitivity = static_cast<float>(std::trunc(std::atof(text) * 10.0) / 10.0);
  CSensitivitySettings* settings = CSensitivitySettings::GetInstance();
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    const SChannelBarChannel& c = m_channels[i];
    // Limits exist for the types 1 to 32, and just marked channels ask for them. The text is
    // filled in for unmarked channels as well; m_arrOrgSel tells the owner which channels are
    // marked.
    if (c.bMarked && c.nType >= 1 && c.nType <= 32) {
      const float largest = settings->GetLimitMax(c.nType);
      const float smallest = settings->GetLimitMin(c.nType);
      if (sensitivity > largest) sensitivity = largest;
      if (sensitivity < smallest) sensitivity = smallest;
    }
    m_arrSelString[i] = Format2(sensitivity);
  }
  if (!Notify(kChanBarSensitivity)) return;
  m_nCmdChannel = -2;
}

void CChannelBar::OnChanBaseline() {
  if (!ValidClicked()) return;
  MarkedIntoResults();
  CString caption;
  // With at most one mark the caption carries the label of the clicked channel; for several marks
  // the label is replaced by an empty text.
  caption.Format(KvtLoadString(IDS_BASELINE_CAPTION),
                 m_nNumMarked < 2 ? m_channels[m_nClicked].strLabel.GetString() : "");
  BOOL any = FALSE;
  BOOL same = TRUE;
  float common = 0.0F;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (!m_channels[i].bMarked) continue;
    // The first marked channel supplies the value and the others are compared with it exactly, so
    // a difference too small for the three decimals shown still counts as mixed.
    if (!any) common = m_channels[i].fBaseline;
    else if (m_channels[i].fBaseline != common) same = FALSE;
    any = TRUE;
  }
  CString value = KvtLoadString(IDS_MIXED);
  if (any && same) value.Format("%.3f", static_cast<double>(common));
  CString text;
  const INT_PTR answer = RunEditDialog(caption, KvtLoadString(IDS_BASELINE_PROMPT), value, text);
  if (answer == kClosedFromOutside) return;
  if (answer != IDOK) {
    if (m_nNumMarked == 1) ClearSelectedChan(TRUE);
    return;
  }
  // A minus is allowed here, unlike in the sensitivity entry. Its place is not checked: "1-2"
  // passes and is read as 1.
  if (!OnlyOf(text, ".-")) {
    RefuseEntry(IDS_NOT_NUMBER);
    return;
  }
  // The limit is applied to the double before it is narrowed, so a long row of digits ends at
  // 999999 instead of exceeding the range of a float.
  m_fCmdValue = static_cast<float>(std::clamp(std::atof(text), -999999.0, 999999.0));
  if (!Notify(kChanBarBaseline)) return;
  m_nCmdChannel = -2;
  m_fCmdValue = 0.0F;
}

void CChannelBar::OnChanColor() {
  if (!ValidClicked()) return;
  m_nCmdChannel = m_nClicked;
  MarkedIntoResults();
  BOOL any = FALSE;
  BOOL same = TRUE;
  unsigned long common = 0;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (!m_channels[i].bMarked) continue;
    if (!any) common = m_channels[i].nColor;
    else if (m_channels[i].nColor != common) same = FALSE;
    any = TRUE;
  }
  // The dialog starts with the colour the marked channels share, or with 0, which is black, if
  // they differ.
  auto dialog = std::make_unique<CColorDlg>(static_cast<COLORREF>(any && same ? common : 0), 0, this);
  CArrayNewWindows* windows = m_pArrayNewWindows;
  if (windows) windows->AddNewWindow(dialog.get());
  const std::shared_ptr<bool> alive = m_pAlive;
  const INT_PTR answer = dialog->DoModal();
  // However the dialog ended, it leaves the list before it is released.
  if (windows) windows->RemoveNewWindow(dialog.get());
  // The local flag has to be tested before m_nCmdColor is written, since the bar can vanish while
  // the dialog is open.
  if (!*alive || answer != IDOK) return;
  m_nCmdColor = dialog->GetColor();
  // No member is used after this call, so its result needs no test.
  Notify(kChanBarColor);
}

void CChannelBar::OnChanDelete() {
  // The last shown channel cannot be hidden, hence at least two must be shown.
  if (m_nNumShown < 2 || !ValidClicked()) return;
  MarkedIntoResults();
  if (!Notify(kChanBarHide)) return;
  m_nCmdChannel = -2;
  ClearSelectedChan(TRUE);
}

void CChannelBar::RemoveChannel() {
  // Unlike OnChanDelete, this needs no clicked channel. If just one channel is shown nothing is
  // sent, but the selection is cleared all the same.
  if (m_nNumShown > 1) {
    MarkedIntoResults();
    if (!Notify(kChanBarHide)) return;
    m_nCmdChannel = -2;
  }
  ClearSelectedChan(TRUE);
}

void CChannelBar::OnChanAdd(UINT id) {
  if (!ValidClicked()) return;
  CString text;
  // The id counts the hidden channels as of the last update and is no channel number, so the entry
  // is matched by its text. Of two hidden channels with the same label the first is taken; without
  // a match -1 is sent.
  m_menuShow.GetMenuString(id, text, MF_BYCOMMAND);
  m_nCmdChannel = -1;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (!m_channels[i].bShown && m_channels[i].strLabel == text) {
      m_nCmdChannel = static_cast<int>(i);
      break;
    }
  }
  if (!Notify(kChanBarShow)) return;
  m_nCmdChannel = -2;
}

void CChannelBar::AddAllChannel() {
  // With -1 no single channel is named; the "Show all" entry reaches the owner with the same
  // value.
  m_nCmdChannel = -1;
  if (!Notify(kChanBarShow)) return;
  m_nCmdChannel = -2;
  ClearSelectedChan(TRUE);
}

void CChannelBar::FilterCommand(CMenu& menu, int position, BOOL low, UINT k) {
  KVT_ASSERT(position >= 0, kChnBarMenuUnit);
  // The position is the distance of the id from the "None" entry: 0 is "None" and 3 is the third
  // filter. This holds as long as the sub-menu is not rebuilt between the choice and the command.
  if (position < 0 || !ValidClicked()) return;
  CString text;
  menu.GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
  m_strCmdFilter = text;
  MarkedIntoResults();
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    // The new name goes into m_strCmdFilter, and the filter of the other kind and the notch state
    // go along per channel. For a new LF filter m_arrSelString therefore holds the present HF
    // names, and the reverse for a new HF filter.
    m_arrSelString[i] = low ? m_channels[i].strHighFilter : m_channels[i].strLowFilter;
    m_arrSelNotch[i] = static_cast<WORD>(m_channels[i].bNotch);
  }
  if (!Notify(k)) return;
  m_nCmdChannel = -2;
  m_strCmdFilter.Empty();
}

void CChannelBar::OnShowLFFilter(UINT id) {
  FilterCommand(m_menuLowFilter, static_cast<int>(id) - IDM_CHANBAR_LF_NONE, TRUE, kChanBarLowFilter);
}

void CChannelBar::OnShowHFFilter(UINT id) {
  FilterCommand(m_menuHighFilter, static_cast<int>(id) - IDM_CHANBAR_HF_NONE, FALSE, kChanBarHighFilter);
}

// ---------------------------------------------------------------------------------------------------------
// Sensitivity

float CChannelBar::SearchIncrSensitivity(UINT type, float sensitivity) {
  CSensitivitySettings* settings = CSensitivitySettings::GetInstance();
  KVT_ASSERT(settings != nullptr, kChnBarMenuUnit);
  // Without settings, or for a type outside 1 to 32, the value comes back unchanged.
  if (!settings || type < 1 || type > 32) return sensitivity;
  const float next = settings->Increase(type, sensitivity);
  // The limits apply to the size alone and the polarity is put back afterwards: from -10, a next
  // level of size 7 gives -7, and with a largest limit of 5 it gives -5. The smallest limit must
  // not exceed the largest, as std::clamp requires.
  const float magnitude = std::clamp(std::fabs(next), settings->GetLimitMin(type), settings->GetLimitMax(type));
  return sensitivity < 0.0F ? -magnitude : magnitude;
}

float CChannelBar::SearchDecrSensitivity(UINT type, float sensitivity) {
  CSensitivitySettings* settings = CSensitivitySettings::GetInstance();
  KVT_ASSERT(settings != nullptr, kChnBarMenuUnit);
  if (!settings || type < 1 || type > 32) return sensitivity;
  const float next = settings->Decrease(type, sensitivity);
  // A next level of 0.5 under a smallest limit of 1 comes back as 1, or as -1 for a negative
  // start.
  const float magnitude = std::clamp(std::fabs(next), settings->GetLimitMin(type), settings->GetLimitMax(type));
  return sensitivity < 0.0F ? -magnitude : magnitude;
}

void CChannelBar::StepSensitivity(BOOL increase) {
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    const SChannelBarChannel& c = m_channels[i];
    m_arrOrgSel[i] = c.bMarked ? 1 : 0;
    if (!c.bMarked) continue;
    // A type without levels keeps its value.
    const float next = increase ? SearchIncrSensitivity(c.nType, c.fSensitivity)
                                : SearchDecrSensitivity(c.nType, c.fSensitivity);
    // A marked channel steps from its own value, so channels with 10 and 20 are not levelled to
    // one value. Texts of unmarked channels are not rewritten, so m_arrOrgSel has to be consulted
    // with this array.
    m_arrSelString[i] = Format2(next);
  }
  if (!Notify(kChanBarSensitivity)) return;
  m_nCmdChannel = -2;
  // The value is read again after the notification, so the dialog shows what the channels hold by
  // then and not merely what was requested.
  if (m_pSensiUpDownDlg && m_pSensiUpDownDlg->m_hWnd) m_pSensiUpDownDlg->UpdateSensiValue(FindSensitivityValue());
  FocusTraceView();
}

void CChannelBar::IncreaseSensitivity() { StepSensitivity(TRUE); }
void CChannelBar::DecreaseSensitivity() { StepSensitivity(FALSE); }

CString CChannelBar::FindSensitivityValue() {
  BOOL any = FALSE;
  BOOL same = TRUE;
  float common = 0.0F;
  UINT unit = 0;
  for (UINT i = 0; i < m_nNumChannels; ++i) {
    if (!m_channels[i].bMarked) continue;
    if (!any) {
      // The sign is kept for the comparison, so 7 and -7 count as mixed.
      common = m_channels[i].fSensitivity;
      unit = m_channels[i].nUnit;
    } else if (m_channels[i].fSensitivity != common) {
      same = FALSE;
    }
    any = TRUE;
  }
  if (!any || !same) {
    // A magnitude is not negative, so -FLT_MAX cannot be mistaken for a common value;
    // OnChanSensitivity tests for it.
    m_fCommonSensitivity = -FLT_MAX;
    return KvtLoadString(IDS_MIXED);
  }
  // The number loses its sign, and the last character shows the polarity: 7 is written as 7.00 and
  // ends in "/mm-", while -7 is also written as 7.00 but ends in "/mm+".
  m_fCommonSensitivity = std::fabs(common);
  CString text;
  text.Format("%.2f %s/mm%c", static_cast<double>(m_fCommonSensitivity), KvtGetUnitName(unit),
              common >= 0.0F ? '-' : '+');
  return text;
}
