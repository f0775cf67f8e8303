/*
 * Turns pairs of clicks into ranges and leaves it to the derived class to apply them, preview them
 * or take a whole section. The parity of m_nClicks, which CTraceTool raises at each accepted
 * press, tells which bound is being set: odd for the first, even for the second. OnMarkChanged
 * refreshes the marked selections from the bounds, Show draws the boundary and reports totals
 * measured on those marked selections, and OnEndDrag applies the range when the second bound is
 * released.
 */
#include "tracescope/tools/selectiontool.h"

#include <algorithm>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNAMIC(CSelectionTool, CTraceTool)

namespace {

constexpr UINT kSelectionStatusText = 61310;
constexpr UINT kFirstReadOut = 5159;
constexpr UINT kSecondReadOut = 5160;
// The sample sections of a recording: never the section a double click means when another one is there.
constexpr const char* kSampleSectionGroup = "3B105C44-0417-4B59-9B0A-5E6AC9291806";

struct SectionHit {
  LONG first;
  LONG last;
  CString groupName;
  CString groupId;
};

}  // namespace

void CSelectionTool::OnEndDrag(BOOL) {
  // Keeps the red line out of the Show that follows the release; OnLButtonDown clears the flag
  // once the drag is over.
  m_bEnding = TRUE;
  // Releases 1, 3 and 5 only store the first bound; 2, 4 and 6 complete the range and apply it.
  if (m_nClicks % 2 == 1) {
    m_nMarkStart = m_nPoint;
    return;
  }
  m_nMarkEnd = m_nPoint;
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file) return;
  // The second click may lie to the left: 500 and then 200 give 200..500, which keeps lo <= hi for
  // ApplyRange.
  ApplyRange(file, std::min(m_nMarkStart, m_nMarkEnd), std::max(m_nMarkStart, m_nMarkEnd));
}

void CSelectionTool::OnMarkChanged() {
  // While the first bound is being set, m_nMarkEnd may still belong to an earlier range, so
  // PreviewRange is told not to count the pair.
  const BOOL firstOnly = m_nClicks % 2 == 1;
  if (firstOnly)
    m_nMarkStart = m_nPoint;
  else
    m_nMarkEnd = m_nPoint;
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file) return;
  PreviewRange(file, std::min(m_nMarkStart, m_nMarkEnd), std::max(m_nMarkStart, m_nMarkEnd), firstOnly);
}

void CSelectionTool::Show(BOOL bShow) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!file) return;
  RestoreOffscreen();
  // The boundary: the second one follows the pointer while it is dragged; the first one shows where it was
  // set, and follows the pointer while it is being set.
  const bool first = m_nClicks % 2 == 1;
  // Between drags the line is drawn only for an odd count, when a first bound waits for its
  // partner.
  if (!m_bEnding && (m_bCapturing || first)) {
    CRect page;
    m_pView->GetPageRect(&page);
    const LONG point = first && !m_bCapturing ? m_nMarkStart : m_nPoint;
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    const int x = static_cast<int>(m_pView->PointToX(point));
    dc->MoveTo(x, page.top);
    dc->LineTo(x, page.bottom);
    dc->SelectObject(old);
  }
  // A repaint between drags ends here, with the line drawn and the texts untouched.
  if (!bShow || !IsDragging()) return;
  // The texts, the totals as the marked selections stand before this step updates them.
  CVSigFile* fileSet = file->GetVSigFile();
  // For the first bound both times are the pointer's, so the length is zero.
  const CSDateTime begin = file->GetTimeAtPoint(first ? m_nPoint : m_nMarkStart);
  const CSDateTime end = file->GetTimeAtPoint(m_nPoint);
  const CSTimeSpan length = end > begin ? end - begin : begin - end;
  __int64 signalBytes = 0;
  __int64 videoBytes = 0;
  fileSet->EstimateSelectionSize(&signalBytes, &videoBytes, 1);
  // A negative estimate would turn into a huge number in the unsigned cast, so it counts as 0.
  const CString space = KvtFormatFileSize(static_cast<ULONGLONG>(std::max<__int64>(signalBytes + videoBytes, 0)));
  CSTimeSpan total(0.0);
  for (int i = 0; i < fileSet->GetNumMarkedSelections(); ++i) {
    const SELECTION marked = fileSet->GetMarkedSelectionAt(i);
    // Marked selections hold samples while GetTimeAtPoint takes display points, hence the
    // conversion.
    const CSDateTime from = file->GetTimeAtPoint(file->SampleToDisplayPoint(marked.nFirst));
    const CSDateTime to = file->GetTimeAtPoint(file->SampleToDisplayPoint(marked.nLast));
    total += to > from ? to - from : from - to;
  }
  const CString beginText = begin.AsString(1);
  const CString endText = end.AsString(1);
  const CString lengthText = length.AsString(5);
  const CString totalText = total.AsString(5);
  CString status;
  status.Format(LoadText(kSelectionStatusText), beginText.GetString(), endText.GetString(), totalText.GetString(),
                space.GetString());
  SetStatusText(status);
  CString readOut;
  if (first) {
    readOut.Format(LoadText(kFirstReadOut), endText.GetString(), totalText.GetString(), space.GetString());
  } else {
    // Only the second bound changes the preview during a drag; the next Show then measures the
    // result.
    OnMarkChanged();
    readOut.Format(LoadText(kSecondReadOut), endText.GetString(), lengthText.GetString(), totalText.GetString(),
                   space.GetString());
  }
  SetReadOut(readOut);
  CTraceTool::Show(TRUE);
}

BOOL CSelectionTool::OnDoubleClick(int x, int y) {
  CDspFile* file = m_pView ? m_pView->GetDspFile() : nullptr;
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return FALSE;
  // 1.-2. The shown sections that hold the time under the pointer, in the file set's order.
  const CSDateTime t = fileSet->GetTimeAtSample(file->DisplayPointToSample(m_pView->XToPoint(x)));
  std::vector<SectionHit> hits;
  for (int i = 0; i < fileSet->GetNumShownSections(); ++i) {
    const CSDateTime start = fileSet->GetShownSectionStartTime(i);
    const CSDateTime stop = fileSet->GetShownSectionStopTime(i);
    // Both ends count as inside, so a time on the joint of two adjoining sections hits both.
    if (start > t || t > stop) continue;
    hits.push_back({fileSet->GetSampleAtTime(start, nullptr), fileSet->GetSampleAtTime(stop, nullptr),
                    fileSet->GetShownSectionGroupName(i), fileSet->GetShownSectionGroupID(i)});
  }
  // 3.-4.
  if (hits.empty()) return FALSE;
  if (hits.size() > 1) {
    const auto sample = std::find_if(hits.begin(), hits.end(),
                                     [](const SectionHit& hit) { return hit.groupId == kSampleSectionGroup; });
    // With one other section left, that one is taken without a menu. A sample section that is the
    // only hit is still taken.
    if (sample != hits.end()) hits.erase(sample);
  }
  // 5. Several left: the reader chooses by group.
  size_t chosen = 0;
  if (hits.size() > 1) {
    CMenu menu;
    if (!menu.CreatePopupMenu()) return FALSE;
    for (size_t k = 0; k < hits.size(); ++k) menu.AppendMenu(MF_STRING, k + 1, hits[k].groupName);
    const UINT command = ChooseFromMenu(menu, CPoint(x, y));
    if (command == 0 || command > hits.size()) return FALSE;
    chosen = command - 1;
  }
  // 6.-7.
  ApplySection(fileSet, hits[chosen].first, hits[chosen].last);
  // From a fresh start the first press of the double click has raised m_nClicks to 1, so the
  // preview follows the changed list without a pending range.
  OnMarkChanged();
  return TRUE;
}
