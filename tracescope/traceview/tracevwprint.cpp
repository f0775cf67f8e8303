// Printing of the trace view: the print choices of the process and the pagination of a print job.
#include "tracescope/traceview/tracevwprint.h"

#include <algorithm>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/ui/frameids.h"
#include "platform/ui/preview.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/printdialogs.h"
#include "tracescope/traceview/pageunits.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

CTracePrintState& CTracePrintState::Get() {
  static CTracePrintState state;
  return state;
}

namespace {

// Display points per record on paper, whatever the record length.
constexpr int kPaperPointsPerRecord = 64;

// The samples of the time scale a paper page spans: seconds per page, or the paper width at the speed.
int PaperSamples(const CDspFile* file, BOOL timeScaleMMs, UINT speed, UINT secondsPerPage, double widthMm) {
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return 0;
  const double seconds = timeScaleMMs ? (speed ? widthMm / speed : 0.0) : secondsPerPage;
  return static_cast<int>(fileSet->GetTrueFrequency() * seconds);
}

}  // namespace

int CTraceView::GetPrintRecordsPerPage(int pageWidth, double widthMm) const {
  const CDspFile* file = GetDspFile();
  const int spr = UnitsOf(file).spr;
  const int records = m_bShowAllData
                          ? pageWidth / spr
                          : PaperSamples(file, m_bTimeScaleMMs, m_nSpeed, m_nSecondsPerPage, widthMm) / spr;
  return std::max(records, 1);
}

int CTraceView::GetPrintPageExtent(int pageWidth, double widthMm) const {
  if (m_bShowAllData) return pageWidth;
  const CDspFile* file = GetDspFile();
  const LONGLONG samples = PaperSamples(file, m_bTimeScaleMMs, m_nSpeed, m_nSecondsPerPage, widthMm);
  return static_cast<int>(samples * kPaperPointsPerRecord / UnitsOf(file).spr);
}

int CTraceView::GetPrintPointsPerSecond() const {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return 0;
  return static_cast<int>(fileSet->GetTrueFrequency() * kPaperPointsPerRecord / UnitsOf(file).spr);
}

namespace {

// The selections of the recording as runs of records joined at record boundaries.
std::vector<PRINTPIECE> SelectionRuns(const CVSigFile* fileSet) {
  std::vector<PRINTPIECE> runs;
  if (!fileSet || !fileSet->HasSelections()) return runs;
  int position = 1;
  do {
    const SELECTION run = fileSet->GetNextSelectionRun(&position);
    if (run.nLast >= run.nFirst) runs.push_back({static_cast<int>(run.nFirst), static_cast<int>(run.nLast)});
  } while (position != 0);
  return runs;
}

}  // namespace

void CTraceView::GetPrintPagePieces(int page, int records, std::vector<PRINTPIECE>& pieces) const {
  pieces.clear();
  const CDspFile* file = GetDspFile();
  if (page < 1 || records < 1 || !file) return;
  const int total = UnitsOf(file).records;
  const LONGLONG start = static_cast<LONGLONG>(page - 1) * records;
  if (!m_bPrintSelection) {
    const LONGLONG first = start + m_nPrintFirstRecord;
    // Records past the recording's end are not drawn.
    const LONGLONG last = std::min<LONGLONG>(first + records - 1, total - 1);
    if (first >= 0 && first <= last) pieces.push_back({static_cast<int>(first), static_cast<int>(last)});
    return;
  }
  // Positions run through the selections laid end to end; page p covers (p - 1) * R to p * R - 1.
  const std::vector<PRINTPIECE> runs = SelectionRuns(file->GetVSigFile());
  const LONGLONG end = start + records;
  LONGLONG runStart = 0;
  for (const PRINTPIECE& run : runs) {
    const LONGLONG length = static_cast<LONGLONG>(run.nLast) - run.nFirst + 1;
    const LONGLONG runEnd = runStart + length;
    if (runEnd > start && runStart < end) {
      const LONGLONG from = std::max(start, runStart) - runStart;
      const LONGLONG to = std::min(end, runEnd) - runStart - 1;
      pieces.push_back({run.nFirst + static_cast<int>(from), run.nFirst + static_cast<int>(to)});
    }
    if (runEnd >= end) break;
    runStart = runEnd;
  }
}

int CTraceView::CountPrintSelectionPages(int records) const {
  if (records < 1) return 0;
  const CDspFile* file = GetDspFile();
  LONGLONG total = 0;
  for (const PRINTPIECE& run : SelectionRuns(file ? file->GetVSigFile() : nullptr))
    total += static_cast<LONGLONG>(run.nLast) - run.nFirst + 1;
  return static_cast<int>((total + records - 1) / records);
}

namespace {

constexpr const char* kPrintNoFilter = "<NONE>";
constexpr int kFilterTypes = 32;
constexpr UINT kUnits = 16;

struct FilterSet {
  CString low;
  CString high;
  BOOL notch = FALSE;
  bool operator==(const FilterSet& other) const {
    return low == other.low && high == other.high && (notch != 0) == (other.notch != 0);
  }
};

bool IsFilterText(const CString& text) { return text != kPrintNoFilter && text != "---"; }

// The channel's own filters when it has them, else those of its type (a type beyond the table, after the
// display file's report, has none).
FilterSet FiltersOf(const CDspFile& file, const CLogicalMontage& montage, int channel) {
  FilterSet set;
  if (file.GetFiltersOn(channel)) {
    set.low = file.GetLowFilter(channel);
    set.high = file.GetHighFilter(channel);
    set.notch = file.GetNotchOn(channel);
    return set;
  }
  const int type = static_cast<int>(montage.GetType(static_cast<UINT>(channel)));
  if (type > kFilterTypes) {
    file.GetNotchOfType(type);
    set.low = set.high = kPrintNoFilter;
    return set;
  }
  set.low = file.GetLowFilterOfType(type);
  set.high = file.GetHighFilterOfType(type);
  set.notch = file.GetNotchOfType(type);
  return set;
}

}  // namespace

void CTraceView::BuildPrintFilterSummaries() {
  m_strCommonLF = m_strCommonHF = kPrintNoFilter;
  m_bCommonNotch = FALSE;
  m_arrChannelFilterText.RemoveAll();
  const CDspFile* file = m_pDrawInfo && m_pDrawInfo->m_pDspFile ? m_pDrawInfo->m_pDspFile : GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return;
  const int channels = static_cast<int>(montage->GetNumChannels());
  std::vector<FilterSet> sets;
  for (int c = 0; c < channels; ++c) sets.push_back(FiltersOf(*file, *montage, c));
  // The combination counted most often; the later one wins a tie.
  std::vector<std::pair<FilterSet, int>> counts;
  for (const FilterSet& set : sets) {
    if (set.low == kPrintNoFilter && set.high == kPrintNoFilter && !set.notch) continue;
    auto found = std::find_if(counts.begin(), counts.end(), [&set](const auto& entry) { return entry.first == set; });
    if (found == counts.end()) {
      counts.emplace_back(set, 1);
    } else {
      // Moved to the back: the combination met last in channel order wins among equal counts.
      auto entry = *found;
      ++entry.second;
      counts.erase(found);
      counts.push_back(entry);
    }
  }
  const FilterSet* common = nullptr;
  int best = 0;
  for (const auto& entry : counts) {
    if (entry.second >= best) {
      best = entry.second;
      common = &entry.first;
    }
  }
  FilterSet commonSet;
  commonSet.low = commonSet.high = kPrintNoFilter;
  if (common) commonSet = *common;
  m_strCommonLF = commonSet.low;
  m_strCommonHF = commonSet.high;
  m_bCommonNotch = commonSet.notch;
  for (const FilterSet& set : sets) {
    if (!IsFilterText(set.low) && !IsFilterText(set.high) && !set.notch)
      m_arrChannelFilterText.Add("---");
    else
      m_arrChannelFilterText.Add(KvtLoadString(set == commonSet ? 61415 : 61416));
  }
}

CString CTraceView::GetReferenceSensitivity(float& value, UINT& unit) const {
  value = 0.0f;
  unit = 0;
  const CDspFile* file = m_pDrawInfo && m_pDrawInfo->m_pDspFile ? m_pDrawInfo->m_pDspFile : GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return CString();
  // The shown rows' sensitivities by unit; rows of a unit outside the table are not counted.
  std::vector<float> byUnit[kUnits + 1];
  for (int row = 0; row < file->GetNumShownRows(); ++row) {
    const int channel = file->GetRowChannel(row);
    const UINT u = montage->GetUnit(static_cast<UINT>(channel));
    if (u >= 1 && u <= kUnits) byUnit[u].push_back(file->GetSensitivity(channel));
  }
  for (UINT u = 1; u <= kUnits; ++u)
    if (byUnit[u].size() > (unit ? byUnit[unit].size() : 0)) unit = u;
  if (!unit) return CString();
  // The sensitivity that occurs most often among the unit's rows, the first in row order among equals.
  const std::vector<float>& values = byUnit[unit];
  std::ptrdiff_t best = 0;
  for (float v : values) {
    const std::ptrdiff_t n = std::count(values.begin(), values.end(), v);
    if (n > best) {
      best = n;
      value = v;
    }
  }
  CString text;
  text.Format("%d %s", static_cast<int>(value * 10.0f), KvtGetUnitName(unit));
  return text;
}

// ---- The print run ------------------------------------------------------------------------------------

namespace {

// TrueType clipping always.
constexpr BYTE kClipTrueTypeAlways = 2 << 4;

void MakePrintFont(CFont& font, int characterHeight, int weight, BYTE clip) {
  font.DeleteObject();
  font.CreateFont(-characterHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, clip,
                  PROOF_QUALITY, 6, "Arial");
}

void MeasureFont(CDC* pDC, CFont& font, TEXTMETRIC* tm) {
  CFont* old = pDC->SelectObject(&font);
  pDC->GetTextMetrics(tm);
  pDC->SelectObject(old);
}

CMainFrame* MainFrameOf() { return GetMainFrameWnd(); }

// The width of the traces on paper in millimetres: the part of the page rectangle they take, not the whole
// printable width, which also holds the channel labels, so that a page at so many mm/s shows that many on
// the paper.
double PrintWidthMm(CDC* pDC, int pixels) {
  const int dpi = pDC->GetDeviceCaps(LOGPIXELSX);
  return dpi > 0 ? pixels * 25.4 / dpi : 0.0;
}

}  // namespace

void CTraceView::OnPrintCommand() {
  ++CMainFrame::CloseAllowance();
  CTracePrintState::Get().m_nPrintRequest = 1;
  m_DROList.RemoveAll();
  CView::OnFilePrint();
}

void CTraceView::OnPrintDirect() {
  // The whole record sequence as a selection, printed on the application's printer without a dialog.
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return;
  const PageUnits u = UnitsOf(file);
  const LONGLONG last = static_cast<LONGLONG>(u.records) * u.spr - 1;
  if (last > 0) fileSet->AddSelection(0, static_cast<LONG>(std::min<LONGLONG>(last, 0x7FFFFFFF)), 0);
  CView::OnFilePrint();
}

void CTraceView::OnPrintPreviewCommand() {
  CMainFrame* main = MainFrameOf();
  if (main) main->SetFullScreen(TRUE);
  auto* state = new CPrintPreviewState;
  if (!DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, this, RUNTIME_CLASS(CPreviewView), state)) {
    delete state;
    // The preview did not start: the frame as it was.
    if (main) main->SetFullScreen(FALSE);
  }
}

void CTraceView::OnPrintFromPreview() { CView::OnFilePrint(); }

void CTraceView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CView* pView) {
  CView::OnEndPrintPreview(pDC, pInfo, point, pView);
  if (CMainFrame* main = MainFrameOf()) main->SetFullScreen(FALSE);
  CMainFrame::PrintPreviewFlag() = FALSE;
}

BOOL CTraceView::OnPreparePrinting(CPrintInfo* pInfo) {
  if (CSigApp* app = GetSigApp()) app->SetLandscapeOnce();
  delete pInfo->m_pPD;
  pInfo->m_pPD = new CMyPrintDialog(FALSE, PD_NOSELECTION | PD_NOPAGENUMS, nullptr);
  DWORD& flags = pInfo->m_pPD->m_pd.Flags;
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const BOOL selections = fileSet && fileSet->HasSelections();
  if (selections) {
    flags |= PD_SELECTION | PD_NOPAGENUMS;
    m_bPrintSelection = TRUE;
  } else {
    flags |= PD_PAGENUMS | PD_NOSELECTION;
    m_bPrintSelection = FALSE;
  }
  const CTracePrintState& state = CTracePrintState::Get();
  if (state.m_nPrintRequest == 2 && selections && !state.m_bPreviewSelection) {
    flags |= PD_PAGENUMS | PD_NOSELECTION;
    m_bPrintSelection = FALSE;
  }
  return DoPreparePrinting(pInfo);
}

void CTraceView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
  CDspFile* screenFile = GetDspFile();
  if (!screenFile || !m_pLayout || !pInfo || !pInfo->m_pPD) return;
  pDC->SetMapMode(MM_TEXT);
  const int width = pDC->GetDeviceCaps(HORZRES);
  const int height = pDC->GetDeviceCaps(VERTRES);
  const int s = std::min(width, height);
  // 1. The print set with its own display file.
  delete m_pPrintDrawInfo;
  auto* info = new TRACEPRINTINFO;
  m_pPrintDrawInfo = info;
  m_nPrintFirstRecord = m_DrawInfo.m_nFirstRecord;
  info->m_pDspFile = CDspFile::Clone(screenFile, this);
  info->m_pDspFile->SetPointsPerRecord(kPaperPointsPerRecord);
  info->m_nFirstRecord = m_nPrintFirstRecord;
  // 2. Fonts.
  MakePrintFont(info->m_fontHeader, 15 * s / 1000, FW_NORMAL, kClipTrueTypeAlways);
  MeasureFont(pDC, info->m_fontHeader, &info->m_tmHeader);
  MakePrintFont(info->m_font2, 12 * s / 1000, FW_NORMAL, kClipTrueTypeAlways);
  MeasureFont(pDC, info->m_font2, &info->m_tmFont2);
  MakePrintFont(info->m_font3, 84 * s / 1000, FW_LIGHT, CLIP_DEFAULT_PRECIS);
  // 3. The label column: the widest label as the channel bar formats it.
  int labelWidth = 0;
  CChannelBar* bar = GetChannelBar();
  const CLogicalMontage* montage = screenFile->GetMontage();
  if (bar && bar->GetStyle() != 0 && montage) {
    CFont* old = pDC->SelectObject(&info->m_fontHeader);
    for (UINT i = 0; i < montage->GetNumChannels(); ++i) {
      const int c = static_cast<int>(i);
      const CString label = bar->GetFormatedLabel(i, montage->GetLabel(i), montage->GetFrequency(i),
                                                  screenFile->GetSensitivity(c), montage->GetUnit(i),
                                                  montage->GetType(i));
      labelWidth = std::max(labelWidth, static_cast<int>(pDC->GetTextExtent(label).cx));
    }
    pDC->SelectObject(old);
    labelWidth += info->m_tmHeader.tmAveCharWidth;
  }
  // 4. Rectangles.
  const int th = info->m_tmHeader.tmHeight;
  info->m_rcHeader.SetRect(0, 0, width, th * 110 / 100);
  info->m_rcFooter.SetRect(0, height - th * 210 / 100, width, height);
  info->m_rcLabels.SetRect(0, info->m_rcHeader.bottom, labelWidth, info->m_rcFooter.top);
  // 5. Selection or numbered pages.
  m_bPrintSelection = (pInfo->m_pPD->m_pd.Flags & PD_PAGENUMS) == 0;
  m_DROList.RemoveAll();
  // 6. The paper layout; the screen's is kept.
  delete m_pScreenLayout;
  m_pScreenLayout = new CVerticalLayout(*m_pLayout);
  m_pLayout->SetTextHeight(80);
  m_pLayout->SetEventBarHeight(80);
  m_pLayout->SetClientHeight(info->m_rcFooter.top - info->m_rcHeader.bottom, 0);
  m_pLayout->SetClientTop(static_cast<UINT>(info->m_rcHeader.bottom));
  m_pLayout->RecalculateBands();
  UINT sectionsTop = static_cast<UINT>(info->m_rcHeader.bottom), sectionsBottom = sectionsTop;
  m_pLayout->GetSectionsBand(sectionsTop, sectionsBottom);
  const int pageBottom = info->m_rcFooter.top - 150;
  info->m_rcSectionStrip.SetRect(labelWidth, static_cast<int>(sectionsTop), width, static_cast<int>(sectionsBottom));
  info->m_rcPage.SetRect(labelWidth, static_cast<int>(sectionsBottom), width, pageBottom);
  m_pLayout->SetTracesBand(sectionsBottom, static_cast<UINT>(std::max(pageBottom, static_cast<int>(sectionsBottom))));
  // 7. Vertical pixels per millimetre, whole.
  info->m_fPixelsPerMmY = static_cast<float>(static_cast<int>(pDC->GetDeviceCaps(LOGPIXELSY) / 25.4 + 0.5));
  // 8. The filter summaries.
  BuildPrintFilterSummaries();
  // 9. A run from the preview takes the choices made before it.
  CTracePrintState& state = CTracePrintState::Get();
  if (state.m_nPrintRequest == 2) {
    PRINTDLG& pd = pInfo->m_pPD->m_pd;
    if (state.m_dwRememberedFlags) {
      pd.Flags = (pd.Flags & PD_RETURNDC) | state.m_dwRememberedFlags;
      pd.nFromPage = state.m_nRememberedFromPage;
      pd.nToPage = state.m_nRememberedToPage;
      pd.nCopies = state.m_nRememberedCopies;
    }
    CMainFrame::PrintPreviewFlag() = TRUE;
  }
  // 10. The page range.
  pInfo->SetMinPage(1);
  pInfo->SetFromPage(1);
  int last = 1;
  if (m_bPrintSelection) {
    // The pages' span as the pages themselves take it: the traces' width left of the notes.
    const int traces = GetPrintTracesWidth(pDC);
    last = CountPrintSelectionPages(GetPrintRecordsPerPage(traces, PrintWidthMm(pDC, traces)));
  } else {
    last = pInfo->m_pPD->m_pd.nToPage;
  }
  last = std::max(last, 1);
  pInfo->SetMaxPage(static_cast<UINT>(last));
  pInfo->SetToPage(static_cast<UINT>(last));
}

void CTraceView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  if (!m_pPrintDrawInfo || !m_pPrintDrawInfo->m_pDspFile || !pInfo) return;
  // 1. What the screen shows per channel and per type since the job began.
  CDspFile* screenFile = m_DrawInfo.m_pDspFile;
  CDspFile* printFile = m_pPrintDrawInfo->m_pDspFile;
  const CLogicalMontage* montage = screenFile ? screenFile->GetMontage() : nullptr;
  const int channels = montage ? static_cast<int>(montage->GetNumChannels()) : 0;
  for (int c = 0; c < channels; ++c) {
    printFile->SetGridOn(c, screenFile->GetGridOn(c));
    printFile->SetWideChannel(c, screenFile->IsWideChannel(c));
    printFile->SetDigitalROOn(c, screenFile->GetDigitalROOn(c));
  }
  for (int t = 1; t <= CDspFile::kNumTypes; ++t) {
    printFile->RemoveGridLines(t);
    for (int i = 0; i < screenFile->GetNumGridLines(t); ++i) printFile->AddGridLine(t, screenFile->GetGridLineAt(t, i));
  }
  // 2. The page on the print set.
  m_pDrawInfo = m_pPrintDrawInfo;
  PrintHeader(pDC, static_cast<int>(pInfo->m_nCurPage));
  PrintPage(pDC, static_cast<int>(pInfo->m_nCurPage));
  m_pDrawInfo = &m_DrawInfo;
}

void CTraceView::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) {
  if (m_pPrintDrawInfo) {
    CDspFile::Destroy(m_pPrintDrawInfo->m_pDspFile);
    delete m_pPrintDrawInfo;
    m_pPrintDrawInfo = nullptr;
  }
  m_pDrawInfo = &m_DrawInfo;
  // The run keeps its printer context; the dialog goes.
  if (pInfo) {
    delete pInfo->m_pPD;
    pInfo->m_pPD = nullptr;
  }
  if (m_pScreenLayout) {
    *m_pLayout = *m_pScreenLayout;
    delete m_pScreenLayout;
    m_pScreenLayout = nullptr;
  }
  // A print that is not a preview ends with no preview on the screen.
  if (pInfo && !pInfo->m_bPreview) CMainFrame::PrintPreviewFlag() = FALSE;
  // The read-outs and tips of the page come back with the next paint.
  m_bRedrawPage = TRUE;
  if (GetSafeHwnd()) {
    Invalidate(FALSE);
    SetFocus();
  }
}

// ---- The printed page ---------------------------------------------------------------------------------

namespace {

CString Loaded(UINT id) { return KvtLoadString(id); }

// "---" for a text that names no filter.
CString FilterOrDashes(const CString& text) { return IsFilterText(text) ? text : CString("---"); }

}  // namespace

void CTraceView::PrintHeader(CDC* pDC, int page) {
  TRACEPRINTINFO* info = m_pPrintDrawInfo;
  CDspFile* file = info ? info->m_pDspFile : nullptr;
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return;
  CFont* oldFont = pDC->SelectObject(&info->m_fontHeader);
  const int th = info->m_tmHeader.tmHeight;
  const int width = info->m_rcHeader.Width();
  const int gap = 2 * info->m_tmHeader.tmAveCharWidth;
  // 1. The recording's identity.
  char logical[MAX_PATH] = {};
  ExtractLogicalFName(fileSet->GetFileName(), logical, sizeof(logical));
  const CPatientInfo* patient = fileSet->GetPatientInfo();
  const CFileHeader* header = fileSet->GetFileHeader();
  CString text;
  text.Format(Loaded(5081), logical, patient ? static_cast<LPCSTR>(patient->GetPatientId1()) : "",
              patient ? static_cast<LPCSTR>(patient->GetFirstName()) : "",
              patient ? static_cast<LPCSTR>(patient->GetLastName()) : "",
              header ? header->GetCreationDateTime().AsString(0x10) : "");
  pDC->TextOut(info->m_rcHeader.left, info->m_rcHeader.top, text);
  pDC->MoveTo(0, info->m_rcHeader.bottom - 1);
  pDC->LineTo(width, info->m_rcHeader.bottom - 1);
  // 2. The footer, from the right.
  const int y = info->m_rcFooter.bottom - th;
  int right = info->m_rcFooter.right;
  auto writeRight = [&](const CString& t) {
    const int x = right - static_cast<int>(pDC->GetTextExtent(t).cx);
    pDC->TextOut(x, y, t);
    right = x - gap;
    return x;
  };
  text.Format(Loaded(5083), page);
  writeRight(text);
  const CFilter* notch = file->GetFilter(2);
  CString filters;
  filters.Format("=%s:%s %s:%s %s:%s, %s", static_cast<LPCSTR>(Loaded(61413)),
                 static_cast<LPCSTR>(FilterOrDashes(m_strCommonLF)), static_cast<LPCSTR>(Loaded(61412)),
                 static_cast<LPCSTR>(FilterOrDashes(m_strCommonHF)), static_cast<LPCSTR>(Loaded(61411)),
                 m_bCommonNotch && notch ? static_cast<LPCSTR>(notch->GetName()) : "---",
                 static_cast<LPCSTR>(Loaded(5165)));
  writeRight(Loaded(5161) + filters);
  const double interval = file->GetTimeLineInterval();
  CString intervalText;
  if (interval > 0.0)
    intervalText.Format("%.1f", interval);
  else
    intervalText = Loaded(5040);
  CString scale;
  if (m_bShowAllData && m_bTimeScaleMMs) {
    const double pixelsPerMm = pDC->GetDeviceCaps(LOGPIXELSX) / 25.4;
    scale.Format(Loaded(61356), pixelsPerMm > 0 ? file->GetBaseFrequency() / pixelsPerMm : 0.0);
    scale += " " + intervalText;
  } else if (m_bShowAllData) {
    const UINT perSecond = GetPointsPerSecond();
    const double seconds = m_nSecondsPerPage ? static_cast<double>(m_nSecondsPerPage)
                           : perSecond           ? static_cast<double>(GetPrintTracesWidth(pDC)) / perSecond
                                                 : 0.0;
    scale.Format(Loaded(61357), seconds);
    scale += " " + intervalText;
  } else if (m_bTimeScaleMMs) {
    scale.Format(Loaded(5145), static_cast<double>(m_nSpeed), static_cast<LPCSTR>(intervalText));
  } else {
    scale.Format(Loaded(61409), static_cast<double>(m_nSecondsPerPage), static_cast<LPCSTR>(intervalText));
  }
  const CLogicalMontage* montage = file->GetMontage();
  text.Format(Loaded(61327), montage ? montage->GetMontageName() : "");
  const int left = writeRight(text + " " + scale + " ");
  // The institution in what is left at the left edge, shortened when it does not fit.
  CString institution;
  institution.Format(Loaded(5082), header ? static_cast<LPCSTR>(header->GetInstitution()) : "");
  institution += "  ";
  if (left >= pDC->GetTextExtent(institution).cx) {
    pDC->TextOut(info->m_rcFooter.left, y, institution);
  } else if (left > 0) {
    const int fits = left / 7;
    if (institution.GetLength() > fits) institution = institution.Left(std::max(fits - 2, 0)) + "...";
    pDC->TextOut(info->m_rcFooter.left, y, institution);
  }
  // 3. The line between the footer's two lines.
  pDC->MoveTo(0, info->m_rcFooter.top + th + 3);
  pDC->LineTo(width, info->m_rcFooter.top + th + 3);
  // 4. The channel labels beside their rows.
  CChannelBar* bar = GetChannelBar();
  if (bar && bar->GetStyle() != 0 && montage && m_pLayout) {
    UINT tracesTop = 0, tracesBottom = 0, sectionsTop = 0, sectionsBottom = 0;
    m_pLayout->GetTracesBand(tracesTop, tracesBottom);
    m_pLayout->GetSectionsBand(sectionsTop, sectionsBottom);
    const int k = static_cast<int>(tracesTop) + 2 * static_cast<int>(sectionsBottom - sectionsTop);
    const int t = static_cast<int>(tracesBottom) - k;
    const int n = file->GetNumShownRows();
    const int w = file->GetNumWideRows();
    int wideSoFar = 0;
    for (int i = 0; i < n && n + w > 0; ++i) {
      const int channel = file->GetRowChannel(i);
      const BOOL wide = file->IsWideChannel(channel);
      if (wide) ++wideSoFar;
      const int centre = wide ? (i + wideSoFar) * t * 2 / (n + w) / 2 + k
                              : (2 * wideSoFar + 2 * i + 1) * t / (n + w) / 2 + k;
      const UINT u = static_cast<UINT>(channel);
      const CString label = bar->GetFormatedLabel(u, montage->GetLabel(u), montage->GetFrequency(u),
                                                  file->GetSensitivity(channel), montage->GetUnit(u),
                                                  montage->GetType(u));
      CRect rect(info->m_rcLabels.left, centre - th / 2, info->m_rcLabels.right, centre - th / 2 + th);
      pDC->DrawText(label, &rect, DT_SINGLELINE | DT_VCENTER);
    }
  }
  pDC->SelectObject(oldFont);
}

int CTraceView::PrintSensitivityNotes(CDC* pDC, int extent, const int* rowY, float refValue, UINT refUnit, BOOL write) {
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return extent;
  int left = extent;
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  for (int i = 0; i < rows; ++i) {
    const int channel = file->GetRowChannel(i);
    const UINT unit = montage->GetUnit(static_cast<UINT>(channel));
    const float value = file->GetSensitivity(channel);
    const CString filter =
        channel < m_arrChannelFilterText.GetSize() ? m_arrChannelFilterText[channel] : CString("---");
    CString note;
    if (unit == refUnit && value == refValue)
      note.Format("%s                 %s %s", "", "", static_cast<LPCSTR>(filter));
    else
      note.Format("%.1f %s   , %s", static_cast<double>(value), KvtGetUnitName(unit), static_cast<LPCSTR>(filter));
    // Each note ends at the page's right edge, in the column that the widest of them makes.
    note.TrimLeft();
    const int x = extent - static_cast<int>(pDC->GetTextExtent(note).cx);
    left = std::min(left, x);
    if (!write) continue;
    const int mode = pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(x, rowY[i], note);
    pDC->SetBkMode(mode);
  }
  return left;
}

int CTraceView::GetPrintTracesWidth(CDC* pDC) {
  TRACEPRINTINFO* info = m_pPrintDrawInfo;
  if (!info) return 1;
  const CRect page = info->m_rcPage;
  if (page.Width() <= 1) return 1;
  float refValue = 0.0f;
  UINT refUnit = 0;
  GetReferenceSensitivity(refValue, refUnit);
  // The notes measured at the page's vertical scale, which sizes their font, with a logical unit a pixel
  // across: the widest of them and a blank.
  const int saved = pDC->SaveDC();
  pDC->SetMapMode(MM_ANISOTROPIC);
  pDC->SetViewportExt(page.Width(), page.Height());
  pDC->SetWindowExt(page.Width(), std::max(static_cast<int>(page.bottom), 1));
  CFont* old = pDC->SelectObject(&info->m_font2);
  const int left = PrintSensitivityNotes(pDC, page.Width(), nullptr, refValue, refUnit, FALSE);
  const int notes = page.Width() - left + static_cast<int>(pDC->GetTextExtent(CString(' ')).cx);
  pDC->SelectObject(old);
  pDC->RestoreDC(saved);
  return page.Width() - std::clamp(notes, 0, page.Width() - 1);
}

void CTraceView::PrintPage(CDC* pDC, int page) {
  TRACEPRINTINFO* info = m_pPrintDrawInfo;
  CDspFile* file = info ? info->m_pDspFile : nullptr;
  if (!file || !m_pLayout) return;
  const PageUnits u = UnitsOf(file);
  const CRect pageRect = info->m_rcPage;
  // The traces take the page rectangle but for the notes' column at its right: the page's records are drawn
  // whole left of it, and the next page goes on where they end.
  const int tracesWidth = GetPrintTracesWidth(pDC);
  const double widthMm = PrintWidthMm(pDC, tracesWidth);
  // What the screen keeps: the page's span, scale and point offset.
  const int screenPageRight = m_nPageRight;
  const double screenPointsPerPixel = m_dPointsPerPixel;
  const int screenPointOffset = m_nPointOffset;
  const int screenPointsPerRecord = m_DrawInfo.m_pDspFile ? std::max(m_DrawInfo.m_pDspFile->GetPointsPerRecord(), 1) : 1;
  // 1. Pens: the montage's colours, or black.
  CAppCfg& cfg = GetRunningAppCfg();
  const BOOL colour = cfg.GetColorTraces();
  const CLogicalMontage* montage = file->GetMontage();
  CPen black(PS_SOLID, 0, RGB(0, 0, 0));
  CPen pens[CDspFile::kMaxChannels];
  CPen* rowPens[CDspFile::kMaxChannels];
  const int rows = std::min(file->GetNumShownRows(), static_cast<int>(CDspFile::kMaxChannels));
  // 2. The page's mapping: the display points of the paper page across the traces' width; the page's right
  // edge, where the notes end, lies that much further right.
  const int extent = std::max(GetPrintPageExtent(tracesWidth, widthMm), 1);
  const int pageRight = static_cast<int>(static_cast<double>(extent) * pageRect.Width() / tracesWidth);
  if (m_bShowAllData) {
    m_dPointsPerPixel = 1.0;
  } else {
    m_nPageRight = extent;
    m_dPointsPerPixel = static_cast<double>(extent) / tracesWidth;
    if (m_bTimeScaleMMs)
      m_nPointOffset = static_cast<int>(static_cast<double>(m_nPointOffset) * u.spr / screenPointsPerRecord + 0.5);
  }
  // A selection is printed from its first sample: how far the screen's page reaches into its first record
  // has nothing to do with it.
  if (m_bPrintSelection) m_nPointOffset = 0;
  const int saved = pDC->SaveDC();
  pDC->SetMapMode(MM_ANISOTROPIC);
  pDC->SetViewportOrg(pageRect.left, pageRect.top);
  pDC->SetViewportExt(tracesWidth, pageRect.Height());
  pDC->SetWindowOrg(0, 0);
  pDC->SetWindowExt(extent, std::max(static_cast<int>(pageRect.bottom), 1));
  // 3. The page font.
  info->m_font1.DeleteObject();
  info->m_font1.CreateFont(80, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEVICE_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial");
  MeasureFont(pDC, info->m_font1, &info->m_tmFont1);
  // 4. Rows: position, pen and clip band.
  int rowY[CDspFile::kMaxChannels];
  int clipTop[CDspFile::kMaxChannels];
  int clipBottom[CDspFile::kMaxChannels];
  const BOOL clip = file->GetClipTraces();
  const int units = file->GetNumShownRows() + file->GetNumWideRows();
  const int half = units > 0 ? pageRect.Height() / (2 * units) : 0;
  for (int i = 0; i < rows; ++i) {
    const int channel = file->GetRowChannel(i);
    rowY[i] = GetRowPosition(i);
    rowPens[i] = &black;
    if (colour && montage) {
      pens[i].CreatePen(PS_SOLID, 0, static_cast<COLORREF>(file->GetTraceColor(channel)));
      rowPens[i] = &pens[i];
    }
    const int reach = file->IsWideChannel(channel) ? 2 * half : half;
    clipTop[i] = clip ? rowY[i] - reach : 0;
    clipBottom[i] = clip ? rowY[i] + reach : 0;
  }
  // 5. The reference sensitivity.
  float refValue = 0.0f;
  UINT refUnit = 0;
  const CString reference = GetReferenceSensitivity(refValue, refUnit);
  // The notes stand in their column at the page's right edge: the layers end where it begins, so that the
  // traces, grid and time lines reach the column whole and nothing of them lies broken under the notes.
  const int notesLeft = extent;
  // 6. The pieces of the page side by side.
  std::vector<PRINTPIECE> pieces;
  GetPrintPagePieces(page, GetPrintRecordsPerPage(tracesWidth, widthMm), pieces);
  int drawn = 0;  // records already on the page
  const CRect savedUpdate = m_rcUpdate;
  for (const PRINTPIECE& piece : pieces) {
    const int a = piece.nFirst;
    const int b = piece.nLast;
    info->m_nFirstRecord = a;
    const int shift = drawn * u.ppr;
    const int layers = pDC->SaveDC();
    pDC->IntersectClipRect(0, 0, notesLeft, pageRect.bottom);
    pDC->SetWindowOrg(-shift, 0);
    // 6.1 The piece's part of the page is drawn afresh.
    m_rcUpdate.SetRect(0, info->m_rcSectionStrip.top, (b - a + 1) * u.ppr - m_nPointOffset, pageRect.bottom);
    m_AnnTipList.RemoveFromRectangle(pageRect, m_rcUpdate);
    m_DROList.RemoveFromRectangle(pageRect, m_rcUpdate);
    // 6.2 The layers.
    DrawTimeLines(pDC, a, b, FALSE, FALSE);
    CFont* oldFont = pDC->SelectObject(&info->m_font1);
    DrawEvents(pDC, a, b);
    pDC->SelectObject(oldFont);
    DrawGridLines(pDC, a, b, clipTop, clipBottom);
    DrawTraces(pDC, a, b, rowY, rowPens, 1, clipTop, clipBottom, -1, -1);
    DrawDigitalReadouts(pDC, a, b);
    m_rcUpdate = savedUpdate;
    // 6.3 Time labels below the traces (page coordinates), the notes and the calibration mark. The labels
    // stop short of the piece's last record, whose label would crowd out the next piece's first; a piece of
    // one record still has its first.
    pDC->RestoreDC(layers);
    pDC->SetWindowOrg(0, 0);
    for (int r = a; r == a || r < b; ++r) {
      oldFont = pDC->SelectObject(&info->m_fontHeader);
      const int end = PrintTimeLabel(pDC, drawn + r - a, file->GetTimeAtPoint(static_cast<LONG>(r) * u.ppr), r == a);
      pDC->SelectObject(oldFont);
      if (r == a) {
        oldFont = pDC->SelectObject(&info->m_font2);
        PrintSensitivityNotes(pDC, pageRight, rowY, refValue, refUnit);
        pDC->SelectObject(oldFont);
      }
      if (r == a && drawn == 0) PrintCalibrationMark(pDC, end + 10, reference);
    }
    drawn += b - a + 1;
  }
  // 7. The notes once more over everything; the screen's values back.
  CFont* oldFont = pDC->SelectObject(&info->m_font2);
  PrintSensitivityNotes(pDC, pageRight, rowY, refValue, refUnit);
  pDC->SelectObject(oldFont);
  m_nPointOffset = screenPointOffset;
  m_nPageRight = screenPageRight;
  m_dPointsPerPixel = screenPointsPerPixel;
  pDC->RestoreDC(saved);
}

int CTraceView::PrintTimeLabel(CDC* pDC, int offset, const CSDateTime& time, BOOL bBreak) {
  TRACEPRINTINFO* info = m_pPrintDrawInfo;
  if (!info) return 0;
  if (offset == 0)
    info->m_nNextLabelX = 0;
  else if (!bBreak && time < info->m_tNextLabel)
    return 0;
  const CString text = time.AsString(2);
  const int x = offset * kPaperPointsPerRecord;
  const int textWidth = static_cast<int>(pDC->GetTextExtent(text).cx);
  // A label that would reach past the page's right edge (its width in display points: the page begins at
  // the window's origin) is left out rather than cut.
  if (x >= info->m_nNextLabelX && x + textWidth <= info->m_rcPage.Width() * m_dPointsPerPixel) {
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(x, info->m_rcPage.bottom + 2, text);
    pDC->SetBkMode(oldMode);
    CSDateTime next = time;
    next.Set(time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(), time.GetMinute(),
             time.GetSecond() / 10 * 10, time.GetMilliSecond());
    info->m_tNextLabel = next + CSTimeSpan(10.0);
    info->m_nNextLabelX = x + textWidth + info->m_tmHeader.tmAveCharWidth;
    info->m_nLabelRecord = offset;
  }
  return x + textWidth;
}

void CTraceView::PrintCalibrationMark(CDC* pDC, int startX, const CString& reference) {
  TRACEPRINTINFO* info = m_pPrintDrawInfo;
  if (!info) return;
  const int x0 = startX + static_cast<int>(90 * m_dPointsPerPixel);
  const int second = GetPrintPointsPerSecond();
  CSize tenMm(0, 1000);
  pDC->HIMETRICtoLP(&tenMm);
  const int top = info->m_rcPage.bottom - 20;
  CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
  CPen* oldPen = pDC->SelectObject(&pen);
  pDC->MoveTo(x0, top);
  pDC->LineTo(x0, top + tenMm.cy);
  pDC->LineTo(x0 + second, top + tenMm.cy);
  pDC->LineTo(x0 + second, top + tenMm.cy - 30);
  pDC->SelectObject(oldPen);
  CFont* oldFont = pDC->SelectObject(&info->m_fontHeader);
  pDC->TextOut(x0 + second + 12, info->m_rcFooter.top - 8, CString("1s"));
  CString text;
  text.Format("%s  %s", static_cast<LPCSTR>(reference), static_cast<LPCSTR>(Loaded(61347)));
  pDC->TextOut(x0 + 80, info->m_rcFooter.top - static_cast<int>(pDC->GetTextExtent(text).cy) + 6, text);
  pDC->SelectObject(oldFont);
}
