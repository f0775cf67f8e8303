// Sections and events of a BMSI recording and their status groups and items.
//
// The sources (a ".PTR" file, the marks of a ".TAG" file, or nothing) name places in the sample data by
// byte offsets, and clock times by a reference offset with its time. The collector turns them into
// SEventInfo entries with sample numbers and clock times; InitStatusEvents then adds the status groups and
// items of the entries to a status file. Sections begin on record boundaries (64 samples), since the
// signal file stamps its records by them.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "wavestore/formats/bmsi/bmsieeg.h"
#include "wavestore/formats/bmsi/bmsitag.h"

class CStatusGroup;
class CStsFile;

namespace bmsi {

constexpr int kSectionKind = 1;
constexpr int kEventKind = 2;

struct SEventInfo {
  int nKind = 0;      // kSectionKind or kEventKind
  UINT nCode = 0;     // the section or event code of the source
  LONG nBeginSample = 0;
  LONG nEndSample = 0;
  CSDateTime dtBegin;
  CSDateTime dtEnd;
  int nChannel = -1;  // channel (from 0) of the reformatted montage nMontage; -1 none
  int nMontage = -1;  // index of that reformatted montage in the first recording montage; -1 none
};

using CEventInfoArray = std::vector<SEventInfo>;

// Collects the entries of one recording's sample data.
class CEventCollector {
 public:
  // `dataLength`: bytes of sample data (header excluded); `frequency` in Hz, at least 1.
  CEventCollector(const CDataLayout& layout, LONGLONG dataLength, int frequency);

  // Adds the entry for byte offsets begin and end (inclusive) with its reference offset, whose time is
  // `seconds` after `base`. A section begins at the reference moved up to the next record boundary and
  // ends at the last sample of the record before the one that holds its end; an event keeps its samples.
  // False (nothing added) when an offset has no sample, the end lies before the begin or the begin lies
  // beyond the last sample; the end is capped at the last sample.
  bool AddEventInfo(int kind, UINT code, LONGLONG begin, LONGLONG end, LONGLONG reference, double seconds,
                    const CSDateTime& base, int channel = -1, int montage = -1);

  // The sections of a ".PTR" file (`complete` as ParsePtrFile gives it), whose offsets include the header
  // of `headerSize` bytes and whose times count from midnight of the day of `recordingStart`. Nothing when
  // the first line does not name the first sample byte.
  void AddPtrSections(const std::vector<SPtrLine>& lines, bool complete, LONGLONG headerSize,
                      const CSDateTime& recordingStart);
  // The sections and events of a ".TAG" file's marks, times from 1970-01-01 00:00:00. A channel of a mark
  // (1 to 128) goes with the reformatted montage `detectionMontage` when that is not -1.
  void AddTagMarks(const std::vector<STagMark>& marks, int detectionMontage);
  // When the collector holds no entry: one section over all the data, beginning at the recording start.
  void AddDefaultSection(const CSDateTime& recordingStart);

  LONG GetMaxSample() const { return m_nMaxSample; }
  const CEventInfoArray& GetEvents() const { return m_events; }

 private:
  CDataLayout m_layout;
  LONGLONG m_nDataLength;
  int m_nFrequency;
  LONG m_nMaxSample;
  CEventInfoArray m_events;
};

// The first group of the status file with that type, channel and identifier (both compared without regard
// to case; null is empty), or null.
const CStatusGroup* GroupExists(const CStsFile& sts, UINT type, LPCSTR channel, LPCSTR id);

// Adds the status groups and items of the entries: a physical-section item at the begin of every section,
// and an item of the group of its kind and code for every entry. The file's read-only flag is cleared for
// the duration and restored. False with a text in `error` when an entry is of another kind.
bool InitStatusEvents(CStsFile& sts, const CEventInfoArray& events, CString& error);

}  // namespace bmsi
