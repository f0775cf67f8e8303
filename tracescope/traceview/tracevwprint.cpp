// Printing of the trace view: the print choices of the process and the pagination of a print job.
#include "tracescope/traceview/tracevwprint.h"

#include <algorithm>
#include <vector>

#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/pageunits.h"
#include "wavestore/model/logmtg.h"
#include "workbench/framework/workbenchmodule.h"

CTracePrintState& CTracePrintState::Get() {
  static CTracePrintState state;
  return state;
}

int CTraceView::GetPrintRecordsPerPage(int pageWidth, double widthMm) const {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const int spr = UnitsOf(file).spr;
  int records = 0;
  if (m_bShowAllData) {
    records = pageWidth / spr;
  } else if (fileSet) {
    // The span of the time scale in samples, whatever the record length.
    const double seconds = m_bTimeScaleMMs ? (m_nSpeed ? widthMm / m_nSpeed : 0.0) : m_nSecondsPerPage;
    records = static_cast<int>(fileSet->GetTrueFrequency() * seconds) / spr;
  }
  return std::max(records, 1);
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

constexpr const char* kNoFilter = "<NONE>";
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

bool IsFilterText(const CString& text) { return text != kNoFilter && text != "---"; }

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
    set.low = set.high = kNoFilter;
    return set;
  }
  set.low = file.GetLowFilterOfType(type);
  set.high = file.GetHighFilterOfType(type);
  set.notch = file.GetNotchOfType(type);
  return set;
}

}  // namespace

void CTraceView::BuildPrintFilterSummaries() {
  m_strCommonLF = m_strCommonHF = kNoFilter;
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
    if (set.low == kNoFilter && set.high == kNoFilter && !set.notch) continue;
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
  commonSet.low = commonSet.high = kNoFilter;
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
