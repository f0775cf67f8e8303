/*
 * Lets the user browse a recording's sections on a time strip and choose which of them are
 * displayed, while the document's trace views follow. Strip clicks, arrow keys, group checks and
 * the dialog's buttons first settle the current section, the anchor that opens a marked range, and
 * the current time, then call GoToSection, which moves the views and rewrites the caption.
 * GoToSection returns early when the previous and current times are equal, so a caller that must
 * force a move sets the previous time to zero first. Section indices count the shown sections only
 * and shift when a group is shown or hidden. Edit mode makes the window taller and brings excluded
 * sections into the searches.
 */
#include "tracescope/document/displaysectiondlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/profile.h"
#include "platform/base/msgqueue.h"
#include "platform/ui/windowdefs.h"
#include "platform/ui/windowplace.h"
#include "tracescope/document/sectionlengthdlg.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/stsgroup.h"

namespace {
constexpr UINT kIncludedText = 5025;
constexpr UINT kExcludedText = 5026;
constexpr UINT kNoSectionsText = 61369;
constexpr UINT kCaptionHead = 61398;
constexpr UINT kIncludeOneText = 61399;
constexpr char kPlacementSection[] = "Selected Sections Window";
constexpr double kDay = 86400.0;
// Indexed by zoom level, so a higher level puts less time on a row: from one second short of 25
// hours down to ten minutes.
constexpr UINT kSecondsPerRow[CDisplaySectionDlg::kZoomLevels] = {89999, 57600, 28800, 14400, 7200, 3600, 1800, 600};
// The edit part begins this far below the top of the group list's label.
constexpr int kEditPartGap = 3;

// How a control follows the dialog's size: 1 down, 2 right, 4 right and bottom edges, 8 right edge.
struct ControlFlags {
  int id;
  int flags;
};
// The flags add up: 9 is 1 + 8, so a control moves down with the bottom edge and widens with the
// right one; 3 is 1 + 2, so it moves both ways and keeps its size. Only the strip grows in both
// directions.
constexpr ControlFlags kSizing[] = {
    {CDisplaySectionDlg::kGroupsLabel, 9}, {CDisplaySectionDlg::kGroups, 9},  {CDisplaySectionDlg::kLength, 3},
    {CDisplaySectionDlg::kIncludeExclude, 3}, {CDisplaySectionDlg::kApply, 3}, {CDisplaySectionDlg::kClose, 3},
    {CDisplaySectionDlg::kZoomIn, 3},        {CDisplaySectionDlg::kZoomOut, 3}, {CDisplaySectionDlg::kEdit, 3},
    {CDisplaySectionDlg::kHelp, 3},          {CDisplaySectionDlg::kStrip, 4},
};

// Put into m_tPrevious so that it differs from the current time and GoToSection does not return
// early.
CSDateTime ZeroTime() {
  CSDateTime time;
  time.SetValue(0.0);
  return time;
}

CString LoadSectionText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// "%02d:%02d:%02d.%03d" and "%02d:%02d:%02d".
CString ClockText(const CSDateTime& time, BOOL withMilliseconds) {
  char text[32];
  if (withMilliseconds) {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", time.GetHour(), time.GetMinute(), time.GetSecond(),
                  time.GetMilliSecond());
  } else {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", time.GetHour(), time.GetMinute(), time.GetSecond());
  }
  return CString(text);
}

// These are the keys HandleKey acts on. OnKeyLoop asks here before it calls HandleKey, so the two
// sets must stay the same.
BOOL IsNavigationKey(WPARAM key) {
  return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_RIGHT;
}
}  // namespace

// ---- The strip ------------------------------------------------------------------------------------------

CDisplaySectionWnd::CDisplaySectionWnd(CDisplaySectionDlg* pDialog, const CSDateTime& tRangeBegin,
                                       const CSDateTime& tRangeEnd, UINT nSecondsPerRow, UINT nRows, UINT nBands)
    : CSectionWnd(tRangeBegin, tRangeEnd, nSecondsPerRow, nRows, nBands), m_pDialog(pDialog) {}

// The strip knows time and bands but no sections, so painting and clicks go back to the dialog.
// The dialog owns the strip and deletes it in its destructor, which keeps m_pDialog valid for the
// strip's lifetime.
void CDisplaySectionWnd::DrawRange(CDC* pDC, const CSDateTime& tFrom, const CSDateTime& tTo) {
  m_pDialog->DrawSections(pDC, tFrom, tTo);
}

void CDisplaySectionWnd::OnTimeClick(const CSDateTime& time, BOOL bButtonDown) {
  m_pDialog->OnSectionClick(time, bButtonDown);
}

// ---- The dialog -----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDisplaySectionDlg, CDialog)
ON_BN_CLICKED(CDisplaySectionDlg::kZoomIn, OnZoomIn)
ON_BN_CLICKED(CDisplaySectionDlg::kZoomOut, OnZoomOut)
ON_BN_CLICKED(CDisplaySectionDlg::kEdit, OnEdit)
ON_BN_CLICKED(CDisplaySectionDlg::kHelp, OnHelp)
ON_BN_CLICKED(CDisplaySectionDlg::kClose, OnClose)
ON_BN_CLICKED(CDisplaySectionDlg::kIncludeExclude, OnIncludeExclude)
ON_BN_CLICKED(CDisplaySectionDlg::kLength, OnLength)
ON_BN_CLICKED(CDisplaySectionDlg::kApply, OnApply)
ON_CONTROL(CLBN_CHKCHANGE, CDisplaySectionDlg::kGroups, OnGroupCheck)
ON_COMMAND(CDisplaySectionDlg::kKeyLoopCommand, OnKeyLoop)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_WM_DESTROY()
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDisplaySectionDlg::CDisplaySectionDlg(CSigDoc* pDoc, CWnd* pParent)
    : CDialog(IDD, pParent),
      m_pView(nullptr),
      m_pDoc(pDoc),
      m_pFileSet(pDoc != nullptr ? pDoc->GetVSigFile() : nullptr),
      m_pStrip(nullptr),
      m_nCurrent(0),
      m_nAnchor(0),
      m_nZoom(0),
      m_nViewRecord(0),
      m_bEditMode(FALSE),
      m_nEditHeight(0),
      m_bInitialising(TRUE),
      m_bKeyLoop(FALSE),
      m_bAllViews(FALSE) {}

// The strip's window may already have gone together with the dialog's, so the handle is checked
// before it is destroyed; the object itself is deleted here in either case.
CDisplaySectionDlg::~CDisplaySectionDlg() {
  if (m_pStrip != nullptr && m_pStrip->GetSafeHwnd() != nullptr) m_pStrip->DestroyWindow();
  delete m_pStrip;
}

// Creates the dialog modeless: the call returns while the window stays open, and messages go on
// through the program's own loop.
BOOL CDisplaySectionDlg::Create(CWnd* pParentWnd) { return CDialog::Create(IDD, pParentWnd); }

void CDisplaySectionDlg::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, "DSPLSCTN", line);
}

UINT CDisplaySectionDlg::SecondsPerRow(int nLevel) {
  // A level outside the table takes the nearest end: -1 gives 89999 s.
  return kSecondsPerRow[std::clamp(nLevel, 0, kZoomLevels - 1)];
}

// Only attaches the two controls to their members. CDialog::OnInitDialog gets here through
// UpdateData, so neither member may be used before that call.
void CDisplaySectionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kGroups, m_listGroups);
  DDX_Control(pDX, kEdit, m_btnEdit);
}

// ---- Sections ---------------------------------------------------------------------------------------------

BOOL CDisplaySectionDlg::IsConsidered(int nSection, BOOL bEditMode) const {
  // Outside edit mode only sections marked as displayed can be found by time or by begin sample;
  // in edit mode the excluded ones count too, since the user must reach them to include them.
  return bEditMode || m_pFileSet->IsShownSectionDisplayed(nSection);
}

// Measures the distance to start times only, so a time late in a long section can yield the next
// one: with sections 0 to 100 s and 110 to 120 s, 90 s gives the second. On equal distances the
// lower index wins. The result is -1 only when no section is shown.
int CDisplaySectionDlg::NearestSection(const CSDateTime& time, BOOL bEditMode) const {
  const int count = m_pFileSet->GetNumShownSections();
  // No section gives -1 and a single one gives 0, without asking whether it is displayed.
  if (count < 2) return count - 1;
  int nearest = -1;
  double distance = 0.0;
  for (int i = 0; i < count; ++i) {
    if (!IsConsidered(i, bEditMode)) continue;
    const double d = std::fabs(static_cast<double>(m_pFileSet->GetShownSectionStartTime(i) - time));
    if (nearest < 0 || d < distance) {
      nearest = i;
      distance = d;
    }
  }
  // When sections are shown but none is considered, the first one is returned, so callers still
  // get a usable index.
  return std::max(nearest, 0);
}

// Both ends belong to the section. Where sections overlap or touch, the one with the lowest index
// wins; -1 means that the time lies in a gap.
int CDisplaySectionDlg::SectionAtTime(const CSDateTime& time) const {
  const int count = m_pFileSet->GetNumShownSections();
  for (int i = 0; i < count; ++i) {
    if (IsConsidered(i, m_bEditMode) && m_pFileSet->GetShownSectionStartTime(i) <= time &&
        time <= m_pFileSet->GetShownSectionStopTime(i))
      return i;
  }
  return -1;
}

// Looks for the next section with the same begin sample, going round the list: from 2 of 4 it
// tries 3, 0, 1 and last 2 itself. A section with no partner is therefore returned as its own
// successor, as long as it is considered.
int CDisplaySectionDlg::SameBeginSection(int nSection) const {
  const int count = m_pFileSet->GetNumShownSections();
  if (nSection < 0 || nSection >= count) return -1;
  const LONG begin = m_pFileSet->GetShownSectionBeginSample(nSection);
  for (int step = 1; step <= count; ++step) {
    const int i = (nSection + step) % count;
    if (IsConsidered(i, m_bEditMode) && m_pFileSet->GetShownSectionBeginSample(i) == begin) return i;
  }
  return -1;
}

// An empty list also gives FALSE. OnInitDialog then opens edit mode, and OnEdit refuses to leave
// it.
BOOL CDisplaySectionDlg::AnyIncluded() const {
  const int count = m_pFileSet->GetNumShownSections();
  for (int i = 0; i < count; ++i) {
    if (m_pFileSet->IsShownSectionDisplayed(i)) return TRUE;
  }
  return FALSE;
}

// The time of the record's first sample: with 256 samples a record, record 3 begins at sample 768.
CSDateTime CDisplaySectionDlg::ViewRecordTime() const {
  return m_pFileSet->GetTimeAtSample(static_cast<LONG>(m_nViewRecord) *
                                     static_cast<LONG>(m_pFileSet->GetSamplesRecord()));
}

// Makes the section under the view's record the current one. If the record lies in a gap, the
// nearest section is taken and the time jumps to its start, so that the current time lies in the
// current section. The anchor follows, which ends a marked range. The views do not move until the
// caller runs GoToSection.
void CDisplaySectionDlg::MoveToViewRecord(LONG nLine) {
  CSDateTime time = ViewRecordTime();
  int section = SectionAtTime(time);
  if (section < 0) {
    section = NearestSection(time, m_bEditMode);
    if (section < 0) {
      Report(nLine);
      return;
    }
    time = m_pFileSet->GetShownSectionStartTime(section);
  }
  m_nCurrent = section;
  m_nAnchor = section;
  if (m_pStrip != nullptr) m_pStrip->SetMark(time, time);
  m_tCurrent = time;
}

// The view may have been closed since SetView. Its pointer is only compared with the document's
// present views and handed out when found there, so a stale one is not followed.
CTraceView* CDisplaySectionDlg::LiveView() const {
  if (m_pView == nullptr || m_pDoc == nullptr) return nullptr;
  POSITION pos = m_pDoc->GetFirstViewPosition();
  while (pos != nullptr) {
    if (m_pDoc->GetNextView(pos) == m_pView) return m_pView;
  }
  return nullptr;
}

// Calls fn for the dialog's own view, if it is still open, or with bAll for each trace view of the
// document; views of other kinds are passed over.
template <typename Fn>
void CDisplaySectionDlg::ForViews(BOOL bAll, Fn fn) {
  if (!bAll) {
    if (CTraceView* view = LiveView()) fn(view);
    return;
  }
  if (m_pDoc == nullptr) return;
  POSITION pos = m_pDoc->GetFirstViewPosition();
  while (pos != nullptr) {
    if (auto* view = dynamic_cast<CTraceView*>(m_pDoc->GetNextView(pos))) fn(view);
  }
}

// Pulls both indices back when the list has become shorter. It sets no lower bound: a current
// index of -1 stays, so callers test for it themselves. With an empty list both keep their old
// values.
void CDisplaySectionDlg::KeepInShownSections() {
  const int last = m_pFileSet->GetNumShownSections() - 1;
  if (last < 0) return;
  m_nCurrent = std::min(m_nCurrent, last);
  m_nAnchor = std::min(m_nAnchor, last);
}

// Moves the views to the current time and names the section in the caption. Callers set
// m_nCurrent, m_tCurrent and m_tPrevious beforehand.
void CDisplaySectionDlg::GoToSection(int nSection) {
  // The early return also leaves m_bAllViews set, so a request to reach all views waits for the
  // next move that is carried out.
  if (nSection == -1 || m_tPrevious == m_tCurrent) return;
  if (nSection == m_nCurrent) {
    KeepInShownSections();
    nSection = m_nCurrent;
  }
  CString description;
  BOOL all = m_bAllViews;
  if (m_pFileSet->GetNumShownSections() > 0) {
    description.Format("%s %s-%s ", static_cast<LPCSTR>(m_pFileSet->GetShownSectionGroupName(nSection)),
                       static_cast<LPCSTR>(ClockText(m_pFileSet->GetShownSectionStartTime(nSection), TRUE)),
                       static_cast<LPCSTR>(ClockText(m_pFileSet->GetShownSectionStopTime(nSection), TRUE)));
    if (m_bEditMode) description += LoadSectionText(m_pFileSet->IsInDisplayedList(nSection) ? kIncludedText : kExcludedText);
    description += "[" + ClockText(m_tCurrent, FALSE) + "]";
    // In edit mode all trace views follow, not just the one the dialog belongs to.
    all = m_bEditMode || m_bAllViews;
    const BOOL included = m_nCurrent >= 0 && m_pFileSet->IsInDisplayedList(m_nCurrent);
    ForViews(all, [included](CTraceView* view) { view->SetSectionIncluded(included); });
    int found = 0;
    const LONG sample = m_pFileSet->GetSampleAtTime(m_tCurrent, &found);
    const LONG perRecord = static_cast<LONG>(m_pFileSet->GetSamplesRecord());
    // Without a sample for this time the cursor and the remembered view record stay where they
    // are; caption and inclusion state are still updated.
    if (found == 1 && perRecord > 0) {
      // With 256 samples a record, sample 510 stays in record 1 while sample 511, the last of that
      // record, leads to record 2. The recording's final record has no successor and is kept.
      int record = static_cast<int>(sample / perRecord);
      // A time on a record's last sample shows the record after it.
      if (sample % perRecord == perRecord - 1 && record < m_pFileSet->GetNumRecords() - 1) ++record;
      m_nViewRecord = record;
      ForViews(all, [record](CTraceView* view) {
        view->MoveCursor(record, 0, TRUE, TRUE);
        view->UpdateStatusText();
      });
    }
  } else {
    description = LoadSectionText(kNoSectionsText);
    // With no sections shown, the views count as included in normal mode and as excluded while
    // editing.
    const BOOL included = !m_bEditMode;
    ForViews(all, [included](CTraceView* view) { view->SetSectionIncluded(included); });
  }
  ForViews(all, [](CTraceView* view) { view->Invalidate(); });
  CString caption;
  caption.Format("%s %s", static_cast<LPCSTR>(LoadSectionText(kCaptionHead)), static_cast<LPCSTR>(description));
  SetWindowText(caption);
  // The reach to all views holds for one move; commands that need it set the flag again each time.
  m_bAllViews = FALSE;
}

// Each section gets a bar in its group's band, and a displayed one a second, black bar in the band
// after the groups. With 3 groups the group bands are 0 to 2 and the black one is 3, which is why
// the strip is given one band more than there are groups.
void CDisplaySectionDlg::DrawSections(CDC* pDC, const CSDateTime& tFrom, const CSDateTime& tTo) {
  if (m_pStrip == nullptr) return;
  const int count = m_pFileSet->GetNumShownSections();
  const UINT lastBand = static_cast<UINT>(m_pFileSet->GetNumSectionGroups());
  for (int i = 0; i < count; ++i) {
    const CSDateTime start = m_pFileSet->GetShownSectionStartTime(i);
    const CSDateTime stop = m_pFileSet->GetShownSectionStopTime(i);
    // Sections that merely touch the requested range are still drawn.
    if (start > tTo || stop < tFrom) continue;
    const int group = m_pFileSet->GetShownSectionGroupNumber(i);
    if (group < 0) continue;
    m_pStrip->DrawBar(pDC, start, stop, static_cast<UINT>(group), m_pFileSet->GetShownSectionColor(i));
    if (m_pFileSet->IsShownSectionDisplayed(i)) m_pStrip->DrawBar(pDC, start, stop, lastBand, RGB(0, 0, 0));
  }
}

// A plain click selects the nearest section and drops any range. With Ctrl the current section
// stays and the time moves within it. With Shift the nearest section becomes current while the
// anchor stays, so the two enclose the range that OnIncludeExclude works on.
void CDisplaySectionDlg::OnSectionClick(const CSDateTime& time, BOOL bButtonDown) {
  if (m_pStrip == nullptr || m_pFileSet->GetNumShownSections() == 0) return;
  KeepInShownSections();
  const BOOL control = GetKeyState(VK_CONTROL) < 0;
  const BOOL shift = GetKeyState(VK_SHIFT) < 0;
  BOOL cycle = FALSE;
  CSDateTime markBegin, markEnd, reported;
  if (!control && !shift) {
    const int nearest = NearestSection(time, m_bEditMode);
    if (nearest < 0) {
      Report(219);
      return;
    }
    // The nearest search returns the lowest index among sections that start together, so it alone
    // could never reach the others. If the nearest start is already the current time, a button
    // press steps on from m_nCurrent to the next section with the same begin.
    if (m_pFileSet->GetShownSectionStartTime(nearest) != m_tCurrent) {
      m_nCurrent = nearest;
    } else if (bButtonDown) {
      const int next = SameBeginSection(m_nCurrent);
      if (next >= 0) {
        m_nCurrent = next;
        cycle = TRUE;
      }
    }
    m_nAnchor = m_nCurrent;
    reported = markBegin = markEnd = m_pFileSet->GetShownSectionStartTime(m_nCurrent);
  } else if (control) {
    if (m_nCurrent < 0) return;
    // A time outside the current section is moved to its nearer end.
    reported = std::clamp(time, m_pFileSet->GetShownSectionStartTime(m_nCurrent),
                          m_pFileSet->GetShownSectionStopTime(m_nCurrent));
    markBegin = markEnd = reported;
  } else {
    const int nearest = NearestSection(time, m_bEditMode);
    if (nearest < 0) {
      Report(255);
      return;
    }
    m_nCurrent = nearest;
    CSDateTime oldBegin;
    // The end of the old mark is kept and only its begin moves to the new section.
    m_pStrip->GetMark(oldBegin, markEnd);
    reported = markBegin = m_pFileSet->GetShownSectionStartTime(m_nCurrent);
  }
  m_pStrip->SetMark(markBegin, markEnd);
  if (std::min(markBegin, markEnd) <= reported && reported <= std::max(markBegin, markEnd)) {
    // While cycling, the new time can equal the current one. The previous time is then a default
    // one instead, because two equal times would make GoToSection return without showing the new
    // section.
    m_tPrevious = cycle ? CSDateTime() : m_tCurrent;
    m_tCurrent = reported;
  }
  GoToSection(m_nCurrent);
}

void CDisplaySectionDlg::StepSection(int nStep) {
  const int count = m_pFileSet->GetNumShownSections();
  if (count == 0 || m_pStrip == nullptr) return;
  // Wraps at both ends: with 5 sections, -1 from section 0 gives (-1 + 5) % 5 = 4. An index of -1
  // counts as 0 first.
  m_nCurrent = ((std::max(m_nCurrent, 0) + nStep) % count + count) % count;
  const CSDateTime start = m_pFileSet->GetShownSectionStartTime(m_nCurrent);
  // With Shift the anchor and the mark's end stay, so repeated steps widen or narrow the range.
  if (GetKeyState(VK_SHIFT) < 0) {
    CSDateTime oldBegin, oldEnd;
    m_pStrip->GetMark(oldBegin, oldEnd);
    m_pStrip->SetMark(start, oldEnd);
  } else {
    m_nAnchor = m_nCurrent;
    m_pStrip->SetMark(start, start);
    m_tCurrent = start;
  }
  m_tPrevious = ZeroTime();
  GoToSection(m_nCurrent);
}

// ---- The view and the group list -------------------------------------------------------------------------

void CDisplaySectionDlg::SetView(CTraceView* pView) {
  // The pointer must be stored first, since LiveView searches the document for it. If the strip
  // does not exist yet, only the view and its first record are noted, and OnInitDialog fills the
  // list later.
  m_pView = pView;
  if (CTraceView* view = LiveView()) m_nViewRecord = view->GetFirstRecord();
  if (m_pStrip == nullptr || m_pStrip->GetSafeHwnd() == nullptr) return;
  // The dialog goes to the view's section even when that is where it stood.
  m_tPrevious = ZeroTime();
  FillGroupList();
  m_pStrip->Invalidate();
}

// Entry i must stand for group i, because OnGroupCheck reads the checks back by the same index.
// Besides the list, this sets the strip's bands and goes to the section at the view's record, or
// puts the notice of no sections in the caption.
void CDisplaySectionDlg::FillGroupList() {
  m_listGroups.ResetContent();
  const int groups = m_pFileSet->GetNumSectionGroups();
  for (int i = 0; i < groups; ++i) {
    const CStatusGroup* group = m_pFileSet->GetSectionGroupAt(i);
    m_listGroups.SetItemColor(i, group != nullptr ? group->GetGroupColor() : RGB(0, 0, 0));
    m_listGroups.AddString(CString("    ") + (group != nullptr ? group->GetGroupName() : CString()));
    m_listGroups.SetCheck(i, m_pFileSet->IsSectionGroupShown(i) ? 1 : 0);
  }
  if (m_pStrip != nullptr) m_pStrip->SetBands(static_cast<UINT>(groups) + 1);
  if (m_pFileSet->GetNumShownSections() == 0) {
    CString caption;
    caption.Format("%s %s", static_cast<LPCSTR>(LoadSectionText(kCaptionHead)),
                   static_cast<LPCSTR>(LoadSectionText(kNoSectionsText)));
    SetWindowText(caption);
    return;
  }
  MoveToViewRecord(940);
  GoToSection(m_nCurrent);
}

void CDisplaySectionDlg::Repaint() {
  Invalidate();
  if (m_pStrip != nullptr && m_pStrip->GetSafeHwnd() != nullptr) m_pStrip->Invalidate();
}

// ---- Commands ---------------------------------------------------------------------------------------------

void CDisplaySectionDlg::OnGroupCheck() {
  // The entries whose check no longer matches their group (a click reports its change before it selects the
  // row, so the selection does not tell which one it was).
  BOOL changed = FALSE;
  const int entries = std::min(m_listGroups.GetCount(), m_pFileSet->GetNumSectionGroups());
  for (int entry = 0; entry < entries; ++entry) {
    const BOOL checked = m_listGroups.GetCheck(entry) == 1;
    if (checked == m_pFileSet->IsSectionGroupShown(entry)) continue;
    m_pFileSet->ShowSectionGroup(entry, checked);
    changed = TRUE;
  }
  // A notification that changed no group must not reset the selection.
  if (!changed) return;
  // Showing or hiding a group renumbers the shown sections, so old indices could mean other
  // sections; the selection starts again at the first.
  m_nCurrent = 0;
  m_nAnchor = 0;
  m_pStrip->Invalidate();
  if (m_pFileSet->GetNumShownSections() == 0) {
    m_pStrip->ClearMark();
  } else {
    const CSDateTime start = m_pFileSet->GetShownSectionStartTime(0);
    m_pStrip->SetMark(start, start);
    m_tCurrent = start;
    m_pStrip->ScrollToTop();
  }
  GetDlgItem(kApply)->EnableWindow(TRUE);
  m_tPrevious = ZeroTime();
  m_bAllViews = TRUE;
  GoToSection(m_nCurrent);
}

// Switches the whole range from anchor to current section, in whichever order they lie. From 2 to
// 5 are four sections: if three are included, all four become included; only if all four already
// are do they become excluded.
void CDisplaySectionDlg::OnIncludeExclude() {
  KeepInShownSections();
  if (m_pFileSet->GetNumShownSections() == 0 || m_nCurrent < 0) return;
  const int first = std::max(0, std::min(m_nAnchor, m_nCurrent));
  const int last = std::max(m_nAnchor, m_nCurrent);
  int included = 0;
  // Starting values beyond both ends, so the first section replaces them; the result spans the
  // range to repaint.
  CSDateTime earliest(2500, 1, 1, 0, 0, 0, 0);
  CSDateTime latest(1, 1, 1, 0, 0, 0, 0);
  for (int i = first; i <= last; ++i) {
    if (m_pFileSet->IsShownSectionDisplayed(i)) ++included;
    earliest = std::min(earliest, m_pFileSet->GetShownSectionStartTime(i));
    latest = std::max(latest, m_pFileSet->GetShownSectionStopTime(i));
  }
  const BOOL include = included < last - first + 1;
  for (int i = first; i <= last; ++i) m_pFileSet->SetShownSectionDisplayed(i, include);
  m_pStrip->InvalidateRange(earliest, latest);
  GetDlgItem(kApply)->EnableWindow(TRUE);
}

void CDisplaySectionDlg::OnApply() {
  // The mark is read before the layout changes and is set again at the end, reduced to its begin.
  CSDateTime markBegin, markEnd;
  m_pStrip->GetMark(markBegin, markEnd);
  m_pFileSet->ApplySectionLayout(this);
  // The focus leaves the Apply button before it is disabled; a disabled window that keeps the
  // focus would leave the keyboard without a target.
  m_pStrip->SetFocus();
  GetDlgItem(kApply)->EnableWindow(FALSE);
  m_pStrip->ClearMark();
  m_pStrip->SetMark(markBegin, markBegin);
  m_tPrevious = ZeroTime();
  m_bAllViews = TRUE;
  GoToSection(m_nCurrent);
}

void CDisplaySectionDlg::OnLength() {
  KeepInShownSections();
  if (m_pFileSet->GetNumShownSections() == 0 || m_nCurrent < 0) return;
  // With a single section selected its own start and stop are edited. With a range, the other
  // dialog asks for a group and for what to skip and remove, and the change goes to that group,
  // not to the marked range.
  if (m_nAnchor == m_nCurrent) {
    const CSDateTime begin = m_pFileSet->GetShownSectionBeginTime(m_nCurrent);
    const CSDateTime end = m_pFileSet->GetShownSectionEndTime(m_nCurrent);
    CSDateTime start = m_pFileSet->GetShownSectionStartTime(m_nCurrent);
    CSDateTime stop = m_pFileSet->GetShownSectionStopTime(m_nCurrent);
    const CString group = m_pFileSet->GetShownSectionGroupName(m_nCurrent);
    CEditSectionLengthDlg dialog(this);
    if (!dialog.Edit(group, begin, end, start, stop)) return;
    m_pFileSet->SetShownSectionRange(m_nCurrent, start, stop);
    // Begin to end is repainted, not just the new start to stop, so that the old bar disappears
    // where the section became shorter.
    m_pStrip->InvalidateRange(begin, end);
    // Read back from the file set, so the mark stands at the start it actually holds.
    const CSDateTime shown = m_pFileSet->GetShownSectionStartTime(m_nCurrent);
    m_pStrip->SetMark(shown, shown);
    GoToSection(m_nCurrent);
    return;
  }
  CAllSectionLengthDlg dialog(m_pFileSet, this);
  if (dialog.DoModal() != IDOK) return;
  m_pFileSet->SetGroupSectionsRange(dialog.GetGroup(), dialog.GetSkip(), dialog.GetRemove());
  m_pStrip->Invalidate();
  GoToSection(m_nCurrent);
}

void CDisplaySectionDlg::EnableZoomButtons() {
  GetDlgItem(kZoomIn)->EnableWindow(m_nZoom < kZoomLevels - 1);
  GetDlgItem(kZoomOut)->EnableWindow(m_nZoom > 0);
}

void CDisplaySectionDlg::ApplyZoom() {
  if (m_pStrip != nullptr) m_pStrip->SetZoom(SecondsPerRow(m_nZoom), kRowsPerZoom);
}

void CDisplaySectionDlg::OnZoomIn() {
  if (m_nZoom >= kZoomLevels - 1) return;
  ++m_nZoom;
  EnableZoomButtons();
  ApplyZoom();
}

void CDisplaySectionDlg::OnZoomOut() {
  if (m_nZoom <= 0) return;
  --m_nZoom;
  EnableZoomButtons();
  ApplyZoom();
}

void CDisplaySectionDlg::OnEdit() {
  // Edit mode cannot be left while no shown section is included.
  if (m_bEditMode && !AnyIncluded()) {
    AfxMessageBox(kIncludeOneText, MB_OK | MB_ICONSTOP);
    return;
  }
  // Takes the mode being left: while editing all views followed, so on leaving they all get the
  // final state. On entering, edit mode itself makes GoToSection reach them.
  m_bAllViews = m_bEditMode;
  m_bEditMode = !m_bEditMode;
  m_btnEdit.SetPushState(m_bEditMode ? 1 : 0);
  m_btnEdit.Invalidate();
  CRect window;
  GetWindowRect(&window);
  window.bottom += m_bEditMode ? m_nEditHeight : -m_nEditHeight;
  const BOOL initialising = m_bInitialising;
  // The change of height only uncovers or hides the edit part. Without this flag OnSize would take
  // it for a resize and shift the controls.
  m_bInitialising = TRUE;
  MoveWindow(&window);
  m_bInitialising = initialising;
  // The next OnSize measures from this size, so the added or removed edit part must already be in
  // it.
  GetClientRect(&m_rcClient);
  if (m_pFileSet->GetNumShownSections() > 0) {
    MoveToViewRecord(1113);
  } else {
    ForViews(TRUE, [](CTraceView* view) {
      view->SetSectionIncluded(FALSE);
      view->Invalidate();
    });
    // With -1, GoToSection returns at once, so the views have been updated just above.
    m_nCurrent = -1;
  }
  // Changes still waiting for Apply are applied on every switch of mode.
  if (GetDlgItem(kApply)->IsWindowEnabled()) {
    OnApply();
  } else {
    GoToSection(m_nCurrent);
  }
  // Posted rather than called, so this handler returns before OnKeyLoop starts its own message
  // loop.
  PostMessage(WM_COMMAND, kKeyLoopCommand);
}

BOOL CDisplaySectionDlg::HandleKey(UINT nKey) {
  if (m_pStrip == nullptr) return FALSE;
  switch (nKey) {
    case VK_PRIOR: m_pStrip->ScrollPageUp(); return TRUE;
    case VK_NEXT: m_pStrip->ScrollPageDown(); return TRUE;
    case VK_END: m_pStrip->ScrollToBottom(); return TRUE;
    case VK_HOME: m_pStrip->ScrollToTop(); return TRUE;
    case VK_LEFT: StepSection(-1); return TRUE;
    case VK_RIGHT: StepSection(1); return TRUE;
    default: return FALSE;
  }
}

// Takes the navigation keys before the focused control sees them, so the arrows step through
// sections even when the focus is on the group list or a button.
BOOL CDisplaySectionDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && HandleKey(static_cast<UINT>(pMsg->wParam))) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

// Runs a message loop of its own while edit mode is on. Messages for the dialog and its direct
// children, painting of any window, and the range from WM_USER to 0x7FFF are dispatched; anything
// else, such as a click in another window, is dropped. When the command arrives again inside the
// loop, it flips the flag and the outer loop ends.
void CDisplaySectionDlg::OnKeyLoop() {
  m_bKeyLoop = !m_bKeyLoop;
  // Copied because a dispatched message may delete the dialog; the IsWindow check must come before
  // the loop condition reads a member again.
  const HWND self = m_hWnd;
  while (m_bKeyLoop) {
    MSG msg;
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
      // The program ends: the quit goes on to the loop outside.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // Messages fetched here do not pass through PreTranslateMessage, so the navigation keys need
    // their own test.
    if (msg.message == WM_KEYDOWN && IsNavigationKey(msg.wParam)) {
      HandleKey(static_cast<UINT>(msg.wParam));
      return;
    }
    if (msg.message == WM_PAINT || msg.hwnd == self || (msg.hwnd != nullptr && ::GetParent(msg.hwnd) == self)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    } else if (msg.message >= WM_USER && msg.message <= 0x7FFF) {
      DispatchMessage(&msg);
    }
    // The dialog may have been closed and deleted by what was dispatched.
    if (!::IsWindow(self)) return;
  }
}

void CDisplaySectionDlg::OnClose() {
  if (m_bEditMode) {
    if (GetDlgItem(kApply)->IsWindowEnabled()) OnApply();
    m_pFileSet->ApplySectionLayout(this);
    if (AnyIncluded()) {
      // Edit mode is still on here, so FALSE is passed explicitly to end on a section that is
      // displayed.
      m_nCurrent = NearestSection(m_tCurrent, FALSE);
      m_tPrevious = ZeroTime();
      GoToSection(m_nCurrent);
    }
  }
  // Without the dialog nothing would reset a view last marked as excluded, so all of them are set
  // back to included.
  ForViews(TRUE, [](CTraceView* view) {
    view->SetSectionIncluded(TRUE);
    view->Invalidate();
  });
  m_bKeyLoop = FALSE;
  // The dialog does not destroy itself; it tells its view, if that is still open, and passes its
  // own pointer. Posting lets this handler finish first. The cast to CWnd* fixes the type the
  // receiver has to cast back from.
  if (CTraceView* view = LiveView())
    view->PostMessage(kClosedMessage, 0, reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
}

// Escape and the close box arrive here. The base version would call EndDialog, which only hides a
// modeless dialog.
void CDisplaySectionDlg::OnCancel() { OnClose(); }

void CDisplaySectionDlg::OnHelp() { HelpFunction(nullptr, "IDD_DISPLAYSECTIONS"); }

BOOL CDisplaySectionDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

// ---- Placement --------------------------------------------------------------------------------------------

BOOL CDisplaySectionDlg::OnInitDialog() {
  // Must come first: it attaches the group list and the edit button that the steps below use.
  CDialog::OnInitDialog();
  // 1. The strip in the placeholder's place.
  CRect place;
  // The placeholder supplies position and size, then goes, because the strip takes over its id, by
  // which OnSize finds it.
  if (CWnd* placeholder = GetDlgItem(kStrip)) {
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    placeholder->DestroyWindow();
  }
  CSDateTime begin;
  if (const CFileHeader* header = m_pFileSet->GetFileHeader()) {
    const CSDateTime created = header->GetCreationDateTime();
    // The strip starts on the full hour: a recording created at 13:47 gets 13:00 to 13:00 the next
    // day.
    begin = CSDateTime(created.GetYear(), created.GetMonth(), created.GetDay(), created.GetHour(), 0, 0, 0);
  }
  m_pStrip = new CDisplaySectionWnd(this, begin, begin + CSTimeSpan(kDay), static_cast<UINT>(kDay), kRowsPerZoom,
                                    static_cast<UINT>(m_pFileSet->GetNumSectionGroups()) + 1);
  if (!m_pStrip->Create(place, this, kStrip)) Report(845);
  // 2.
  m_listGroups.SetCheckStyle(BS_AUTOCHECKBOX);
  // Needs the strip, whose band count it sets.
  FillGroupList();
  // 3. The edit part hidden.
  GetWindowRect(&m_rcInitial);
  CRect label;
  GetDlgItem(kGroupsLabel)->GetWindowRect(&label);
  // Both values are screen coordinates: with the window's bottom at 700 and the label's top at 500
  // the edit part is 700 - 503 = 197 high.
  m_nEditHeight = m_rcInitial.bottom - (label.top + kEditPartGap);
  CRect rect = m_rcInitial;
  rect.bottom -= m_nEditHeight;
  MoveWindow(&rect);
  GetClientRect(&m_rcClient);
  m_nZoom = 0;
  // 4. The saved placement, when it holds the shortened dialog.
  int editState = 0;
  CFileProfile ini;
  if (ini.Open(CAppCfg::ProgramIniPath(), TRUE)) {
    // -1 stands for a missing entry, so all four edges must be present for the saved place to be
    // used. It must also be at least as wide as the original dialog and as high as the shortened
    // one, or controls would be cut off.
    int top = -1, left = -1, bottom = -1, right = -1, zoom = 0;
    ini.Read(kPlacementSection, "Top", top, -1);
    ini.Read(kPlacementSection, "Left", left, -1);
    ini.Read(kPlacementSection, "Bottom", bottom, -1);
    ini.Read(kPlacementSection, "Right", right, -1);
    ini.Read(kPlacementSection, "Zoom", zoom, 0);
    ini.Read(kPlacementSection, "EditState", editState, 0);
    ini.Close();
    const CRect saved(left, top, right, bottom);
    if (top != -1 && left != -1 && bottom != -1 && right != -1 && saved.Height() >= rect.Height() &&
        saved.Width() >= m_rcInitial.Width())
      rect = saved;
    if (zoom >= 0 && zoom < kZoomLevels) m_nZoom = zoom;
  }
  // 5.
  m_bInitialising = FALSE;
  // OnSize is active from here on and carries the controls along from the shortened size to the
  // saved one.
  MoveWindow(&rect);
  // Must precede the possible OnEdit below, which applies the layout at once if it finds this
  // button enabled.
  GetDlgItem(kApply)->EnableWindow(FALSE);
  EnableZoomButtons();
  ApplyZoom();
  // 6.
  if (!AnyIncluded() || editState == 1) OnEdit();
  return TRUE;
}

void CDisplaySectionDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // Sizes also arrive while the window is being created, before there is a strip or a size to
  // compare with.
  if (m_bInitialising || m_pStrip == nullptr) return;
  // Controls move by the difference from the last size: from 400 to 430 wide, dx is 30, so the
  // buttons move 30 to the right and the group list becomes 30 wider.
  const int dx = cx - m_rcClient.Width();
  const int dy = cy - m_rcClient.Height();
  for (const ControlFlags& control : kSizing) {
    CWnd* item = GetDlgItem(control.id);
    if (item == nullptr) continue;
    CRect rect;
    item->GetWindowRect(&rect);
    ScreenToClient(&rect);
    if (control.flags & 1) rect.OffsetRect(0, dy);
    if (control.flags & 2) rect.OffsetRect(dx, 0);
    if (control.flags & 4) {
      rect.right += dx;
      rect.bottom += dy;
    }
    if (control.flags & 8) rect.right += dx;
    item->MoveWindow(&rect);
  }
  // Becomes the base for the next call; otherwise the same difference would be added again.
  GetClientRect(&m_rcClient);
  Invalidate();
}

void CDisplaySectionDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CDialog::OnGetMinMaxInfo(lpMMI);
  // The system asks for limits before OnInitDialog has measured the dialog; until then its
  // defaults stand.
  if (m_rcInitial.IsRectEmpty()) return;
  lpMMI->ptMinTrackSize.x = m_rcInitial.Width();
  lpMMI->ptMinTrackSize.y = m_bEditMode ? m_rcInitial.Height() : m_rcInitial.Height() - m_nEditHeight;
}

void CDisplaySectionDlg::OnDestroy() {
  // A maximised window's place is not saved, so the last normal one stays in the file.
  if (!IsZoomed()) {
    CRect rect;
    GetWindowRect(&rect);
    CFileProfile ini;
    if (ini.Open(CAppCfg::ProgramIniPath(), FALSE)) {
      ini.Write(kPlacementSection, "Top", static_cast<int>(rect.top));
      ini.Write(kPlacementSection, "Left", static_cast<int>(rect.left));
      // Saved without the edit part, since OnInitDialog restores the shortened dialog and OnEdit
      // then adds the height again. Saving the full height would make the window grow each time it
      // is opened in edit mode.
      ini.Write(kPlacementSection, "Bottom", static_cast<int>(m_bEditMode ? rect.bottom - m_nEditHeight : rect.bottom));
      ini.Write(kPlacementSection, "Right", static_cast<int>(rect.right));
      ini.Write(kPlacementSection, "Zoom", m_nZoom);
      ini.Write(kPlacementSection, "EditState", m_bEditMode ? 1 : 0);
      ini.Close();
    }
  }
  CDialog::OnDestroy();
}
