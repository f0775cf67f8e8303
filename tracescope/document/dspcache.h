// CDspCache and CStatusItemItr: the two small companions of the display file.
//
// CDspCache keeps the display records (CDspRec) of the data records on and just around the current page,
// keyed by record number of the file set's record sequence, so that painting, read-outs and tools read
// display points without formatting the signal again. A miss formats the record through the display file
// (CDspFile::LoadDisplayRecord), or a run of the records from there to the end of the view's page at once
// (CDspFile::LoadDisplayRecords, where the formatting is worth sharing out); a failed load leaves the slot
// empty, so the next look-up tries again. The display file never marks an entry changed, so nothing is ever
// saved.
//
// A run may fill every entry but the most recently used, so that a page drawn from a cold cache is formatted
// in one run (records per page + 1 entries: the page's records and the one its right edge reaches into, the
// last of them loaded alone). The page drawing holds the display records of the records it looked up before
// (from the page's first on); a run from record r asks for no more than the records from r to the end of
// the view's page, which is no more than the entries the drawing does not hold, and the cache takes them
// from the least recently used on: it never reuses an entry the drawing holds. That needs the drawn range to
// start at or after the view's first record and to hold no more records than the cache has entries
// (CDspFile::KeepsDisplayRecords); a range that does not, as a printed piece longer than the screen's page,
// is drawn with each record's points computed right after its look-up.
//
// CStatusItemItr hands the page drawing the status items to be drawn over a range of data records: those
// visible with their group and shown by the display file in the range. It lives on the stack of one pass.
#pragma once

#include "wavestore/files/cachedwo.h"

class CDspFile;
class CStatusItem;

class CDspCache : public CCacheDWordToOb {
  DECLARE_DYNAMIC(CDspCache)
 public:
  CDspCache(UINT size, CDspFile* file);

  // Display records loaded (formatted) since the cache was made: what a page move cost.
  UINT GetLoadCount() const { return m_nLoads; }
  // Runs of records loaded together since the cache was made: the loops of formatting a page move cost.
  UINT GetRunCount() const { return m_nRuns; }

 protected:
  int Load(DWORD key, CObject* object) override;
  UINT RunLength(DWORD key, DWORD previous) override;
  UINT LoadRun(DWORD key, CObject* const* objects, UINT count) override;

 private:
  CDspFile* m_pDspFile;
  UINT m_nLoads = 0;
  UINT m_nRuns = 0;
};

class CStatusItemItr {
 public:
  // Records firstRecord .. lastRecord; -1 as first record means record 0, as last the last record.
  CStatusItemItr(CDspFile* file, int firstRecord, int lastRecord);
  virtual ~CStatusItemItr() = default;

  // The next item to draw, or null at the end (until Reset).
  CStatusItem* GetNext();
  void Reset() { m_nPos = 0; }
  // The position of the item GetNext returned last in the file set's sorted array, counted from 1.
  int GetPosition() const { return m_nPos; }
  LONG GetFirstSample() const { return m_nFirstSample; }
  LONG GetLastSample() const { return m_nLastSample; }

 private:
  CDspFile* m_pDspFile;
  int m_nPos = 0;
  LONG m_nFirstSample = 0;
  LONG m_nLastSample = 0;
};
