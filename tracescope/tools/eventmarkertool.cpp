/*
 * Creates a new event from a drag over the traces. The press settles which group the event belongs
 * to, or refuses the drag; while dragging, Show draws a range box or a single line on the row that
 * the group dictates. The release turns the display points into samples and clock times, builds
 * the item and has it named, by the last used name, a menu or the edit dialog, before the
 * recording receives it. m_pGroup links these steps: it is either fixed when the tool is attached
 * or chosen anew at each press. The file set remembers the last used name per group.
 */
#include "tracescope/tools/eventmarkertool.h"

#include <algorithm>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/stsmanager.h"
#include "workbench/reviewbars/verticallayout.h"

IMPLEMENT_DYNAMIC(CEventMarkerTool, CTraceTool)

namespace {

// Channel types of a group.
constexpr UINT kOneChannel = 0;
constexpr UINT kDetectorChannels = 0xFFFFFFFE;
constexpr UINT kEventMarkerAllChannels = 0xFFFFFFFF;
// Access bits: events may be marked; names and properties may be edited.
constexpr UINT kMarkable = 1;
constexpr UINT kEditable = 2;
// The file set's last name of a group that has none yet.
constexpr const char kEventMarkerNoRecentName[] = "<#Empty>";
// Strings: "<All>", "Free Text...", Workbench's "Freier Text".
constexpr UINT kAllText = 5126;
constexpr UINT kFreeTextItem = 61318;
constexpr UINT kFreeTextName = 23362;
// Pick menu commands besides the default names 1..n.
constexpr UINT kRecentCommand = 150;
constexpr UINT kFreeTextCommand = 100;

bool IsGroup(const CStatusGroup* group, LPCSTR id) { return group->GetGroupID().CompareNoCase(id) == 0; }

// Groups whose events always ask for their name and offer no free text.
bool AlwaysAsks(const CStatusGroup* group) { return IsGroup(group, StsGroupId::kPap) || IsGroup(group, StsGroupId::kBodyPosition); }

// The default colour of the default name equal to the name (with case); the group's colour for none.
COLORREF ColourOfName(const CStatusGroup* group, const CString& name) {
  // The first match wins if a default name is listed twice.
  for (int i = 0; i < group->GetNumDefaultEventNames(); ++i)
    if (group->GetDefaultEventNameAt(i) == name) return group->GetDefaultEventColorAt(i);
  return group->GetGroupColor();
}

// Whether a new event takes the name last used, by the program ini's "Apply MRU event" and Ctrl. A missing
// key is written as "Yes", and that first event applies whatever Ctrl is.
BOOL AppliesRecentName() {
  // GetKeyState sets the high bit of its short result while the key is down, which makes it
  // negative.
  const BOOL ctrl = GetKeyState(VK_CONTROL) < 0;
  CFileProfile ini;
  // Without the ini the outcome is the same as for "Yes": the name applies unless Ctrl is held.
  if (!ini.Open(CAppCfg::ProgramIniPath(), 0)) return !ctrl;
  CString value;
  if (!ini.Read("Trace-View", "Apply MRU event", value)) {
    ini.Write("Trace-View", "Apply MRU event", "Yes");
    ini.Close();
    return TRUE;
  }
  ini.Close();
  // Ctrl inverts the setting: "Yes" alone gives TRUE and "Yes" with Ctrl FALSE, while another
  // value gives TRUE only with Ctrl. The comparison heeds case, so "yes" counts as another value.
  return (value == "Yes") != (ctrl != FALSE);
}

}  // namespace

BOOL CEventMarkerTool::AttachGroup(CStatusGroup* pGroup, CTraceView* pView, UINT nCommandId) {
  if (!Attach(pView, nCommandId)) return FALSE;
  m_pGroup = pGroup;
  // Kept as a flag of its own because presses in automatic mode overwrite m_pGroup, so a null
  // group could not mark that mode later.
  m_bAutoGroup = pGroup == nullptr;
  return TRUE;
}

BOOL CEventMarkerTool::OnLButtonDown(int x, int y, BOOL bDoubleClick) {
  // Copied before the base call, so that the reset below does not depend on what m_pView holds
  // when that call returns.
  CTraceView* view = m_pView;
  const BOOL taken = CTraceTool::OnLButtonDown(x, y, bDoubleClick);
  // Esc and the loss of the capture end the drag without OnEndDrag.
  if (view) view->SetEventMarking(FALSE);
  return taken;
}

// Gives the montage index of the first channel with this label, whatever its case, or -1 without a
// montage or a match. An empty label is turned away first, as it would otherwise match a channel
// that has no label.
int CEventMarkerTool::LabelChannel(const CString& label) const {
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage || label.IsEmpty()) return -1;
  for (UINT c = 0; c < montage->GetNumChannels(); ++c)
    if (label.CompareNoCase(montage->GetLabel(c)) == 0) return static_cast<int>(c);
  return -1;
}

BOOL CEventMarkerTool::OnBeginDrag(int, int, BOOL) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return FALSE;
  // 1. A page step moves half a page while the reader marks.
  m_pView->SetEventMarking(TRUE);
  BOOL accepted = FALSE;
  if (m_bAutoGroup) {
    // 2. The group of the channel on the row pressed, else a detector group that lists it.
    const int channel = RowChannel(m_nAnchorRow);
    const CStatusGroup* plms = nullptr;
    const CStatusGroup* extrasystoles = nullptr;
    for (UINT g = 0; g < fileSet->GetNumGroups() && !accepted && channel >= 0; ++g) {
      const CStatusGroup* group = fileSet->GetGroupAt(g);
      if (group->GetGroupChannelType() == kDetectorChannels) {
        if (IsGroup(group, StsGroupId::kPeriodicLimbMovements)) {
          if (!plms) plms = group;
        } else if (IsGroup(group, StsGroupId::kExtrasystole) && !extrasystoles) {
          extrasystoles = group;
        }
      }
      const UINT type = group->GetGroupType();
      // The first markable one-channel group in file order takes the press and ends the loop, so a
      // detector group is considered only when there is none.
      if ((type == 2 || type == 3) && (group->GetGroupAccess() & kMarkable) && group->GetGroupChannelType() == kOneChannel &&
          LabelChannel(group->GetGroupChannel()) == channel) {
        m_pGroup = const_cast<CStatusGroup*>(group);
        accepted = TRUE;
      }
    }
    // Limb movements come before extrasystoles when both list the channel. The property is a
    // comma-separated list: with "A,B" and a press on channel B, word 0 fails and word 1 selects
    // the group.
    for (const CStatusGroup* detector : {plms, extrasystoles}) {
      if (accepted || !detector) continue;
      const CString& labels = detector->GetGroupPropertyValueAt("DetChan");
      const UINT n = GetNumWords(labels, ',');
      for (UINT i = 0; i < n && !accepted; ++i) {
        if (LabelChannel(GetWordAt(labels, i, ',')) != channel) continue;
        m_pGroup = const_cast<CStatusGroup*>(detector);
        accepted = TRUE;
      }
    }
  } else if (!m_pGroup) {
    // 3. A fixed group must be an event group.
    KvtAssert(nullptr, "vtools", 2107);
  } else if (m_pGroup->GetGroupType() != 3 && m_pGroup->GetGroupType() != 2) {
    KvtAssert(nullptr, "vtools", 2109);
  } else if (m_pGroup->GetGroupChannelType() != kOneChannel) {
    // A group that is not bound to one channel can be marked from any row.
    accepted = TRUE;
  } else {
    // The press may be on any row here as well, since TargetRow puts the mark on the group's own
    // channel; that channel only has to be on the page.
    const int channel = LabelChannel(m_pGroup->GetGroupChannel());
    accepted = channel >= 0 && file->IsChannelShown(channel);
  }
  if (accepted) return TRUE;
  // 4.
  Beep(400, 100);
  // Undoes the setting made at the start, as a refused press begins no drag.
  m_pView->SetEventMarking(FALSE);
  return FALSE;
}

// Gives the row on which the mark is drawn, or -1 for the whole traces band. The view, its file
// and m_pGroup must be set, which Show checks before calling.
int CEventMarkerTool::TargetRow() const {
  const CDspFile* file = m_pView->GetDspFile();
  switch (m_pGroup->GetGroupChannelType()) {
    case kOneChannel: {
      const int channel = LabelChannel(m_pGroup->GetGroupChannel());
      const int row = channel < 0 ? -1 : file->GetChannelRow(channel);
      // A channel taken off the page meanwhile has no row.
      return row < file->GetNumShownRows() ? row : -1;
    }
    case kDetectorChannels: {
      const CLogicalMontage* montage = file->GetMontage();
      const int last = montage ? static_cast<int>(montage->GetNumChannels()) - 1 : -1;
      // A pointer below the last channel stays on it: with 16 channels row 18 becomes 15. Without
      // a montage the result is -1.
      return std::min(m_nRow, last);
    }
    default:
      return -1;
  }
}

void CEventMarkerTool::Show(BOOL bShow) {
  if (!IsDragging() || !m_pView || !m_pView->GetDspFile() || !m_pGroup) return;
  // The previous mark is removed first, or the marks of successive moves would pile up.
  RestoreOffscreen();
  const int row = TargetRow();
  int top = 0, bottom = 0;
  if (row >= 0) {
    CRect band;
    m_pView->GetChannelBand(&band, row);
    top = band.top;
    bottom = band.bottom;
  } else if (CVerticalLayout* layout = m_pView->GetVerticalLayout()) {
    UINT bandTop = 0, bandBottom = 0;
    layout->GetTracesBand(bandTop, bandBottom);
    top = static_cast<int>(bandTop);
    bottom = static_cast<int>(bandBottom);
  }
  // Groups with an extent mark a range; the others mark an instant, drawn as one line at the
  // current point rather than at the anchor.
  if (m_pGroup->GetGroupExtent()) {
    DrawRangeBox(top, bottom);
  } else {
    const int x = static_cast<int>(m_pView->PointToX(m_nPoint));
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(x, top);
    dc->LineTo(x, bottom);
    dc->SelectObject(oldPen);
  }
  if (bShow) SetStatusText(RangeStatusText(row >= 0 ? RowLabel(row) : LoadText(kAllText)));
}

void CEventMarkerTool::OnEndDrag(BOOL bCompleted) {
  if (m_pView) m_pView->SetEventMarking(FALSE);
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!bCompleted || !file || !m_pGroup) return;
  const LONG p1 = m_nAnchorPoint;
  const LONG p2 = m_nPoint;
  const UINT channelType = m_pGroup->GetGroupChannelType();
  CString channel = m_pGroup->GetGroupChannel();
  // A group without a channel of its own takes the label of the row at the release, unless it
  // covers all channels.
  if (channelType != kEventMarkerAllChannels && channel.IsEmpty()) channel = RowLabel(m_nRow);
  std::unique_ptr<CStatusItem> item;
  if (m_pGroup->GetGroupExtent()) {
    // 1. A range: it must be markable and grow in samples and clock time.
    const LONG lo = std::min(p1, p2);
    const LONG hi = std::max(p1, p2);
    // A click without movement gives no range, so it is turned down like a stretch that cannot be
    // marked.
    if (p1 == p2 || !file->CanMarkRange(lo, hi)) {
      MessageBeep(MB_ICONWARNING);
      return;
    }
    const LONG first = file->DisplayPointToSample(lo);
    const LONG last = file->DisplayPointToSample(hi);
    const CSDateTime t1 = file->GetClockTimeAtPoint(lo);
    const CSDateTime t2 = file->GetClockTimeAtPoint(hi);
    // Two different display points can still fall on the same sample, so the order is tested again
    // after the conversion, for the samples and for the clock times.
    if (first >= last || !(t1 < t2)) {
      MessageBeep(MB_ICONWARNING);
      return;
    }
    if (channelType == kEventMarkerAllChannels) channel.Empty();
    item = std::make_unique<CStatusItem>(m_pGroup, first, t1, last, t2, channel, "", "", m_pGroup->GetGroupColor(), 1);
  } else {
    // 2. An instant at the release.
    const LONG sample = file->DisplayPointToSample(p2);
    const CSDateTime time = file->GetClockTimeAtPoint(p2);
    item = std::make_unique<CStatusItem>(m_pGroup, sample, time, sample, time, channel, "", "", m_pGroup->GetGroupColor(), 1);
  }
  // 3. The recording takes the named event over; a cancelled one goes.
  if (!NameNewEvent(item.get())) return;
  // Until here the unique_ptr owns the item and deletes it on an early return; release hands it
  // over to the file.
  file->AddStatusItem(item.release());
}

// Gives the item a starting name and the group's colour and opens the edit dialog on it. FALSE
// means that the reader cancelled, and the caller then drops the event.
BOOL CEventMarkerTool::EditFreeText(CStatusItem* item, LPCSTR name) {
  CStatusGroup* group = item->GetGroup();
  item->SetName(name);
  item->SetColor(group->GetGroupColor());
  if (!m_pView->GetStsItmManager().Edit(item, 0, m_pView, nullptr)) return FALSE;
  // Stored only after the edit succeeded, and read back from the item because the reader may have
  // changed the name there.
  m_pView->GetDspFile()->GetVSigFile()->SetMruEventName(group->GetGroupName(), item->GetName(), 1);
  return TRUE;
}

// Settles the name and colour of a new item by the first rule that fits; FALSE tells OnEndDrag to
// discard it. The rules run from no question at all, through the last used name, to the menu and
// free text.
BOOL CEventMarkerTool::NameNewEvent(CStatusItem* item) {
  CStatusGroup* group = item->GetGroup();
  CVSigFile* fileSet = m_pView->GetDspFile()->GetVSigFile();
  const CString groupName = group->GetGroupName();
  // 1. Desaturations and arousals with one default name take it.
  if ((IsGroup(group, StsGroupId::kDesaturation) || IsGroup(group, StsGroupId::kArousal)) &&
      group->GetNumDefaultEventNames() == 1) {
    // With a single choice there is nothing to ask, so this comes before the Ctrl and ini setting
    // is looked at.
    item->SetName(group->GetDefaultEventNameAt(0));
    item->SetColor(group->GetDefaultEventColorAt(0));
    return TRUE;
  }
  const BOOL freeNames = group->GetGroupEventNameType() != 0;
  // 6. Free text, starting from the name last used.
  const auto freeText = [&] {
    const CString recent = fileSet->GetMruEventName(groupName);
    return EditFreeText(item, recent == kEventMarkerNoRecentName ? CString(KvtLoadString(kFreeTextName)) : recent);
  };
  // 2.-4. Applying the name last used.
  if (AppliesRecentName() && !AlwaysAsks(group)) {
    if (!freeNames) {
      // Items of a type 2 group stay unnamed; others take the group's name. The colour is still
      // the group's, set when the item was built.
      if (group->GetGroupType() != 2) item->SetName(groupName);
      return TRUE;
    }
    const CString recent = fileSet->GetMruEventName(groupName);
    if (recent == kEventMarkerNoRecentName) return freeText();
    // A stored value of 0 means that the name is offered in the menu but not applied unasked. The
    // menu and the free text both store 1, so the next event of the group can take the name
    // directly.
    if (fileSet->GetMruEventValue(groupName) == 0) return PickEventName(item);
    item->SetName(recent);
    item->SetColor(ColourOfName(group, recent));
    return TRUE;
  }
  // 5. Asking.
  if (group->GetNumDefaultEventNames() > 0) return PickEventName(item);
  // Reached only by groups without default names, for which a menu would have little to offer.
  item->SetColor(group->GetGroupColor());
  if (!freeNames) {
    if (group->GetGroupType() != 2) item->SetName(groupName);
    return TRUE;
  }
  return freeText();
}

// Offers the last used name, the default names and free text in a popup menu and applies the
// choice. FALSE, also when nothing was chosen, makes the caller drop the event.
BOOL CEventMarkerTool::PickEventName(CStatusItem* item) {
  CStatusGroup* group = item->GetGroup();
  CVSigFile* fileSet = m_pView->GetDspFile()->GetVSigFile();
  const CString groupName = group->GetGroupName();
  const CString recent = fileSet->GetMruEventName(groupName);
  // Without the edit bit the default names are left out, and with a count of 0 the range test
  // below cannot accept one of their commands.
  const int names = (group->GetGroupAccess() & kEditable) ? group->GetNumDefaultEventNames() : 0;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return FALSE;
  if (recent != kEventMarkerNoRecentName) {
    menu.AppendMenu(MF_STRING, kRecentCommand, recent);
    menu.AppendMenu(MF_SEPARATOR);
  }
  for (int i = 0; i < names; ++i) menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(i + 1), group->GetDefaultEventNameAt(i));
  if (!AlwaysAsks(group)) {
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kFreeTextCommand, LoadText(kFreeTextItem));
  }
  const UINT command = ChooseFromMenu(menu);
  if (command == kFreeTextCommand && !AlwaysAsks(group)) return EditFreeText(item, KvtLoadString(kFreeTextName));
  CString chosen;
  COLORREF colour = 0;
  if (command == kRecentCommand && recent != kEventMarkerNoRecentName) {
    chosen = recent;
    colour = ColourOfName(group, recent);
  } else if (command >= 1 && command <= static_cast<UINT>(names)) {
    // Commands for default names start at 1, because TrackPopupMenu reports 0 when nothing was
    // chosen; command 3 is therefore name index 2.
    chosen = group->GetDefaultEventNameAt(static_cast<int>(command) - 1);
    colour = group->GetDefaultEventColorAt(static_cast<int>(command) - 1);
  } else {
    return FALSE;
  }
  if (IsGroup(group, StsGroupId::kPap)) {
    // The event keeps no name: its pressure mode goes into its "Name" property.
    const CString& bilevel = group->GetGroupPropertyValueAt("BILEVEL");
    // A choice equal to the "BILEVEL" value, whatever its case, stores that value; any other
    // choice stores the "CPAP" one.
    const CString& mode = bilevel.CompareNoCase(chosen) == 0 ? bilevel : group->GetGroupPropertyValueAt("CPAP");
    for (int p = 0; p < item->GetNumProperties(); ++p)
      if (CString(item->GetPropertyKeyAt(p)).CompareNoCase("Name") == 0) {
        item->SetPropertyValueAt(p, mode);
        break;
      }
    // The edit runs before the name is remembered, so cancelling leaves the last used name as it
    // was.
    if (!m_pView->GetStsItmManager().Edit(item, 0, m_pView, nullptr)) return FALSE;
  } else {
    item->SetName(chosen);
  }
  item->SetColor(colour);
  // Stores the chosen text rather than the item's name, because the pressure branch above does not
  // set that name.
  fileSet->SetMruEventName(groupName, chosen, 1);
  return TRUE;
}
