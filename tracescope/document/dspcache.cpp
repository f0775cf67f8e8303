// The page cache of display records and the status-item iterator of the page drawing.
#include "tracescope/document/dspcache.h"

#include <vector>

#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/calibration/dsprec.h"

// Keeps formatted display records by record number, fills missing ones through the display file,
// and walks the status items that a page drawing needs. The load methods answer the cache base's
// requests, and the counters only measure.
IMPLEMENT_DYNAMIC(CDspCache, CCacheDWordToOb)

CDspCache::CDspCache(UINT size, CDspFile* file)
    : CCacheDWordToOb(size, RUNTIME_CLASS(CDspRec), size), m_pDspFile(file) {}

int CDspCache::Load(DWORD key, CObject* object) {
  ++m_nLoads;
  return m_pDspFile->LoadDisplayRecord(static_cast<int>(key), static_cast<CDspRec*>(object));
}

UINT CDspCache::RunLength(DWORD key, DWORD) { return m_pDspFile->GetRunLength(static_cast<int>(key)); }

UINT CDspCache::LoadRun(DWORD key, CObject* const* objects, UINT count) {
  // Together with the correction below, a run of 5 counts 5 loads, while a failed run still counts
  // 1.
  ++m_nLoads;
  ++m_nRuns;
  std::vector<CDspRec*> displays(count);
  for (UINT i = 0; i < count; ++i) displays[i] = static_cast<CDspRec*>(objects[i]);
  const UINT loaded = m_pDspFile->LoadDisplayRecords(static_cast<int>(key), displays.data(), count);
  m_nLoads += loaded > 1 ? loaded - 1 : 0;
  return loaded;
}

// Turns records into an inclusive sample range: with 250 samples a record, records 2 to 3 give 500
// to 999.
CStatusItemItr::CStatusItemItr(CDspFile* file, int firstRecord, int lastRecord) : m_pDspFile(file) {
  const LONG samples = static_cast<LONG>(file->GetVSigFile()->GetSamplesRecord());
  if (firstRecord == -1) firstRecord = 0;
  if (lastRecord == -1) lastRecord = file->GetVSigFile()->GetNumRecords() - 1;
  m_nFirstSample = firstRecord * samples;
  m_nLastSample = (lastRecord + 1) * samples - 1;
}

CStatusItem* CStatusItemItr::GetNext() {
  const CVSigFile* set = m_pDspFile->GetVSigFile();
  // m_nPos moves past an item before it is tested, so the next call resumes behind the one
  // returned; hidden items and items without a group are skipped.
  while (m_nPos < set->GetNumStatusItems()) {
    CStatusItem* item = set->GetStatusItemAt(m_nPos++);
    const CStatusGroup* group = item->GetGroup();
    if (item->GetVisibility() != 1 || group == nullptr || group->GetGroupVisibility() != 1) continue;
    if (m_pDspFile->IsItemShown(item, m_nFirstSample, m_nLastSample)) return item;
  }
  return nullptr;
}
