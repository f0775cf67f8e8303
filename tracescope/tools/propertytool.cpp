/*
 * Turns the rectangle of a finished drag into an edit of one event. Show runs at the steps of the
 * drag, draws the box over whole rows and reports the rows and times it covers. OnEndDrag asks the
 * file for the events in the rectangle, narrows several to one through a menu and passes it to
 * EditEvent. EditEvent works on a copy, so the event in the recording keeps its values until the
 * editor is confirmed and the copy takes its place.
 */
#include "tracescope/tools/propertytool.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/menu.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

IMPLEMENT_DYNCREATE(CPropertyTool, CTraceTool)

namespace {
constexpr UINT kPropertyToolStatusText = 5127;
// Groups whose events' names and properties may be edited.
constexpr UINT kPropertyToolEditable = 2;
}  // namespace

void CPropertyTool::Show(BOOL bShow) {
  const CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!IsDragging() || !file) return;
  // Copying the page back removes the box of the previous step; without it each move would leave
  // another box behind.
  RestoreOffscreen();
  int top = 0, bottom = 0;
  GetRowsSpan(&top, &bottom);
  DrawRangeBox(top, bottom);
  // FALSE skips only the status text; the box is drawn in both cases.
  if (!bShow) return;
  // Begin and end as drawn: the press first.
  const CSDateTime begin = file->GetTimeAtPoint(m_nAnchorPoint);
  const CSDateTime end = file->GetTimeAtPoint(m_nPoint);
  // A drag to the left leaves end before begin, so the operands change places to keep the length
  // positive.
  const CSTimeSpan length = end < begin ? begin - end : end - begin;
  CString status;
  status.Format(LoadText(kPropertyToolStatusText), RowLabel(std::min(m_nAnchorRow, m_nRow)).GetString(),
                RowLabel(std::max(m_nAnchorRow, m_nRow)).GetString(), CString(begin.AsString(1)).GetString(),
                CString(end.AsString(1)).GetString(), CString(length.AsString(5)).GetString());
  SetStatusText(status);
}

void CPropertyTool::OnEndDrag(BOOL bCompleted) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (bCompleted && file) {
    LONG lo = 0, hi = 0;
    int r1 = 0, r2 = 0;
    GetOrderedRect(&lo, &r1, &hi, &r2);
    CObArray items;
    CStatusItem* chosen = nullptr;
    // With none or one collected, FindItemInRect decides instead, and a null result leaves nothing
    // to edit.
    if (file->CollectItemsInRect(lo, r1, hi, r2, &items) > 1) {
      // One entry per distinct pair of group name and event name.
      std::vector<CString> entries;
      CMenu menu;
      if (menu.CreatePopupMenu()) {
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
          const auto* item = static_cast<const CStatusItem*>(items[i]);
          CString entry;
          entry.Format("%s%s%s", item->GetGroup()->GetGroupName().GetString(), ": ", item->GetName().GetString());
          if (std::find(entries.begin(), entries.end(), entry) != entries.end()) continue;
          entries.push_back(entry);
          // The id is the entry's position counted from 1, because the menu answers 0 when it is
          // dismissed.
          menu.AppendMenu(MF_STRING, entries.size(), entry);
        }
        const UINT command = ChooseFromMenu(menu);
        if (command > 0 && command <= entries.size()) {
          // Read back from the entry: the group name ends at its first colon.
          const CString& entry = entries[command - 1];
          const int colon = entry.Find(':');
          CString group = entry.Left(colon);
          CString name = entry.Mid(colon + 1);
          group.TrimRight(' ');
          name.TrimLeft(' ');
          // Events that share an entry cannot be told apart here, so the first of them in the
          // array is edited.
          for (INT_PTR i = 0; i < items.GetSize() && !chosen; ++i) {
            auto* item = static_cast<CStatusItem*>(items[i]);
            if (item->GetGroup()->GetGroupName() == group && item->GetName() == name) chosen = item;
          }
        }
      }
    } else {
      chosen = file->FindItemInRect(lo, r1, hi, r2);
    }
    if (chosen) EditEvent(chosen);
  }
  if (m_pView) m_pView->Invalidate(TRUE);
}

void CPropertyTool::EditEvent(CStatusItem* item) {
  CDspFile* file = m_pView->GetDspFile();
  // The run-time class gives the copy the same type as the event. The unique_ptr frees it on each
  // return before the release below.
  std::unique_ptr<CObject> made(item->GetRuntimeClass()->CreateObject());
  auto* copy = dynamic_cast<CStatusItem*>(made.get());
  if (!copy) return;
  *copy = *item;
  // The access value is a bit mask: 3 & 2 leaves 2, so the event can be edited, while 1 & 2 leaves
  // 0 and makes the editor read-only.
  const BOOL readOnly = (item->GetGroup()->GetGroupAccess() & kPropertyToolEditable) == 0 || file->GetVSigFile()->IsReadOnly();
  // A recording opened read-only takes no change, whatever the editor answers.
  if (!m_pView->GetStsItmManager().Edit(copy, readOnly, m_pView, nullptr) || file->GetVSigFile()->IsReadOnly()) return;
  // The notice names the old event, so it goes out while that event still stands in the recording.
  file->NotifyStatusItemChanged(item);
  // The recording takes the edited copy over.
  file->ReplaceStatusItem(item, copy);
  // Without the release the unique_ptr would delete the object that the recording now holds.
  made.release();
}
