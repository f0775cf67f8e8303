// The workspace's side of the graph commands: the list dialogs that edit every graph at once, the edits of
// one graph (the selected one or one the view names), the Y zoom, moving, inserting and removing graphs in
// the two place lists, the recalculation after the recording was read again, and printing the trend graphs.
//
// The document runs the list dialogs with its refresh stopped; the view's context menu runs the moves and
// the edits by name between the document's SuspendRefresh and ResumeRefresh, so no refresh step reads the
// place lists while they change.
#include <algorithm>
#include <cmath>
#include <memory>

#include "liveplot/dialogs/dlgtrendingrate.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "liveplot/workspace/workspacedialogs.h"
#include "platform/base/exceptions.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dialog.h"
#include "workbench/plot/saturatingcast.h"

namespace {

// The beep of a colour a graph refuses: 100 Hz for 100 ms.
constexpr DWORD kRefusedTone = 100;
constexpr DWORD kRefusedToneLength = 100;

// The limits of a Y range.
constexpr double kLargestYLimit = 999999.99;
// Smallest size of a Y limit other than zero; ClampYValue lets an exact zero through.
constexpr double kNearestZeroYLimit = 0.0001;

// Answers for two callers: CanZoomSelected, which decides between zooming the selected graph and
// zooming the whole set, and EditYScaleByName, which refuses other kinds.
bool CanZoomAlone(int kind) { return kind == CLPWorkspace::kLineGraph || kind == CLPWorkspace::kMaxMinGraph; }

// The dialog of a registry entry, or null after the failed precondition is reported.
template <class Dialog>
std::unique_ptr<Dialog> OpenEditDialog(const typename Dialog::Args& args, LONG line) {
  return OpenModuleDialog<Dialog>(args, CLPWorkspace::kUnit, line);
}

}  // namespace

// ---- The list dialogs ---------------------------------------------------------------------------------------

template <class Dialog>
int CLPWorkspace::RunListDialog(const typename Dialog::Args& args, int (Dialog::Answers::*edited)() const, LONG line) {
  // The member pointer names the answer method that tells whether anything was edited. The result
  // is 1 after OK even without an edit, while the workspace is marked modified just for a real
  // edit. A dialog that could not be opened counts as Cancel.
  std::unique_ptr<Dialog> dialog = OpenEditDialog<Dialog>(args, line);
  if (!dialog || dialog->DoModal() != IDOK) return 0;
  if ((dialog->Answered().*edited)()) m_bModified = TRUE;
  return 1;
}

// Takes away the windows and leaves the modules and the place lists as they are. It reaches graphs
// through their places, so call it before a graph loses its place, or that graph keeps its window.
void CLPWorkspace::DestroyGraphWindows() {
  ForEachGraph([](CModule& module) { module.DestroyGraphWindow(); });
}

int CLPWorkspace::EditGraphList() {
  tagMODADDREMOVEARGS args;
  args.pWorkspace = this;
  args.nModules = m_nNumModules;
  args.bLive = m_pDocument->IsLiveMode();
  args.strSigFilePath = m_pDocument->GetSigFilePath();
  args.pManager = m_pDocument->GetSigFileManager();
  args.strGraphListFolder = m_pDocument->GetGraphListFolder();
  std::unique_ptr<CWsDlgModAddRemove> dialog = OpenEditDialog<CWsDlgModAddRemove>(args, __LINE__);
  // This return comes before the windows are destroyed, so a dialog that fails to open leaves the
  // graphs on the screen.
  if (!dialog) return 0;
  // Until the next refresh lays them out again the graphs have no windows, also after Cancel.
  DestroyGraphWindows();
  if (dialog->DoModal() != IDOK) return 0;
  // The document closes: what the dialog did to the modules stays, nothing is laid out.
  if (IsClosing()) return 0;
  CWaitCursor wait;
  // The dialog edits the workspace's modules directly through args.pWorkspace, so the place lists
  // are brought into line with them first and the graphs are placed from the sorted lists
  // afterwards.
  SortGraphLists();
  PlaceNewGraphs();
  PrepareCalculation();
  BroadcastAlarms(FALSE);
  if (dialog->WasGraphEdited()) m_bModified = TRUE;
  return 1;
}

// Lets the user choose which graphs are placed and in what order. Unlike EditGraphList it keeps
// the graph windows until OK, so Cancel changes nothing on the screen.
int CLPWorkspace::SelectGraphs() {
  tagMODSELECTARGS args;
  args.pWorkspace = this;
  args.nModules = m_nNumModules;
  args.nDigital = m_nNumDigital;
  args.nTrend = m_nNumTrend;
  args.digitalPlaces = DigitalPlaces();
  args.trendPlaces = TrendPlaces();
  args.nSelectedGraph = m_nSelectedGraph;
  std::unique_ptr<CWsDlgModSelect> dialog = OpenEditDialog<CWsDlgModSelect>(args, __LINE__);
  if (!dialog || dialog->DoModal() != IDOK) return 0;
  CWaitCursor wait;
  // The old lists must still be in force here: a graph that the new selection drops could no
  // longer be reached through its place after SetGraphLists.
  DestroyGraphWindows();
  int digital[kDigitalPlaces], trend[kTrendPlaces];
  for (int p = 0; p < kDigitalPlaces; ++p) digital[p] = dialog->GetDigitalGraph(p);
  for (int p = 0; p < kTrendPlaces; ++p) trend[p] = dialog->GetWaveformGraph(p);
  SetGraphLists(dialog->GetDigitalCount(), digital, dialog->GetWaveformCount(), trend);
  const int selected = dialog->GetCurrentGraph();
  // The selection is one index over both lists, read-outs first. With 3 read-outs and 2 trend
  // graphs 0 to 4 are valid and 4 is the second trend graph; 5 becomes -1, no selection. The check
  // needs the counts of the new lists, so it follows SetGraphLists.
  m_nSelectedGraph = selected >= 0 && selected < m_nNumDigital + m_nNumTrend ? selected : -1;
  PrepareCalculation();
  // A changed order makes the old bands useless, so they are cleared before PlaceNewGraphs hands
  // out places.
  if (dialog->IsOrderChanged()) ClearPlacements();
  PlaceNewGraphs();
  BroadcastAlarms(FALSE);
  if (dialog->IsModified()) m_bModified = TRUE;
  return 1;
}

int CLPWorkspace::EditYScales() {
  tagMODYSCALEARGS args;
  args.pWorkspace = this;
  args.nTrend = m_nNumTrend;
  args.trendPlaces = TrendPlaces();
  return RunListDialog<CWsDlgModYScale>(args, &tagMODYSCALEANSWERS::WasScaleEdited, __LINE__);
}

int CLPWorkspace::EditAlarms() {
  tagMODALARMARGS args;
  args.pWorkspace = this;
  args.nDigital = m_nNumDigital;
  args.digitalPlaces = DigitalPlaces();
  args.nTrend = m_nNumTrend;
  args.trendPlaces = TrendPlaces();
  // The dialog takes the flag the other way round: 1 outside ICU mode.
  args.bNotIcu = m_pDocument->IsIcuMode() ? 0 : 1;
  return RunListDialog<CWsDlgModAlarm>(args, &tagMODALARMANSWERS::WasAlarmEdited, __LINE__);
}

int CLPWorkspace::EditColors() {
  tagMODCOLORARGS args;
  args.pWorkspace = this;
  args.nDigital = m_nNumDigital;
  args.nTrend = m_nNumTrend;
  args.digitalPlaces = DigitalPlaces();
  args.trendPlaces = TrendPlaces();
  return RunListDialog<CWsDlgModColor>(args, &tagMODCOLORANSWERS::WasColorEdited, __LINE__);
}

int CLPWorkspace::EditDigitalFlash() {
  tagMODDIGFLASHARGS args;
  args.pWorkspace = this;
  args.nDigital = m_nNumDigital;
  args.digitalPlaces = DigitalPlaces();
  return RunListDialog<CWsDlgModDigFlash>(args, &tagMODDIGFLASHANSWERS::WasFlashEdited, __LINE__);
}

void CLPWorkspace::EditRefreshRate() {
  CDlgTrendingRate dialog(nullptr, m_nRefreshInterval);
  if (dialog.DoModal() != IDOK) return;
  m_bModified = TRUE;
  m_nRefreshInterval = dialog.GetRate();
}

// Returns 1 when the scale changed and a graph that uses it has a trend place, so the caller
// learns whether the shown graphs are affected. A change that reaches unplaced modules alone is
// kept but returns 0.
int CLPWorkspace::EditColorScale() {
  tagMODCDSARGS args;
  args.nLower = m_nColorLower;
  args.nUpper = m_nColorUpper;
  args.bLinear = m_bColorLinear;
  std::unique_ptr<CWsDlgModCDS> dialog = OpenEditDialog<CWsDlgModCDS>(args, __LINE__);
  if (!dialog || dialog->DoModal() != IDOK) return 0;
  m_bModified = TRUE;
  const int lower = dialog->GetColorMapLow(), upper = dialog->GetColorMapHigh(), linear = dialog->GetLinearAmplitude();
  if (lower == m_nColorLower && upper == m_nColorUpper && linear == m_bColorLinear) return 0;
  SetColorScale(lower, upper, linear);
  // Every colour density spectral array takes the scale, also one that is not placed.
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) {
    CModule* module = m_modules.GetNext(pos);
    int type = 0, montage = 0, channel = 0;
    module->GetTypeAndSource(&type, &montage, &channel);
    if (type == kCdsaType) module->SetColorScale(lower, upper, linear);
  }
  for (int p = 0; p < m_nNumTrend; ++p) {
    int type = 0, montage = 0, channel = 0;
    if (CModule* module = TrendModule(p)) module->GetTypeAndSource(&type, &montage, &channel);
    if (type == kCdsaType) return 1;
  }
  return 0;
}

// ---- One graph ----------------------------------------------------------------------------------------------

CModule* CLPWorkspace::SelectedModule() const {
  // Splits the common index: below m_nNumDigital it is a read-out's place, from there on a trend
  // place after subtracting m_nNumDigital. With 3 read-outs index 4 gives TrendModule(1). The
  // range check also catches -1.
  if (m_nSelectedGraph < 0 || m_nSelectedGraph >= m_nNumDigital + m_nNumTrend) return nullptr;
  return m_nSelectedGraph < m_nNumDigital ? DigitalModule(m_nSelectedGraph) : TrendModule(m_nSelectedGraph - m_nNumDigital);
}

CModule* CLPWorkspace::SelectedTrendModule() const {
  // A selected read-out gives null here. With no read-outs at all, -1 still fails the comparison
  // with 0, so no selection gives null too.
  return m_nSelectedGraph >= m_nNumDigital ? SelectedModule() : nullptr;
}

// Compares names exactly and returns the first match among the placed read-outs, or -1. The result
// is a place in the read-out list, which is also the graph's index in the common numbering.
int CLPWorkspace::FindDigitalPlace(const CString& name) const {
  for (int p = 0; p < m_nNumDigital; ++p)
    if (GetDigitalGraphName(p) == name) return p;
  return -1;
}

// Keeps a limit's sign and bounds its size: 0.00005 becomes 0.0001, -0.00005 becomes -0.0001 and
// 2000000 becomes 999999.99. Zero is returned unchanged, so a range may start or end there.
double CLPWorkspace::ClampYValue(double value) {
  if (value < -kLargestYLimit) return -kLargestYLimit;
  if (value > -kNearestZeroYLimit && value < 0) return -kNearestZeroYLimit;
  if (value > 0 && value < kNearestZeroYLimit) return kNearestZeroYLimit;
  if (value > kLargestYLimit) return kLargestYLimit;
  return value;
}

// Scales both limits about zero, not about the middle of the range, so a limit at zero stays put.
// With a step of 25 the range 0 to 100 becomes 0 to 80 zooming in and 0 to 125 zooming out.
void CLPWorkspace::ZoomGraphY(CModule& module, bool in) {
  double lower = 0, upper = 0;
  int step = 0;
  module.GetYRange(&lower, &upper, &step);
  // The step is a percentage. Read as unsigned it cannot pull the factor below 1, so the division
  // below never meets zero.
  const double factor = 1 + static_cast<UINT>(step) / 100.0;
  lower = ClampYValue(in ? lower / factor : lower * factor);
  upper = ClampYValue(in ? upper / factor : upper * factor);
  // Clamping can make both limits equal: 900000 to 950000 zoomed out by 25 percent ends at
  // 999999.99 twice. The lower limit then moves to 999998.99, so the graph never gets an empty
  // range.
  if (!(upper > lower)) lower = upper - 1;
  module.SetYRange(lower, upper, step);
  m_bModified = TRUE;
}

void CLPWorkspace::ZoomOutSelectedY() {
  CModule* module = SelectedTrendModule();
  if (!module) return Report(__LINE__);
  ZoomGraphY(*module, false);
}

void CLPWorkspace::ZoomInSelectedY() {
  CModule* module = SelectedTrendModule();
  if (!module) return Report(__LINE__);
  ZoomGraphY(*module, true);
}

// True for a selected trend graph of a kind that CanZoomAlone accepts; a selected read-out or no
// selection gives 0. ZoomInY and ZoomOutY rely on it before they call the methods for the selected
// graph, which report a missing one.
int CLPWorkspace::CanZoomSelected() const {
  CModule* module = SelectedTrendModule();
  return module && CanZoomAlone(module->GetGraphType()) ? 1 : 0;
}

// Read-outs have a colour whatever their kind. Among trend graphs the hypnogram and the colour map
// have none to edit.
int CLPWorkspace::HasSelectedColor() const {
  CModule* module = SelectedModule();
  if (!module) return 0;
  if (m_nSelectedGraph < m_nNumDigital) return 1;
  const int kind = module->GetGraphType();
  return kind == kHypnogramGraph || kind == kColorMapGraph ? 0 : 1;
}

// A selected graph that can zoom alone takes the whole command. Otherwise, also when a graph of
// another kind is selected, the trend graphs zoom together, except the presence, hypnogram and
// body position kinds.
void CLPWorkspace::ZoomInY() {
  if (CanZoomSelected()) return ZoomInSelectedY();
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    if (!module) continue;
    const int kind = module->GetGraphType();
    if (kind != kPresenceGraph && kind != kHypnogramGraph && kind != kBodyPositionGraph) ZoomGraphY(*module, true);
  }
}

void CLPWorkspace::ZoomOutY() {
  if (CanZoomSelected()) return ZoomOutSelectedY();
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    if (!module) continue;
    const int kind = module->GetGraphType();
    if (kind != kPresenceGraph && kind != kHypnogramGraph && kind != kBodyPositionGraph) ZoomGraphY(*module, false);
  }
}

// Shared by the edit of the selected graph and the edit by name. It returns true after OK, whether
// or not the values differ, and leaves notifying the graphs to the caller.
bool CLPWorkspace::EditYScaleOf(CModule& module) {
  double lower = 0, upper = 0;
  int step = 0;
  module.GetYRange(&lower, &upper, &step);
  tagYSCALEEDITARGS args;
  args.strLower.Format("%g", lower);
  args.strUpper.Format("%g", upper);
  args.strStep.Format("%d", step);
  std::unique_ptr<CWsDlgModYScaleEdit> dialog = OpenEditDialog<CWsDlgModYScaleEdit>(args, __LINE__);
  if (!dialog || dialog->DoModal() != IDOK) return false;
  module.SetYRange(dialog->GetYMin(), dialog->GetYMax(), dialog->GetYIncrement());
  m_bModified = TRUE;
  return true;
}

void CLPWorkspace::EditSelectedYScale() {
  CModule* module = SelectedTrendModule();
  if (!module) return Report(__LINE__);
  EditYScaleOf(*module);
}

void CLPWorkspace::EditYScaleByName(const CString& name) {
  const int place = FindTrendPlace(name);
  CModule* module = place >= 0 ? TrendModule(place) : nullptr;
  // An unknown name ends here as well, because place -1 leaves the module null.
  if (!module || !CanZoomAlone(module->GetGraphType())) return Report(__LINE__);
  if (EditYScaleOf(*module)) NotifyGraphs();
}

// Prefers the registered colour dialog and falls back on the system's when none is registered. If
// the registered one cannot be created there is no second try. On false *chosen is left untouched.
bool CLPWorkspace::ChooseColor(COLORREF initial, COLORREF* chosen) {
  if (CModuleDialogs::IsRegistered<CWsDlgLPColor>()) {
    tagLPCOLORARGS args;
    args.crInitial = initial;
    args.dwFlags = CC_RGBINIT;
    std::unique_ptr<CWsDlgLPColor> dialog = CModuleDialogs::Create<CWsDlgLPColor>(args);
    if (!dialog || dialog->DoModal() != IDOK) return false;
    *chosen = dialog->GetColor();
    return true;
  }
  // CC_RGBINIT makes the dialog start with the initial colour selected.
  CColorDialog dialog(initial, CC_RGBINIT, nullptr);
  if (dialog.DoModal() != IDOK) return false;
  *chosen = dialog.GetColor();
  return true;
}

void CLPWorkspace::EditSelectedColor() {
  CModule* module = SelectedModule();
  if (!module) return Report(__LINE__);
  COLORREF color = 0;
  if (!ChooseColor(module->GetColor(), &color)) return;
  module->SetColor(color);
  m_bModified = TRUE;
}

void CLPWorkspace::EditColorByName(const CString& name) {
  // FindGraph's index counts across both lists, so it is split below in the same way as in
  // SelectedModule.
  const int graph = FindGraph(name);
  if (graph < 0) return Report(__LINE__);
  CModule* module = graph < m_nNumDigital ? DigitalModule(graph) : TrendModule(graph - m_nNumDigital);
  if (!module) return;
  COLORREF color = 0;
  if (!ChooseColor(module->GetColor(), &color)) return;
  try {
    module->SetColor(color);
  } catch (CException* e) {
    // The framework throws its exceptions as heap objects, so the handler has to delete this one.
    // Returning here leaves the workspace unmodified and the graphs without a notification.
    e->Delete();
    ::Beep(kRefusedTone, kRefusedToneLength);
    return;
  }
  m_bModified = TRUE;
  NotifyGraphs();
}

void CLPWorkspace::EditDigitalFlashByName(const CString& name) {
  const int place = FindDigitalPlace(name);
  CModule* module = place >= 0 ? DigitalModule(place) : nullptr;
  if (!module || module->GetGraphType() != kReadoutGraph) return Report(__LINE__);
  // The alarm limits are read for the dialog alone. After OK just the flash setting is written
  // back; the limits stay as they were.
  int flash = 0, t1 = 0, t2 = 0;
  double upper = 0, lower = 0;
  module->GetDigitalFlash(&flash);
  module->GetAlarmSettings(&upper, &lower, &t1, &t2);
  tagDIGFLASHEDITARGS args;
  args.bFlash = flash;
  args.dUpper = upper;
  args.dLower = lower;
  std::unique_ptr<CWsDlgDigFlashEdit> dialog = OpenEditDialog<CWsDlgDigFlashEdit>(args, __LINE__);
  if (!dialog || dialog->DoModal() != IDOK) return;
  module->SetDigitalFlash(dialog->GetFlashEnabled());
  m_bModified = TRUE;
  NotifyGraphs();
}

// An unknown name gives an empty text and no report.
CString CLPWorkspace::GetGraphDescription(const CString& name) const {
  CString description;
  if (CModule* module = FindModuleByName(name)) module->GetDescription(description);
  return description;
}

// ---- Moving, removing and inserting graphs -------------------------------------------------------------------

void CLPWorkspace::FollowSwap(int a, int b) {
  // Keeps the selection on the same graph, not on the same place. Both arguments are indexes in
  // the common numbering: after swapping 1 and 2 a selection of 1 becomes 2, and a selection of 4
  // stays.
  if (m_nSelectedGraph == a)
    m_nSelectedGraph = b;
  else if (m_nSelectedGraph == b)
    m_nSelectedGraph = a;
}

// Needs left and left + 1 to be occupied places and does not check it; the two move commands do.
// Read-out places need no offset for FollowSwap.
void CLPWorkspace::SwapDigitalGraphs(int left) {
  std::swap(m_digitalPlaces[left], m_digitalPlaces[left + 1]);
  FollowSwap(left, left + 1);
  m_bModified = TRUE;
  NotifyGraphs();
}

void CLPWorkspace::SwapTrendGraphs(int upper) {
  CModule* above = TrendModule(upper);
  CModule* below = TrendModule(upper + 1);
  if (!above || !below) return;
  // The pair keeps its band: the lower graph starts where the upper one started, and the upper one ends
  // where the lower one ended.
  double aboveTop = 0, aboveHeight = 0, belowTop = 0, belowHeight = 0;
  // Example: the upper graph has top 0 and height 0.3, the lower one top 0.3 and height 0.2. The
  // lower graph then gets top 0 with height 0.2, the upper one top 0.3 + 0.2 - 0.3 = 0.2 with
  // height 0.3. Both placements are read before either is written.
  above->GetPlacement(&aboveTop, &aboveHeight);
  below->GetPlacement(&belowTop, &belowHeight);
  below->SetPlacement(aboveTop, belowHeight);
  above->SetPlacement(belowTop + belowHeight - aboveHeight, aboveHeight);
  std::swap(m_trendPlaces[upper], m_trendPlaces[upper + 1]);
  // Trend places follow the read-outs in the common numbering, hence the offset.
  FollowSwap(m_nNumDigital + upper, m_nNumDigital + upper + 1);
  // The last trend graph carries the time axis and the scroll bar.
  if (upper + 1 == m_nNumTrend - 1) {
    // When the swap touches the last place another graph must carry the axis, so the windows are
    // made anew. The stored range, cursor and section go back to the graphs afterwards, once the
    // new windows exist.
    CreateGraphWindows(FALSE);
    ApplyViewState(m_nSectionFlag);
  }
  m_bModified = TRUE;
  NotifyGraphs();
}

void CLPWorkspace::MoveDigitalGraphUp(const CString& name) {
  const int place = FindDigitalPlace(name);
  // Covers two cases at once: 0 is already the first place and -1 is an unknown name.
  if (place > 0) SwapDigitalGraphs(place - 1);
}

void CLPWorkspace::MoveDigitalGraphDown(const CString& name) {
  const int place = FindDigitalPlace(name);
  if (place >= 0 && place + 1 < m_nNumDigital) SwapDigitalGraphs(place);
}

void CLPWorkspace::MoveTrendGraphUp(const CString& name) {
  const int place = FindTrendPlace(name);
  if (place > 0) SwapTrendGraphs(place - 1);
}

void CLPWorkspace::MoveTrendGraphDown(const CString& name) {
  const int place = FindTrendPlace(name);
  // The check for -1 is needed on its own here, since -1 + 1 would pass the comparison with the
  // count.
  if (place >= 0 && place + 1 < m_nNumTrend) SwapTrendGraphs(place);
}

// Takes a graph off its place and closes the gap; the module itself stays in the workspace and can
// be inserted again. The read-outs are searched first, so a name found in both lists removes the
// read-out.
void CLPWorkspace::RemoveGraph(const CString& name) {
  int place = FindDigitalPlace(name);
  const bool digital = place >= 0;
  if (!digital) place = FindTrendPlace(name);
  if (place < 0) return;
  int* places = digital ? m_digitalPlaces : m_trendPlaces;
  int& count = digital ? m_nNumDigital : m_nNumTrend;
  const int size = digital ? kDigitalPlaces : kTrendPlaces;
  const int graph = digital ? place : m_nNumDigital + place;
  // Has to be worked out before the count drops, or the comparison would refer to the shortened
  // list.
  const bool lastTrend = !digital && place == m_nNumTrend - 1;
  if (CModule* module = GetModule(places[place])) module->DestroyGraphWindow();
  // Moves the later entries one place down and marks the freed last place with -1. Removing place
  // 1 from 4, 7, 2, -1 leaves 4, 2, -1, -1.
  std::copy(places + place + 1, places + size, places + place);
  places[size - 1] = -1;
  --count;
  // The selection is dropped with its graph and moves down for a graph behind it. Removing a
  // read-out also shifts the trend graphs' indexes, because they are counted from the end of the
  // read-outs.
  if (m_nSelectedGraph == graph)
    m_nSelectedGraph = -1;
  else if (m_nSelectedGraph > graph)
    --m_nSelectedGraph;
  m_bModified = TRUE;
  PlaceNewGraphs();
  BroadcastAlarms(FALSE);
  CollectSourceChannels();
  if (lastTrend) {
    CreateGraphWindows(FALSE);
    ApplyViewState(m_nSectionFlag);
  }
  NotifyGraphs();
}

// Places a module that has no place yet, found by its name among the candidates of the wanted
// list. The point decides the place and is compared with the graphs' rectangles, so it must use
// the same coordinates.
void CLPWorkspace::InsertGraph(BOOL digital, int x, int y, const CString& name) {
  int candidates = 0;
  const int* indexes = nullptr;
  if (digital)
    GetUnplacedDigitalModules(&candidates, &indexes);
  else
    GetUnplacedTrendModules(&candidates, &indexes);
  int index = -1;
  for (int c = 0; c < candidates && index < 0; ++c) {
    CString candidate;
    GetModule(indexes[c])->GetName(candidate);
    if (candidate == name) index = indexes[c];
  }
  int* places = digital ? m_digitalPlaces : m_trendPlaces;
  int& count = digital ? m_nNumDigital : m_nNumTrend;
  const int size = digital ? kDigitalPlaces : kTrendPlaces;
  // The view offers a candidate only while its list has a free place.
  if (index < 0 || count >= size) return Report(__LINE__);

  m_dCursor = 0;
  CWaitCursor wait;
  DestroyGraphWindows();
  // The end of the list is the default. The searches below run while it still holds, so they stop
  // at the first graph that fits.
  int at = count;
  if (count > 0 && digital) {
    // Below the read-out row: at the end; else before the first read-out reaching the point.
    if (y <= DigitalModule(0)->GetGraphRect().bottom)
      for (int p = 0; p < count && at == count; ++p)
        if (DigitalModule(p)->GetGraphRect().right >= x) at = p;
  } else if (count > 0) {
    // A point in or above the read-out row puts the graph first. Otherwise it goes before the
    // first trend graph whose bottom edge reaches the point, or to the end below them all.
    const LONG rowBottom = m_nNumDigital > 0 ? DigitalModule(0)->GetGraphRect().bottom : 0;
    if (y <= rowBottom) {
      at = 0;
    } else {
      for (int p = 0; p < count && at == count; ++p)
        if (TrendModule(p)->GetGraphRect().bottom >= y) at = p;
    }
  }
  // Copies from the back because the ranges overlap. Inserting at 1 into 4, 7, 2 first gives 4, 7,
  // 7, 2, then place 1 is overwritten. The check of count against size guarantees the extra place.
  std::copy_backward(places + at, places + count, places + count + 1);
  places[at] = index;
  ++count;
  const int graph = digital ? at : m_nNumDigital + at;
  // Graphs at or behind the new index moved up by one, and the selection goes with them. No
  // selection, -1, stays, since the new index is at least 0.
  if (m_nSelectedGraph >= graph) ++m_nSelectedGraph;

  PlaceNewGraphs();
  BroadcastAlarms(FALSE);
  PrepareCalculation();
  if (CMainFrame* main = CMainFrame::Get())
    if (auto* child = dynamic_cast<CChildFrame*>(main->MDIGetActive())) child->UpdateGraphMenu(TRUE);
  // SetTool reaches placed graphs, so the inserted one has to be given the current tool here.
  ForEachGraph([this](CModule& module) { module.SetCurrentTool(m_nCurrentTool); });
  m_bModified = TRUE;
  NotifyGraphs();
}

// Graphs that no longer fit the recording go first. Those whose montage reads -1 then have their
// calculation state set to 0, which must happen before PrepareCalculation looks at the graphs that
// remain.
void CLPWorkspace::RecalculateTrends() {
  RemoveIncompatibleGraphs();
  ForEachGraph([](CModule& module) {
    int type = 0, montage = 0, channel = 0;
    module.GetTypeAndSource(&type, &montage, &channel);
    if (montage == -1) module.SetCalcState(0);
  });
  PrepareCalculation();
}

// ---- Printing -----------------------------------------------------------------------------------------------

int CLPWorkspace::GetPrintSeconds() const {
  // Without a marked section the length read so far is printed, or 0 without a file manager.
  if (!IsSectionMarked()) {
    CSigFileManager* manager = m_pDocument->GetSigFileManager();
    return manager ? manager->GetDuration() : 0;
  }
  // Both ends of the section count, so 10 to 19 is 10 seconds, and 10 to 19.5 gives 10.5, which
  // becomes 10.
  double from = 0, to = 0;
  if (CModule* module = TrendModule(0)) module->GetRectSection(&from, &to);
  // Truncated toward zero.
  return SaturatingCast<int>(to - from + 1);
}

CFont* CLPWorkspace::GetPrintBaseFont(CDC* dc) {
  if (m_nNumTrend == 0) {
    Report(__LINE__);
    return nullptr;
  }
  CModule* module = TrendModule(0);
  return module ? module->GetPrBaseFont(dc) : nullptr;
}

// Turns the placements, fractions of the height shared by the graphs, into page rectangles. The
// time axis is taken off the height first and given to the last graph at the end.
void CLPWorkspace::BeginPrinting(CDC* dc, CPrintInfo* info, int top, int right, int bottom) {
  if (m_nNumTrend == 0) return Report(__LINE__);
  const long long axis = TrendModule(m_nNumTrend - 1)->PrGetXAxisPlacement(dc);
  // The bottom row belongs to the page, hence the 1: top 0, bottom 1049 and an axis of 50 leave
  // 1000 rows.
  const double usable = static_cast<double>(bottom) - top - axis + 1;
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    double place = 0, share = 0;
    module->GetPlacement(&place, &share);
    // Edges are rounded to the nearest row and the lower one is inclusive. With 1000 usable rows
    // from 0, place 0.25 and share 0.5 give 250 to 749, so a neighbour at 0.75 starts at 750
    // without overlap.
    const double y0 = top + std::floor(usable * place + 0.5);
    double y1 = y0 + std::floor(usable * share + 0.5) - 1;
    // With place 0.75 and share 0.25 the last graph would end at 999; the axis of 50 takes it to
    // 1049, the bottom of the page.
    if (p == m_nNumTrend - 1) y1 += static_cast<double>(axis);
    // The arithmetic stays in double up to here, so large coordinates are limited to the range of
    // LONG instead of overflowing.
    const RECT rect{0, SaturatingCast<LONG>(y0), right, SaturatingCast<LONG>(y1)};
    module->OnBeginPrinting(dc, info, rect, 0);
  }
}

// OnPrint is handed no rectangle: the graphs were given theirs in BeginPrinting, which therefore
// has to run first.
void CLPWorkspace::PrintGraphs(CDC* dc, CPrintInfo* info) {
  if (m_nNumTrend == 0) return Report(__LINE__);
  for (int p = 0; p < m_nNumTrend; ++p)
    if (CModule* module = TrendModule(p)) module->OnPrint(dc, info);
}
