// The file set: opening and closing, the record sequence, records, times and the recording's set-up.
#include "tracescope/document/vsigfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/exceptions.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/shell/sigapp.h"
#include "wavestore/files/bitarray.h"
#include "wavestore/files/progressdlg.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/stdsigfi.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/framework/workbenchmodule.h"

// Presents a signal file as a recording made only of the sections on display. BuildRecordSequence
// fills m_pRecordTable, whose entry i is the file record shown as record i, and m_items, copies of
// the events moved to the shown sample numbers. Record reads and conversions to file samples go
// through the table, times through the copied sections. A change of layout, montage or calibration
// rebuilds both, drops selections that no longer fit and tells the views through Hint. Open builds
// the first sequence, and Close ends the object's life.
IMPLEMENT_DYNAMIC(CSelectionHint, CObject)

namespace {

constexpr const char kVSigFileUnit[] = "VSIGFILE";
constexpr UINT kOpenFailedText = 61400;
constexpr UINT kPleaseWaitText = 5041;

UINT ItemGroupType(const CStatusItem* item) {
  // An item without a group gets a value that differs from 1, the type of section groups, so
  // callers can compare without testing for null.
  return item->GetGroup() ? item->GetGroup()->GetGroupType() : 0xFFFFFFFFu;
}

}  // namespace

int HasSigExtension(LPCSTR path) {
  // A null path counts as empty text. Something must stand before the extension: "a.sig" is found
  // at position 1 and gives 1, ".sig" at position 0 gives 0.
  CString upper(path ? path : "");
  upper.MakeUpper();
  return upper.Find(".SIG") >= 1 ? 1 : 0;
}

CVSigFile::CVSigFile(CSigDoc* doc) : m_pDoc(doc) {
  // The arrays start empty and grow by 1024 elements at a time, so adding many events does not
  // reallocate for each one.
  m_sections.SetSize(0, 1024);
  m_shownSections.SetSize(0, 1024);
  m_items.SetSize(0, 1024);
}

CVSigFile::~CVSigFile() {
  // The copies in m_items belong to this object. The items in m_sections belong to the signal file
  // and are left alone, and closing that file is the task of Close.
  for (INT_PTR i = 0; i < m_items.GetSize(); ++i) delete m_items[i];
  m_items.RemoveAll();
  delete[] m_pRecordTable;
}

void CVSigFile::Hint(int hint, CObject* object) {
  // Changes are counted even when there is no document to tell.
  ++m_nChanges;
  if (m_pDoc) m_pDoc->UpdateAllViews(nullptr, hint, object);
}

// ---- Opening and closing ------------------------------------------------------------------------------

CVSigFile* CVSigFile::Open(CSigDoc* doc, LPCSTR path, int readOnly, LONG* error) {
  // The pointer owns the set until the end, so the early return for a file that does not open also
  // frees it.
  std::unique_ptr<CVSigFile> set(new CVSigFile(doc));
  // The browse edition shows its own message and does not fill the caller's error; the other
  // branch hands error to the signal file and shows nothing here.
  if (IsBrowseEditionRunning()) {
    set->m_pSigFile = CStdSigFile::Open(path, 1, nullptr);
    if (set->m_pSigFile == nullptr) {
      CString text;
      text.Format(KvtLoadString(kOpenFailedText), path);
      AfxMessageBox(text, MB_OK | MB_ICONERROR);
    }
  } else {
    set->m_pSigFile = CSigFile::Open(path, readOnly, error, 1);
  }
  set->m_bModified = 0;
  if (set->m_pSigFile == nullptr) {
    if (CWnd* main = AfxGetMainWnd()) main->EnableWindow(TRUE);
    return nullptr;
  }
  set->m_bSigExtension = ::HasSigExtension(path);
  CSigFile* file = set->m_pSigFile;
  // A sequence never holds more records than the file, so this one allocation serves every later
  // rebuild. A negative count is taken as 0, and the extra entry keeps the array from being empty.
  set->m_pRecordTable = new LONG[static_cast<size_t>(std::max<LONG>(file->GetNumRecords(), 0)) + 1];

  for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    // Group type 1 marks a section; the other events are left to BuildRecordSequence.
    if (ItemGroupType(item) != 1) continue;
    SECTIONINFO section;
    section.pItem = const_cast<CStatusItem*>(item);
    // The display range starts as the item's full extent, and it is this range, not the item's,
    // that later selects the records.
    section.nDisplayBegin = item->GetBeginSample();
    section.nDisplayEnd = item->GetEndSample();
    set->m_sections.Add(section);
  }
  WORD number = 0;
  for (UINT g = 0; g < file->GetNumGroups(); ++g) {
    const CStatusGroup* group = file->GetGroupAt(g);
    // Section groups are numbered in file order, and the number is the index into
    // m_sectionGroupShown: with group types 1, 0, 1 the first group gets 0 and the third gets 1.
    if (group->GetGroupType() == 1) set->m_groupToSectionGroup[const_cast<CStatusGroup*>(group)] = number++;
  }
  set->m_sectionGroupShown.SetSize(number);
  for (WORD n = 0; n < number; ++n) set->m_sectionGroupShown[n] = 1;
  set->m_nShownSections = static_cast<int>(set->m_sections.GetSize());
  set->m_shownSections.SetSize(set->m_nShownSections, 1024);
  // m_shownSections holds indexes into m_sections. At first every section is shown, so entry i is
  // simply i.
  for (int i = 0; i < set->m_nShownSections; ++i) set->m_shownSections[i] = static_cast<DWORD>(i);
  set->RebuildShownGroupLists();
  // Must follow the steps above, because it reads the list of shown sections and writes into the
  // record table.
  set->BuildRecordSequence();

  CFileProfile profile;
  CString iniPath = CString(KvtGetUserPath()) + KvtGetAppIniFileName();
  // Each successful open sets this range back to -50 to 50 in the user's ini file. When the ini
  // file cannot be opened the step is skipped and the recording still opens.
  if (profile.Open(iniPath, 0)) {
    profile.Write("Voltage Map Info", "Lowest Value", -50.0f);
    profile.Write("Voltage Map Info", "Highst Value", 50.0f);
    profile.Close();
  }
  return set.release();
}

int CVSigFile::Close() {
  if (m_pSigFile) m_pSigFile->Close();
  m_pSigFile = nullptr;
  m_mruEventNames.RemoveAll();
  // The object was made with new in Open and deletes itself here, so the caller must not use its
  // pointer after this call.
  delete this;
  return 1;
}

int CVSigFile::Flush(LONG* error) {
  // The signal file raises what its status write meets (a full disk); that is a failed flush too.
  int flushed = 0;
  LONG code = 0;
  try {
    flushed = m_pSigFile->Flush();
  } catch (CFileException* e) {
    // Only a file exception carries a system code; for others code stays 0 and a fallback is
    // chosen below. This handler stands before the one for CException, its base class, which would
    // otherwise catch it.
    code = e->m_lOsError;
    e->Delete();
  } catch (CException* e) {
    e->Delete();
  }
  // A failed flush leaves the set marked as modified, so the unsaved state is not forgotten.
  m_bModified = flushed ? 0 : 1;
  // The caller's error is written only on failure and is then never 0: the exception's code comes
  // first, then the latched one, then ERROR_WRITE_FAULT.
  if (!flushed && error) {
    // A failed sample write is latched by the signal file with its code.
    if (code == 0) code = m_pSigFile->GetIOError();
    *error = code != 0 ? code : static_cast<LONG>(ERROR_WRITE_FAULT);
  }
  return flushed;
}

void CVSigFile::ApplySectionLayout(CWnd* progressParent) {
  // Section changes only take effect here, and a call without a pending change costs nothing.
  if (!m_bLayoutChanged) return;
  // BuildRecordSequence takes the parent of its progress window from this member, so it is set
  // before the call.
  m_pProgressParent = progressParent;
  BuildRecordSequence();
  m_bLayoutChanged = 0;
  // Selections are ranges of shown samples, which mean something else after the rebuild. The upper
  // end is the largest LONG, so the range covers them all, and they go before the views are told.
  RemoveSelectionRange(0, 2147483647);
  Hint(kHintLayout, nullptr);
}

// ---- The record sequence ------------------------------------------------------------------------------

void CVSigFile::BuildRecordSequence() {
  // Works in four steps: mark the file records that displayed sections cover, list them in the
  // table, copy the events of each run of neighbouring records to their new sample numbers, and
  // sort the copies. Pointers to earlier items are invalid afterwards.
  const LONG n = static_cast<LONG>(m_pSigFile->GetSamplesRecord());
  const LONG fileRecords = std::max<LONG>(m_pSigFile->GetNumRecords(), 0);
  // One bit for each file record: a record covered by several sections is still listed once, and
  // reading the bits in order leaves the table ascending.
  CBitArray bits(static_cast<DWORD>(fileRecords));
  m_displayedSections.RemoveAll();
  for (int i = 0; i < m_nShownSections; ++i) {
    const SECTIONINFO& section = m_sections[m_shownSections[i]];
    if (!section.bDisplayed) continue;
    // A section of a damaged recording may end before it begins or reach past the last record: only the
    // records that exist within its range take part.
    if (n > 0 && section.nDisplayEnd >= section.nDisplayBegin && section.nDisplayEnd >= 0) {
      // Whole records are taken even when a section covers only part of them: with 100 samples a
      // record, samples 250 to 430 select records 2 to 4, or 2 to 3 if the file has only four
      // records.
      const LONG first = std::max<LONG>(section.nDisplayBegin, 0) / n;
      const LONG last = std::min<LONG>(section.nDisplayEnd / n, fileRecords - 1);
      for (LONG r = first; r <= last; ++r) bits |= static_cast<DWORD>(r);
    }
    // The entry is a position in m_shownSections, not in m_sections, and a section without
    // existing records is entered too.
    m_displayedSections.Add(static_cast<DWORD>(i));
  }

  // The runs of consecutive records, as (first, last) signal-file records.
  std::vector<std::pair<LONG, LONG>> runs;
  m_nRecords = 0;
  for (LONG r = 0; r < fileRecords; ++r) {
    if (!bits[static_cast<DWORD>(r)]) continue;
    m_pRecordTable[m_nRecords++] = r;
    // Records 2, 3, 4 and 7 give the table {2, 3, 4, 7} and the runs (2, 4) and (7, 7).
    if (!runs.empty() && runs.back().second == r - 1)
      runs.back().second = r;
    else
      runs.emplace_back(r, r);
  }
  // A position equal to m_nRecords is allowed; it is the place after the last record that MoveNext
  // can reach.
  if (m_nCurrentRecord > m_nRecords) m_nCurrentRecord = m_nRecords;

  for (INT_PTR i = m_items.GetSize(); i-- > 0;) delete m_items[i];
  m_items.SetSize(0, 1024);
  // The keys of this map are the copies just deleted, so it has to be emptied with them; its hash
  // table may also only be sized while it is empty.
  m_copyToOriginal.RemoveAll();
  const UINT fileItems = m_pSigFile->GetNumStatusItems();
  // A quarter more slots than items, at least 1024, made odd by the last bit: 1000 items give 1250
  // and then 1251.
  m_copyToOriginal.InitHashTable(std::max<UINT>(fileItems + fileItems / 4, 1024) | 1);

  std::unique_ptr<CWaitCursor> wait;
  std::unique_ptr<CProgressDlg> progress;
  if (static_cast<int>(runs.size()) < kProgressRuns)
    wait = std::make_unique<CWaitCursor>();
  else
    progress = std::make_unique<CProgressDlg>(KvtLoadString(kPleaseWaitText), 0, static_cast<LONGLONG>(runs.size()),
                                              FALSE, m_pProgressParent);

  // The copies are gathered and sorted once: a stable sort gives the order that inserting them one by one
  // would give, without moving the array for every copy.
  struct Copy {
    CStatusItem* copy;
    const CStatusItem* source;
  };
  std::vector<Copy> copies;
  const double frequency = m_pSigFile->GetTrueFrequency();
  const CStatusGroup* firstGroup = m_pSigFile->GetNumGroups() > 0 ? m_pSigFile->GetGroupAt(0) : nullptr;
  std::vector<const CStatusItem*> candidates;
  for (size_t run = 0; run < runs.size(); ++run) {
    if (progress) progress->SetPos(static_cast<LONGLONG>(run));
    // S and E are the first and last file samples of the run: for records 2 to 4 of 100 samples
    // they are 200 and 499.
    const LONG S = runs[run].first * n;
    const LONG E = (runs[run].second + 1) * n - 1;
    // The events that reach into the run, in the signal file's order (by begin, then end sample): sections
    // that begin before it, then every event that begins inside it.
    candidates.clear();
    // The search below finds events by their begin and would miss these. Only sections are looked
    // for, since other events that begin before the run are not copied anyway.
    for (INT_PTR s = 0; s < m_sections.GetSize(); ++s) {
      const CStatusItem* item = m_sections[s].pItem;
      if (item->GetBeginSample() < S && item->GetEndSample() >= S) candidates.push_back(item);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const CStatusItem* a, const CStatusItem* b) {
      if (a->GetBeginSample() != b->GetBeginSample()) return a->GetBeginSample() < b->GetBeginSample();
      return a->GetEndSample() < b->GetEndSample();
    });
    // Finds the first item that begins at S or later. This relies on the signal file keeping its
    // items ordered by begin sample, as does the break in the loop that follows.
    UINT lo = 0, hi = fileItems;
    while (lo < hi) {
      const UINT mid = lo + (hi - lo) / 2;
      if (m_pSigFile->GetStatusItemAt(mid)->GetBeginSample() < S)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (UINT i = lo; i < fileItems; ++i) {
      const CStatusItem* item = m_pSigFile->GetStatusItemAt(i);
      if (item->GetBeginSample() > E) break;
      candidates.push_back(item);
    }

    bool startMarked = false;
    bool startSeen = false;
    LONG markerSample = 0;
    CSDateTime markerTime;
    for (const CStatusItem* item : candidates) {
      const LONG B = item->GetBeginSample();
      const LONG F = item->GetEndSample();
      if (!(B <= E && F >= S)) continue;
      // A section is cut to the run, but another event is copied only when it lies wholly inside,
      // so an event that crosses a gap does not appear.
      if (ItemGroupType(item) != 1 && !(B >= S && F <= E)) continue;
      const LONG u = std::max(B, S);
      const LONG v = std::min(F, E);
      // Both times are worked out from the begin time and the cut range: at 200 samples a second,
      // a section cut 400 samples after its begin starts two seconds later.
      const CSDateTime beginTime = item->GetBeginTime() + CSTimeSpan((u - B) / frequency);
      const CSDateTime endTime = beginTime + CSTimeSpan((v - u) / frequency);
      const LONG iu = FindRecordIndex(u / n);
      const LONG iv = FindRecordIndex(v / n);
      // Moves the sample back by the records left out before it. With 100 samples a record and the
      // table {2, 3, 4, 7}, file sample 730 lies in record 7, shown as record 3, and becomes 730 -
      // 4 * 100 = 330.
      const LONG newBegin = u - (u / n - iu) * n;
      const LONG newEnd = v - (v / n - iv) * n;
      // The object is created from the item's runtime class, so a copy of a derived item has that
      // same class.
      auto* copy = static_cast<CStatusItem*>(item->GetRuntimeClass()->CreateObject());
      *copy = *item;
      copy->SetSampleRange(newBegin, newEnd);
      copy->SetTimeRange(beginTime, endTime);
      // A section that reaches over several runs yields one copy for each of them, all with the
      // same source.
      copies.push_back({copy, item});
      if (item->GetGroup() == firstGroup && firstGroup && B == S) startMarked = true;
      // Whatever covers the run's first sample supplies the shown position and the time for a
      // marker, should one be needed.
      if (u == S) {
        startSeen = true;
        markerSample = newBegin;
        markerTime = beginTime;
      }
    }
    // Where the shown recording jumps, an event of the first group should stand at the start of
    // the run. If none begins there, one of zero length is added, except at sample 0, where
    // nothing comes before.
    if (!startMarked) {
      KVT_ASSERT(startSeen, kVSigFileUnit);
      if (startSeen && markerSample != 0) {
        auto* marker = new CStatusItem(const_cast<CStatusGroup*>(firstGroup), markerSample, markerTime, markerSample,
                                       markerTime, "", "", "", firstGroup->GetGroupColor(), 1);
        // A marker has no counterpart in the signal file; the null source keeps it out of
        // m_copyToOriginal below.
        copies.push_back({marker, nullptr});
      }
    }
  }
  std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    return CVStatusItemArray::CompareItems(a.copy, b.copy) < 0;
  });
  m_items.SetSize(static_cast<INT_PTR>(copies.size()), 1024);
  for (size_t i = 0; i < copies.size(); ++i) {
    m_items[static_cast<INT_PTR>(i)] = copies[i].copy;
    if (copies[i].source) m_copyToOriginal[copies[i].copy] = const_cast<CStatusItem*>(copies[i].source);
  }
  if (progress) progress->DestroyWindow();
}

void CVSigFile::DropSelectionsOfAnotherSequence(const LONG* recordsBefore, int countBefore) {
  // The four-iterator comparison also tells sequences of different length apart. When the records
  // are the same, sample numbers keep their meaning and the selections stay.
  if (HasSelections() &&
      !std::equal(recordsBefore, recordsBefore + countBefore, m_pRecordTable, m_pRecordTable + m_nRecords))
    RemoveSelectionRange(0, 2147483647);
}

int CVSigFile::FindRecordIndex(int fileRecord) const {
  // A binary search that needs the ascending table. The record has to be in it: otherwise the
  // assertion reports and the result is a neighbouring index, or -1 for an empty table.
  int lo = 0, hi = m_nRecords - 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (m_pRecordTable[mid] < fileRecord)
      lo = mid + 1;
    else
      hi = mid;
  }
  KVT_ASSERT(hi >= 0 && m_pRecordTable[hi] == fileRecord, kVSigFileUnit);
  return hi;
}

// Comparing the counts is enough, because the table lists no file record twice.
BOOL CVSigFile::IsWholeRecording() const { return m_pSigFile->GetNumRecords() == m_nRecords; }

void CVSigFile::MoveTo(int record) {
  KVT_ASSERT(record < m_nRecords, kVSigFileUnit);
  // A record past the end leaves the position where it was.
  if (record < m_nRecords) m_nCurrentRecord = record;
}

void CVSigFile::MoveNext() {
  KVT_ASSERT(m_nCurrentRecord < m_nRecords, kVSigFileUnit);
  // The position may go one past the last record, where reads return 0; a loop can use that as its
  // end.
  if (m_nCurrentRecord < m_nRecords) ++m_nCurrentRecord;
}

void CVSigFile::MovePrev() {
  KVT_ASSERT(m_nCurrentRecord >= 0, kVSigFileUnit);
  // In the same way the position may reach -1, in front of the first record.
  if (m_nCurrentRecord >= 0) --m_nCurrentRecord;
}

namespace {

// Positions the signal file at the current record of the sequence; false (reported) outside it.
template <class Target>
int ReadCurrent(CSigFile* file, const LONG* table, int records, int current, Target* target) {
  KVT_ASSERT(current >= 0 && current < records, kVSigFileUnit);
  if (current < 0 || current >= records) return 0;
  file->MoveTo(table[current]);
  // The type of target picks the Read overload, so formatted, raw and byte reads share one range
  // test.
  return file->Read(target);
}

}  // namespace

int CVSigFile::ReadFmtRecord(CFmtSigRec* record) {
  return ReadCurrent(m_pSigFile, m_pRecordTable, m_nRecords, m_nCurrentRecord, record);
}

int CVSigFile::CanReadChannels(const UINT* channels, const UINT* counts, size_t n) const {
  return m_pSigFile->CanReadChannels(channels, counts, n);
}

int CVSigFile::ReadChannels(const UINT* channels, const UINT* counts, float* const* to, size_t n, CSDateTime& time) {
  KVT_ASSERT(m_nCurrentRecord >= 0 && m_nCurrentRecord < m_nRecords, kVSigFileUnit);
  if (m_nCurrentRecord < 0 || m_nCurrentRecord >= m_nRecords) return 0;
  // The signal file is positioned by its own record number, so the shown position goes through the
  // table first.
  m_pSigFile->MoveTo(m_pRecordTable[m_nCurrentRecord]);
  return m_pSigFile->ReadChannels(channels, counts, to, n, time);
}

int CVSigFile::ReadChannelsOfBytes(const CByteArray& bytes, const UINT* channels, const UINT* counts, float* const* to,
                                   size_t n, CSDateTime& time) const {
  // Works on bytes the caller already has, so neither the current record nor the table plays a
  // part.
  return m_pSigFile->ReadChannelsOfBytes(bytes, channels, counts, to, n, time);
}

int CVSigFile::ReadRawRecord(CRawSigRec* record) {
  return ReadCurrent(m_pSigFile, m_pRecordTable, m_nRecords, m_nCurrentRecord, record);
}

int CVSigFile::ReadRecordBytes(CByteArray* bytes) {
  return ReadCurrent(m_pSigFile, m_pRecordTable, m_nRecords, m_nCurrentRecord, bytes);
}

int CVSigFile::GetFileRecord(int record) const {
  KVT_ASSERT(record >= 0 && record < m_nRecords, kVSigFileUnit);
  if (record < 0 || record >= m_nRecords) return -1;
  return m_pRecordTable[record];
}

int CVSigFile::GetFileSample(UINT sample) const {
  const UINT n = m_pSigFile->GetSamplesRecord();
  const UINT record = n ? sample / n : 0;
  KVT_ASSERT(n > 0 && record < static_cast<UINT>(std::max(m_nRecords, 0)), kVSigFileUnit);
  // Outside the sequence the answer is -1. Inside, only the record is exchanged and the offset is
  // kept: with the table {2, 3, 4, 7} and 100 samples a record, sample 330 becomes 7 * 100 + 30 =
  // 730.
  if (n == 0 || record >= static_cast<UINT>(std::max(m_nRecords, 0))) return -1;
  return static_cast<int>(static_cast<UINT>(m_pRecordTable[record]) * n + sample % n);
}

LONG CVSigFile::ToFileSample(LONG sample) const {
  const LONG n = static_cast<LONG>(m_pSigFile->GetSamplesRecord());
  // The product is formed in 64 bits and cut to the largest LONG, since a long recording could
  // overflow 32 bits.
  const LONG last = static_cast<LONG>(std::min<long long>(static_cast<long long>(m_nRecords) * n - 1, 2147483647));
  KVT_ASSERT(sample >= 0 && sample <= last, kVSigFileUnit);
  // Without records the sample comes back unchanged; this also guards the division by n and a
  // clamp whose upper end would be -1.
  if (m_nRecords == 0 || n == 0) return sample;
  // Unlike GetFileSample, a sample outside is moved to the nearest end: with four records of 100
  // samples, 500 is treated as 399.
  const LONG s = std::clamp(sample, 0, last);
  return m_pRecordTable[s / n] * n + s % n;
}

// ---- Times and samples ---------------------------------------------------------------------------------

const CStatusItem* CVSigFile::FindSectionAtSample(LONG sample) const {
  // A section keeps one begin time for all of its samples, but one drawn over a pause of the recording
  // holds samples of both sides of it: the time goes on evenly only from the latest start before the
  // sample, so of the sections that hold it the one that begins last tells its time.
  const INT_PTR count = m_items.GetSize();
  for (INT_PTR i = 0; i < count; ++i) {
    const auto* item = static_cast<const CStatusItem*>(m_items[i]);
    if (ItemGroupType(item) != 1) continue;
    if (item->GetBeginSample() > sample || sample > item->GetEndSample()) continue;
    // The first that holds it begins first: the copies are sorted by kind (extent, then channel) and by
    // begin within a kind, so a later one that holds it follows before the copies of its kind pass the
    // sample.
    const CStatusItem* best = item;
    for (INT_PTR j = i + 1; j < count; ++j) {
      const auto* next = static_cast<const CStatusItem*>(m_items[j]);
      if (next->GetBeginSample() > sample || !CVStatusItemArray::SameKind(next, item)) break;
      // With sections over samples 0 to 999 and 400 to 999, sample 500 ends up with the second
      // one.
      if (ItemGroupType(next) == 1 && sample <= next->GetEndSample()) best = next;
    }
    return best;
  }
  return nullptr;
}

CSDateTime CVSigFile::GetTimeAtSample(LONG sample) const {
  const CStatusItem* item = FindSectionAtSample(sample);
  // A sample that no section holds has no time, and the default CSDateTime says so.
  if (item == nullptr) return CSDateTime();
  return item->GetBeginTime() + CSTimeSpan((sample - item->GetBeginSample()) / GetTrueFrequency());
}

LONG CVSigFile::GetSampleAtTime(CSDateTime time, int* found) const {
  const CStatusItem* holder = nullptr;
  const CStatusItem* best = nullptr;
  // Starts one second above the length of the whole sequence, so a section nearer than that
  // replaces it.
  double bestDistance = static_cast<double>(m_nRecords) * GetSamplesRecord() / GetTrueFrequency() + 1.0;
  for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
    const auto* item = static_cast<const CStatusItem*>(m_items[i]);
    if (ItemGroupType(item) != 1) continue;
    if (item->GetBeginTime() <= time && time <= item->GetEndTime()) {
      // The same way back: of the sections that hold the time, the one that begins last.
      if (holder == nullptr || item->GetBeginTime() > holder->GetBeginTime()) holder = item;
      continue;
    }
    // Keeps the first section as the fallback, in case every distance is larger than the starting
    // value, as with a time far from the recording.
    if (best == nullptr) best = item;
    const double d = std::min(std::fabs(item->GetBeginTime() - time), std::fabs(item->GetEndTime() - time));
    if (d <= bestDistance) {
      best = item;
      bestDistance = d;
    }
  }
  if (holder != nullptr) best = holder;
  // Without any section there is no nearest sample either; this is the one case that gives -1.
  if (best == nullptr) {
    if (found) *found = 0;
    return -1;
  }
  // A time in a gap or outside the recording gives the nearer edge of the closest section. found
  // is not written in these two cases, so the caller sets it beforehand.
  if (best->GetBeginTime() > time) return best->GetBeginSample();
  if (best->GetEndTime() < time) return best->GetEndSample();
  if (found) *found = 1;
  // Truncation gives the sample already begun at that time: 0.999 seconds at 200 samples a second
  // is 199.8 and gives offset 199.
  return best->GetBeginSample() + static_cast<LONG>(std::trunc((time - best->GetBeginTime()) * GetTrueFrequency()));
}

CSDateTime CVSigFile::GetElapsedTimeAtSample(LONG sample) const {
  if (FindSectionAtSample(sample) == nullptr) return CSDateTime();
  const CSTimeSpan d = GetTimeAtSample(sample) - GetTimeAtSample(0);
  // The span is returned as a date in the first month of year 1. A date has no day 0, so a span
  // under a day carries day 1 and the clock part holds the elapsed time.
  const LONG days = d.GetDays();
  return CSDateTime(1, 1, static_cast<UINT>(days > 0 ? days : 1), static_cast<UINT>(d.GetHours()),
                    static_cast<UINT>(d.GetMinutes()), static_cast<UINT>(d.GetSeconds()),
                    static_cast<UINT>(d.GetMilliSeconds()));
}

// ---- The signal file -----------------------------------------------------------------------------------

LPCSTR CVSigFile::GetFileName() const { return m_pSigFile->GetFileName(); }
// These calls pass straight to the signal file, so counts and groups are those of the file and not
// of the shown sequence.
int CVSigFile::IsReadOnly() const { return m_pSigFile->IsReadOnly(); }
int CVSigFile::IsIOError() const { return m_pSigFile->IsIOError(); }
void CVSigFile::ClearIOError() { m_pSigFile->ClearIOError(); }
const CFileHeader* CVSigFile::GetFileHeader() const { return m_pSigFile->GetFileHeader(); }
const CPatientInfo* CVSigFile::GetPatientInfo() const { return m_pSigFile->GetPatientInfo(); }
const CPhysicalMontage* CVSigFile::GetPhysicalMontage() const { return m_pSigFile->GetPhysicalMontage(); }
const CCalibration* CVSigFile::GetCalibration() const { return m_pSigFile->GetCalibration(); }
// Only hands the calibration on: no rebuild, no hint and no modified mark follow from here.
void CVSigFile::SetCalibration(CCalibration* calibration) { m_pSigFile->SetCalibration(calibration); }
const CSigCoDec* CVSigFile::GetSigCoDec() const { return m_pSigFile->GetSigCoDec(); }
double CVSigFile::GetTrueFrequency() const { return m_pSigFile->GetTrueFrequency(); }
CRawSigRec* CVSigFile::CreateCompatibleRawCapturon() const { return m_pSigFile->CreateCompatibleRawCapturon(); }
CFmtSigRec* CVSigFile::CreateCompatibleFmtCapturon() const { return m_pSigFile->CreateCompatibleFmtCapturon(); }
UINT CVSigFile::GetNumChannels() const { return m_pSigFile->GetNumChannels(); }
UINT CVSigFile::GetSamplesRecord() const { return m_pSigFile->GetSamplesRecord(); }
UINT CVSigFile::GetSamplesChannel(UINT channel) const { return m_pSigFile->GetSamplesChannel(channel); }
UINT CVSigFile::GetNumGroups() const { return m_pSigFile->GetNumGroups(); }
const CStatusGroup* CVSigFile::GetGroupAt(UINT index) const { return m_pSigFile->GetGroupAt(index); }

void CVSigFile::SetPhysicalMontage(CPhysicalMontage* montage) {
  // The signal file receives a copy, and the montage passed in is deleted at the end, so the
  // caller gives it up with this call.
  auto* copy = static_cast<CPhysicalMontage*>(montage->GetRuntimeClass()->CreateObject());
  *copy = *montage;
  // Sent while the old montage is still in place; the second hint follows once the sequence has
  // been rebuilt.
  Hint(kHintMontageChanging, copy);
  m_pSigFile->SetPhysicalMontage(copy);
  RebuildShownGroupLists();
  m_bModified = 1;
  // BuildRecordSequence overwrites the table in place, so the old records must be copied before it
  // to be compared afterwards.
  const std::vector<LONG> recordsBefore(m_pRecordTable, m_pRecordTable + m_nRecords);
  BuildRecordSequence();
  Hint(kHintMontageChanged, copy);
  DropSelectionsOfAnotherSequence(recordsBefore.data(), static_cast<int>(recordsBefore.size()));
  if (m_pDoc) m_pDoc->SetResetDisplayOnMontage(1);
  delete montage;
}

void CVSigFile::OnCalibration(int option) {
  // The browse edition may open the dialog but not edit in it.
  const int editable = IsBrowseEditionRunning() ? 0 : 1;
  CCalibrationDlg dialog(AfxGetMainWnd(), m_pSigFile, nullptr, nullptr, 1, 0, nullptr, editable, 0, option);
  // Leaving the dialog without OK skips the rebuild and the hint, so the events and selections
  // stay.
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  const std::vector<LONG> recordsBefore(m_pRecordTable, m_pRecordTable + m_nRecords);
  BuildRecordSequence();
  DropSelectionsOfAnotherSequence(recordsBefore.data(), static_cast<int>(recordsBefore.size()));
  // Comes last, so the views redraw with the rebuilt events and with the selections already
  // settled.
  Hint(kHintLayout, nullptr);
}
