// The workspace's graph lists: removing modules, the names and candidates the menus and dialogs ask for,
// sorting the graphs between the read-out row and the trend column, placing new graphs among the placed
// ones, the large fonts, the selection by name and the drags of the move/resize tool.
#include <algorithm>
#include <cmath>

#include "commons/commonsutil.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/dialog.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/saturatingcast.h"

namespace {

// Texts SortGraphLists shows when a list is full and a graph ends up in neither.
constexpr UINT kIdsDigitalOverflow = 61523;
constexpr UINT kIdsTrendOverflow = 61524;
// A share of fewer pixels is no graph: the gap is shared with the graph after it.
constexpr int kLeastShare = 6;
// The least height of a dragged trend graph.
constexpr int kLeastDragged = 25;

// Both values at exactly -1 are the mark SetPlacement(-1, -1) leaves for a graph without a place.
// They are stored as given, so comparing doubles with == is enough; a single -1 still counts as
// placed.
bool IsUnplaced(CModule& module) {
  double top = 0, height = 0;
  module.GetPlacement(&top, &height);
  return top == -1 && height == -1;
}

// A null module has an empty name, so the name getters below need no check of their own.
CString NameOf(CModule* module) {
  CString name;
  if (module) module->GetName(name);
  return name;
}

}  // namespace

// ---- The module list ----------------------------------------------------------------------------------------

int CLPWorkspace::RemoveModule(int index) {
  // Places hold positions in m_modules, so taking one module out shifts the number of those behind
  // it. With read-outs {0, 2} and trends {1, 3}, removing 2 leaves {0} and {1, 2}, and a selection
  // of graph 3 becomes 2.
  CModule* module = GetModule(index);
  if (!module) return 0;
  // The window goes while its module still exists; the list holds bare pointers, so RemoveAt frees
  // nothing and the delete is needed.
  module->DestroyGraphWindow();
  m_modules.RemoveAt(m_modules.FindIndex(index));
  delete module;
  --m_nNumModules;
  // The selection counts through the read-outs and then the trend graphs. It must be corrected
  // before closeUp, which changes the places and counts this search reads. A module in neither
  // list leaves it alone.
  if (m_nSelectedGraph >= 0) {
    int graph = -1;
    for (int p = 0; p < m_nNumDigital && graph < 0; ++p)
      if (m_digitalPlaces[p] == index) graph = p;
    for (int p = 0; p < m_nNumTrend && graph < 0; ++p)
      if (m_trendPlaces[p] == index) graph = m_nNumDigital + p;
    if (graph == m_nSelectedGraph)
      m_nSelectedGraph = -1;
    else if (graph >= 0 && graph < m_nSelectedGraph)
      --m_nSelectedGraph;
  }
  // Compacts the places within their own array: kept never runs ahead of p, so no place is
  // overwritten before it is read.
  const auto closeUp = [index](int* places, int& count, int size) {
    int kept = 0;
    for (int p = 0; p < count; ++p) {
      if (places[p] == index) continue;
      places[kept++] = places[p] > index ? places[p] - 1 : places[p];
    }
    // Slots behind the count hold -1, as SortGraphLists leaves them too.
    std::fill(places + kept, places + size, -1);
    count = kept;
  };
  closeUp(m_digitalPlaces, m_nNumDigital, kDigitalPlaces);
  closeUp(m_trendPlaces, m_nNumTrend, kTrendPlaces);
  return 1;
}

// The first match in list order wins. A name that is not found is reported as an error, unlike in
// FindGraph, where -1 is an ordinary answer.
CModule* CLPWorkspace::FindModuleByName(const CString& name) const {
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) {
    CModule* module = m_modules.GetNext(pos);
    if (NameOf(module) == name) return module;
  }
  Report(__LINE__);
  return nullptr;
}

CString CLPWorkspace::GetDigitalGraphName(int place) const { return NameOf(GetModule(GetDigitalPlace(place))); }

CString CLPWorkspace::GetTrendGraphName(int place) const { return NameOf(GetModule(GetTrendPlace(place))); }

// One number covers both lists: with 2 read-outs, selection 3 is trend place 1.
CString CLPWorkspace::GetSelectedGraphName() const {
  if (m_nSelectedGraph < 0) return CString();
  return m_nSelectedGraph < m_nNumDigital ? GetDigitalGraphName(m_nSelectedGraph)
                                          : GetTrendGraphName(m_nSelectedGraph - m_nNumDigital);
}

// The reverse of that numbering. Read-outs are searched first, and of several graphs with the same
// name the first is found.
int CLPWorkspace::FindGraph(const CString& name) const {
  for (int p = 0; p < m_nNumDigital; ++p)
    if (GetDigitalGraphName(p) == name) return p;
  const int place = FindTrendPlace(name);
  return place >= 0 ? m_nNumDigital + place : -1;
}

// The answer is a place in the trend column, without the read-outs counted in.
int CLPWorkspace::FindTrendPlace(const CString& name) const {
  for (int p = 0; p < m_nNumTrend; ++p)
    if (GetTrendGraphName(p) == name) return p;
  return -1;
}

// Gathers the list positions of compatible modules of the wanted kind that are not among the given
// places. The index advances in the loop header, so a skipped module still counts.
void CLPWorkspace::CollectCandidates(std::vector<int>& candidates, const int* places, int count, bool readouts) {
  candidates.clear();
  int index = 0;
  for (POSITION pos = m_modules.GetHeadPosition(); pos; ++index) {
    CModule* module = m_modules.GetNext(pos);
    if (!module->IsCompatible() || (module->GetGraphType() == kReadoutGraph) != readouts) continue;
    if (std::find(places, places + count, index) == places + count) candidates.push_back(index);
  }
}

// The caller gets a pointer into the member vector, good only until the next call refills it.
// GetUnplacedDigitalName looks up positions in this same list, so this call has to come first.
void CLPWorkspace::GetUnplacedDigitalModules(int* count, const int** candidates) {
  CollectCandidates(m_digitalCandidates, m_digitalPlaces, m_nNumDigital, true);
  *count = static_cast<int>(m_digitalCandidates.size());
  *candidates = m_digitalCandidates.data();
}

void CLPWorkspace::GetUnplacedTrendModules(int* count, const int** candidates) {
  CollectCandidates(m_trendCandidates, m_trendPlaces, m_nNumTrend, false);
  *count = static_cast<int>(m_trendCandidates.size());
  *candidates = m_trendCandidates.data();
}

// The position is one in the collected candidates, not a module index. RemoveModule does not
// renumber the candidates, so they have to be collected again after a removal.
CString CLPWorkspace::GetUnplacedDigitalName(int position) const {
  if (position < 0 || position >= static_cast<int>(m_digitalCandidates.size())) {
    Report(__LINE__);
    return CString();
  }
  return NameOf(GetModule(m_digitalCandidates[static_cast<size_t>(position)]));
}

CString CLPWorkspace::GetUnplacedTrendName(int position) const {
  if (position < 0 || position >= static_cast<int>(m_trendCandidates.size())) {
    Report(__LINE__);
    return CString();
  }
  return NameOf(GetModule(m_trendCandidates[static_cast<size_t>(position)]));
}

// Without a module the outputs stay untouched, so the caller must set them beforehand.
void CLPWorkspace::GetTrendGraphYRange(int place, double* lower, double* upper, int* zoom) const {
  if (CModule* module = GetModule(GetTrendPlace(place))) module->GetYRange(lower, upper, zoom);
}

int CLPWorkspace::GetTrendGraphType(int place) const {
  CModule* module = GetModule(GetTrendPlace(place));
  return module ? module->GetGraphType() : -1;
}

int CLPWorkspace::CountAlarmedGraphs() const {
  int alarmed = 0;
  ForEachGraph([&alarmed](CModule& module) { alarmed += module.GetAlarmStatus() != 0 ? 1 : 0; });
  return alarmed;
}

// Counts over the whole module list, whether a module has a place or not.
int CLPWorkspace::GetNumCDSAModules() const {
  int count = 0;
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) {
    int type = 0, montage = 0, channel = 0;
    m_modules.GetNext(pos)->GetTypeAndSource(&type, &montage, &channel);
    count += type == kCdsaType ? 1 : 0;
  }
  return count;
}

// Only stores the values; no graph is told of them here.
void CLPWorkspace::SetColorScale(int lower, int upper, int linear) {
  m_nColorLower = lower;
  m_nColorUpper = upper;
  m_bColorLinear = linear;
}

// ---- Sorting and placing ------------------------------------------------------------------------------------

void CLPWorkspace::SortGraphLists() {
  // Places change below, so the selection is carried over by name and looked up again at the end.
  const CString selected = GetSelectedGraphName();
  // The new lists are built aside because entries move both ways while the old ones are still
  // being read.
  int digital[kDigitalPlaces], trend[kTrendPlaces];
  int numDigital = 0, numTrend = 0;
  bool digitalOverflow = false, trendOverflow = false;
  // The old row is read first, so graphs moved out of it stand ahead of the column's own. Row
  // {read-out A, trend B} and column {trend C, read-out D} become {A, D} and {B, C}.
  for (int p = 0; p < m_nNumDigital; ++p) {
    CModule* module = DigitalModule(p);
    if (!module) continue;
    if (module->GetGraphType() == kReadoutGraph) {
      digital[numDigital++] = m_digitalPlaces[p];
    } else if (numTrend < kTrendPlaces) {
      trend[numTrend++] = m_digitalPlaces[p];
      // A placement from the row means nothing in the column, so the graph is marked as new and
      // PlaceNewGraphs can find it a place. The same holds for the move the other way.
      module->SetPlacement(-1, -1);
    } else {
      // The graph drops out of both lists but its module stays in m_modules.
      trendOverflow = true;
    }
  }
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    if (!module) continue;
    if (module->GetGraphType() == kReadoutGraph) {
      if (numDigital < kDigitalPlaces) {
        digital[numDigital++] = m_trendPlaces[p];
        module->SetPlacement(-1, -1);
      } else {
        digitalOverflow = true;
      }
    } else if (numTrend < kTrendPlaces) {
      trend[numTrend++] = m_trendPlaces[p];
    } else {
      trendOverflow = true;
    }
  }
  // One message per list, however many graphs were left out.
  if (digitalOverflow) ShowMessage(KvtLoadString(kIdsDigitalOverflow), MB_ICONEXCLAMATION);
  if (trendOverflow) ShowMessage(KvtLoadString(kIdsTrendOverflow), MB_ICONEXCLAMATION);
  for (int p = 0; p < kDigitalPlaces; ++p) m_digitalPlaces[p] = p < numDigital ? digital[p] : -1;
  for (int p = 0; p < kTrendPlaces; ++p) m_trendPlaces[p] = p < numTrend ? trend[p] : -1;
  m_nNumDigital = numDigital;
  m_nNumTrend = numTrend;
  m_nSelectedGraph = selected.IsEmpty() ? -1 : FindGraph(selected);
}

void CLPWorkspace::ClearPlacements() {
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) m_modules.GetNext(pos)->SetPlacement(-1, -1);
}

// Gives a placement to graphs marked as new and fits them between those already placed, in list
// order. Placed graphs keep theirs unless a new read-out row squeezes them or a gap is too narrow
// for the newcomers.
void CLPWorkspace::PlaceNewGraphs() {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) {
    ClearPlacements();
    return;
  }
  CRect client(0, 0, 0, 0);
  if (CLivePlotView* view = FirstView()) view->GetClientRect(&client);
  const int height = UsableHeight(client);
  // The most a new trend graph may take: an equal part of the height, with the row counted as one
  // part, and limited to kTallestTrend pixels. Three trend graphs and a row give 1/4.
  double share = PlacementShare(height);

  // The digital row: the first placed read-out's height, or a new row of 80 pixels with the trend graphs
  // squeezed below it.
  double row = 0;
  if (m_nNumDigital > 0) {
    bool placed = false;
    for (int p = 0; p < m_nNumDigital && !placed; ++p) {
      CModule* module = DigitalModule(p);
      if (module && !IsUnplaced(*module)) {
        double top = 0;
        module->GetPlacement(&top, &row);
        placed = true;
      }
    }
    if (!placed) {
      // For a height of 480 and two trend graphs the row takes 80 pixels, or 1/6, and the share
      // becomes 200 / 480.
      const int rowPixels = NewRowPixels(height);
      row = height > 0 ? static_cast<double>(rowPixels) / height : 0;
      if (m_nNumTrend > 0 && height > 0) share = static_cast<double>((height - rowPixels) / m_nNumTrend) / height;
      for (int p = 0; p < m_nNumTrend; ++p) {
        CModule* module = TrendModule(p);
        if (!module || IsUnplaced(*module)) continue;
        double top = 0, part = 0;
        module->GetPlacement(&top, &part);
        // Maps the range 0 to 1 onto row to 1, so order and proportions stay and a graph ending at
        // 1 still does. With a row of 1/6, top 0.5 and height 0.5 become about 0.583 and 0.417.
        // Unplaced graphs are skipped to keep their mark.
        module->SetPlacement(row + (1 - row) * top, (1 - row) * part);
      }
    }
    for (int p = 0; p < m_nNumDigital; ++p) {
      CModule* module = DigitalModule(p);
      // In an existing row only newcomers take over its height; a new row sets it for each
      // read-out.
      if (module && (!placed || IsUnplaced(*module))) module->SetPlacement(0, row);
    }
  }

  // Places `count` trend graphs from the place `first` on, one below the other from `from`.
  const auto stack = [this](int first, int count, double from, double part) {
    for (int i = 0; i < count; ++i)
      if (CModule* module = TrendModule(first + i)) module->SetPlacement(from + i * part, part);
  };
  // The share of `count` graphs in a gap from `from` to `to`; under 6 pixels the gap with the graph after
  // them (up to `end`) goes to count + 1 graphs, and `widened` says so.
  const auto gapShare = [&](int count, double from, double to, double end, bool* widened) {
    // Take a height of 400 and one new graph between 0.25 and 0.26. That is 4 pixels, so with the
    // next graph ending at 0.5 both get (0.5 - 0.25) / 2 = 0.125, or 50 pixels. Overlapping
    // neighbours make a negative gap, which is widened as well.
    double part = std::min((to - from) / count, share);
    *widened = height * part < kLeastShare;
    if (*widened) part = (end - from) / (count + 1);
    return part;
  };
  // The place of the nearest placed graph above, -1 while there is none.
  int last = -1;
  double lastTop = 0, lastHeight = 0;
  for (int k = 0; k < m_nNumTrend; ++k) {
    CModule* module = TrendModule(k);
    if (!module || IsUnplaced(*module)) continue;
    double top = 0, part = 0;
    module->GetPlacement(&top, &part);
    // The number of new graphs directly above this one: with last at 1 and k at 4 they are places
    // 2 and 3.
    const int before = last < 0 ? k : k - last - 1;
    if (before > 0) {
      const double gapStart = last < 0 ? row : lastTop + lastHeight;
      double from = row;
      if (last >= 0) {
        double aboveTop = 0, aboveHeight = 0;
        TrendModule(last)->GetPlacement(&aboveTop, &aboveHeight);
        from = aboveTop + aboveHeight;
      }
      bool widened = false;
      const double each = gapShare(before, gapStart, top, top + part, &widened);
      // When widened, the placed graph k is stacked as the last of the group, so its old top and
      // height are replaced.
      stack(k - before, before + (widened ? 1 : 0), from, each);
    }
    if (last >= 0) module->GetPlacement(&top, &part);
    last = k;
    lastTop = top;
    lastHeight = part;
  }
  if (m_nNumTrend > 0 && last < 0) {
    // With no placed graph the whole column is stacked under the row. If share is the smaller
    // value, space stays free at the bottom.
    stack(0, m_nNumTrend, row, std::min((1 - row) / m_nNumTrend, share));
  } else if (last >= 0 && last < m_nNumTrend - 1) {
    // New graphs behind the last placed one share what is left down to 1.
    const int after = m_nNumTrend - 1 - last;
    double each = std::min((1 - (lastTop + lastHeight)) / after, share);
    CModule* module = TrendModule(last);
    double top = 0, part = 0;
    module->GetPlacement(&top, &part);
    // Too little is left, so the last placed graph gives up height. If it covers 0.6 to 1 and one
    // graph follows, each gets 0.2: it now ends at 0.8, where the new one starts.
    if (height * each < kLeastShare) {
      each = (1 - lastTop) / (after + 1);
      module->SetPlacement(top, each);
      part = each;
    }
    stack(last + 1, after, top + part, each);
  }

  // Modules in neither list are no graphs.
  int index = 0;
  // The mark makes such a module count as new if it is put into a list later.
  for (POSITION pos = m_modules.GetHeadPosition(); pos; ++index) {
    CModule* module = m_modules.GetNext(pos);
    if (std::find(m_digitalPlaces, m_digitalPlaces + m_nNumDigital, index) == m_digitalPlaces + m_nNumDigital &&
        std::find(m_trendPlaces, m_trendPlaces + m_nNumTrend, index) == m_trendPlaces + m_nNumTrend)
      module->SetPlacement(-1, -1);
  }
}

// The font flag must be set before ArrangeGraphs, which takes the height of the X axis from it.
void CLPWorkspace::SetLargeFont(BOOL large) {
  m_bLargeFont = large ? 1 : 0;
  ForEachGraph([large](CModule& module) { module.SetLargeFont(large); });
  // Only the last trend graph has the X axis below it.
  if (m_nNumTrend > 0)
    if (CModule* module = TrendModule(m_nNumTrend - 1)) module->SetNumXTicks(large);
  ArrangeGraphs();
}

// ---- The graph windows' selection and drags -----------------------------------------------------------------

void CLPWorkspace::SelectGraphByName(const CString& name) {
  // The ICU view takes no selection, and an unknown name leaves the current one as it is.
  if (CMainFrame::IsICUView() || (m_nNumDigital == 0 && m_nNumTrend == 0)) return;
  const int graph = FindGraph(name);
  if (graph < 0) return;
  m_nSelectedGraph = graph;
  NotifyGraphs();
}

// The pixel rows a trend graph may reach without covering a neighbour. The caller must pass a
// valid trend place.
void CLPWorkspace::GetDragLimits(int place, const CRect& client, long long* upper, long long* lower) {
  *upper = 0;
  // The first read-out stands for the whole row, since ArrangeGraphs gives them all the same
  // bottom. Adding 1LL widens the sum before it can overflow an int.
  if (place > 0)
    *upper = TrendModule(place - 1)->GetGraphRect().bottom + 1LL;
  else if (m_nNumDigital > 0)
    *upper = DigitalModule(0)->GetGraphRect().bottom + 1LL;
  *lower = place == m_nNumTrend - 1 ? client.bottom : TrendModule(place + 1)->GetGraphRect().top - 1LL;
}

// The rectangles come from placements of any size (saturated to ints): the drags reckon in 64 bits.
void CLPWorkspace::ResizeGraphByDrag(const CString& name, BOOL topEdge, int startY, int endY) {
  // A drag without vertical movement is treated like an unknown name and changes nothing.
  const int place = startY != endY ? FindTrendPlace(name) : -1;
  CLivePlotView* view = FirstView();
  if (place < 0 || !view) return;
  CRect client;
  view->GetClientRect(&client);
  const int xAxis = GetXAxisHeight();
  const RECT rect = TrendModule(place)->GetGraphRect();
  long long top = rect.top, bottom = rect.bottom, upper = 0, lower = 0;
  GetDragLimits(place, client, &upper, &lower);
  // The last graph's rectangle includes the X axis, so its least height grows by that: 25 + 20 =
  // 45 with the small font and no scroll bar.
  const long long least = kLeastDragged + (place == m_nNumTrend - 1 ? xAxis : 0);
  const long long down = static_cast<long long>(endY) - startY, up = -down;
  if (topEdge && down > 0) {
    // Leaving early when there is no room keeps the limits below positive, so an edge cannot jump
    // against the drag, and the document is not marked as modified. For rows 100 to 200 and a
    // least height of 25, a drag of 90 moves the top by 75.
    if (bottom - top <= least) return;
    top += std::min(down, bottom - top - least);
  } else if (topEdge) {
    if (top <= upper) return;
    top -= std::min(up, top - upper);
  } else if (down > 0) {
    if (lower <= bottom) return;
    bottom += std::min(down, lower - bottom);
  } else {
    if (bottom - top <= least) return;
    bottom -= std::min(up, bottom - top - least);
  }
  StoreDraggedGraph(place, CRect(rect.left, SaturatingCast<int>(top), rect.right, SaturatingCast<int>(bottom)), xAxis);
}

void CLPWorkspace::MoveTrendGraphByDrag(const CString& name, int startY, int endY) {
  const int place = startY != endY ? FindTrendPlace(name) : -1;
  CLivePlotView* view = FirstView();
  if (place < 0 || !view) return;
  CRect client;
  view->GetClientRect(&client);
  // The X axis of the last trend graph's data.
  double first = 0, end = 0, step = 0;
  TrendModule(m_nNumTrend - 1)->GetXDataRange(&first, &end, &step);
  const int xAxis = XAxisHeightOver(end);
  const RECT rect = TrendModule(place)->GetGraphRect();
  long long upper = 0, lower = 0;
  GetDragLimits(place, client, &upper, &lower);
  // Signed, positive downwards, and added to both edges so the height stays. With top 120 and
  // limit 100, a drag of 50 upwards gives -20.
  long long by = 0;
  if (endY < startY) {
    if (upper >= rect.top) return;
    by = -std::min(static_cast<long long>(startY) - endY, rect.top - upper);
  } else {
    if (rect.bottom >= lower) return;
    by = std::min(static_cast<long long>(endY) - startY, lower - rect.bottom);
  }
  StoreDraggedGraph(place,
                    CRect(rect.left, SaturatingCast<int>(rect.top + by), rect.right, SaturatingCast<int>(rect.bottom + by)),
                    xAxis);
}

// Turns a pixel rectangle back into the fractions the layout works with. Both drags check
// beforehand that there is a view and a module.
void CLPWorkspace::StoreDraggedGraph(int place, const CRect& rect, int xAxis) {
  CRect client;
  FirstView()->GetClientRect(&client);
  CModule* module = TrendModule(place);
  module->SetGraphRect(rect.left, rect.top, rect.right, rect.bottom);
  const int usable = client.bottom - client.top + 1 - xAxis;
  // Without usable height only the rectangle is kept; the old placement stays.
  if (usable > 0) {
    // The axis strip lies below the usable height and is no part of the share. With 500 usable
    // rows and an axis of 20, a last graph from 250 to 519 has (519 - 250 + 1 - 20) / 500 = 0.5.
    const int axis = place == m_nNumTrend - 1 ? xAxis : 0;
    module->SetPlacement(static_cast<double>(rect.top) / usable,
                         (static_cast<double>(rect.bottom) - rect.top + 1 - axis) / usable);
  }
  m_bModified = TRUE;
  NotifyGraphs();
}
