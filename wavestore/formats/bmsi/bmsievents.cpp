/*
 * Turns places in a recording's sample data into entries with sample numbers and clock times, and
 * writes such entries into a status file as groups and items. The collector's Add methods
 * translate their source and pass each entry to AddEventInfo, the one place that checks, rounds
 * and appends. AddDefaultSection tests whether the list is still empty, so it belongs after the
 * other sources. InitStatusEvents walks a list in order, and AddEntry finds or creates the groups
 * and adds the items. Channel labels come from the montages in the status file, so these have to
 * be built first.
 */
#include "wavestore/formats/bmsi/bmsievents.h"

#include "wavestore/files/intstsfile.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace bmsi {

namespace {

// The event code that ends the open section of a ".TAG" file.
constexpr int kSectionEndCode = 5;

CSDateTime Plus(const CSDateTime& base, double seconds) { return base + CSTimeSpan(seconds); }

}  // namespace

// A frequency of zero or less becomes 1, so AddEventInfo does not divide by zero. The last sample
// is worked out once and limits every later entry; a negative value makes AddEventInfo refuse them
// all.
CEventCollector::CEventCollector(const CDataLayout& layout, LONGLONG dataLength, int frequency)
    : m_layout(layout),
      m_nDataLength(dataLength),
      m_nFrequency(frequency > 0 ? frequency : 1),
      m_nMaxSample(layout.ComputeMaxSample(dataLength)) {}

bool CEventCollector::AddEventInfo(int kind, UINT code, LONGLONG begin, LONGLONG end, LONGLONG reference,
                                   double seconds, const CSDateTime& base, int channel, int montage) {
  LONG beginSample = m_layout.ComputeOffsetSample(begin);
  LONG endSample = m_layout.ComputeOffsetSample(end);
  const LONG referenceSample = m_layout.ComputeOffsetSample(reference);
  if (beginSample < 0 || endSample < 0 || referenceSample < 0 || m_nMaxSample < 0) return false;
  const double frequency = m_nFrequency;
  double beginSeconds;
  // A reference on a boundary stays and any other moves up: with 64-sample records, 64 stays 64
  // and 65 becomes 128. The time moves along: reference 65 at 10 s and 200 Hz gives 10 + 63 / 200
  // = 10.315 s.
  if (kind == kSectionKind) {
    // Records are the signal file's unit: a section begins on the next record boundary.
    const LONG moved =
        referenceSample > 0 ? (referenceSample - 1) / kRecordSamples * kRecordSamples + kRecordSamples : 0;
    beginSample = moved;
    beginSeconds = seconds + (moved - referenceSample) / frequency;
    // End sample 200 lies in the record from 192 to 255, so the section ends at 191. An end inside
    // the first record gives -1, which the check below turns away.
    endSample = endSample / kRecordSamples * kRecordSamples - 1;
  } else {
    // The difference may be negative: sample 100 against reference 300 at 5 s and 200 Hz gives 4
    // s.
    beginSeconds = seconds + (beginSample - referenceSample) / frequency;
  }
  if (endSample < beginSample || beginSample > m_nMaxSample) return false;
  if (endSample > m_nMaxSample) endSample = m_nMaxSample;
  SEventInfo info;
  info.nKind = kind;
  info.nCode = code;
  info.nBeginSample = beginSample;
  info.nEndSample = endSample;
  info.dtBegin = Plus(base, beginSeconds);
  // Measured from the capped end, so that the clock span agrees with the sample span.
  info.dtEnd = Plus(base, beginSeconds + (endSample - beginSample) / frequency);
  info.nChannel = channel;
  info.nMontage = montage;
  m_events.push_back(info);
  return true;
}

void CEventCollector::AddPtrSections(const std::vector<SPtrLine>& lines, bool complete, LONGLONG headerSize,
                                     const CSDateTime& recordingStart) {
  if (lines.empty() || lines[0].nOffset != headerSize) return;
  const CSDateTime midnight(recordingStart.GetYear(), recordingStart.GetMonth(), recordingStart.GetDay(), 0, 0, 0, 0);
  auto add = [&](const SPtrLine& line, LONGLONG end) {
    const LONGLONG begin = line.nOffset - headerSize;
    AddEventInfo(kSectionKind, line.nCode, begin, end, begin, line.nSeconds, midnight);
  };
  for (size_t i = 1; i < lines.size(); ++i) {
    const SPtrLine& previous = lines[i - 1];
    // A time or offset that does not rise ends the list: the line before takes the rest of the
    // data, whatever `complete` says, and later lines are ignored. With a header of 1000 bytes and
    // rising times, offsets 1000, 5000, 4000 give bytes 0 to 3999 and 4000 to the end.
    if (lines[i].nSeconds <= previous.nSeconds || lines[i].nOffset <= previous.nOffset) {
      add(previous, m_nDataLength - 1);
      return;
    }
    add(previous, lines[i].nOffset - headerSize - 1);
  }
  // A line that stopped the reading leaves the section of the line before it unrecorded.
  if (complete) add(lines.back(), m_nDataLength - 1);
}

void CEventCollector::AddTagMarks(const std::vector<STagMark>& marks, int detectionMontage) {
  const CSDateTime epoch(1970, 1, 1, 0, 0, 0, 0);
  const STagMark* open = nullptr;  // the section mark whose section is open
  const STagMark* last = nullptr;  // the last section mark, the reference of events
  for (const STagMark& mark : marks) {
    if (mark.bSection) {
      // A section mark that does not lie after the open section drops it.
      if (open && open->nOffset < mark.nOffset)
        AddEventInfo(kSectionKind, 0, open->nOffset, static_cast<LONGLONG>(mark.nOffset) - 1, open->nOffset,
                     open->nStartTime, epoch);
      open = last = &mark;
    } else if (mark.nCode == kSectionEndCode) {
      if (open) AddEventInfo(kSectionKind, 0, open->nOffset, mark.nOffset, open->nOffset, open->nStartTime, epoch);
      // `last` is kept, so events after the section's end are still timed from its mark.
      open = nullptr;
    } else {
      // Events ahead of the first section mark are timed from byte 0 at 1970-01-01 00:00:00.
      const LONG referenceOffset = last ? last->nOffset : 0;
      const double referenceTime = last ? last->nStartTime : 0;
      int channel = -1, montage = -1;
      // Marks count channels from 1 and entries from 0, so 1 becomes 0. A channel out of range, or
      // no detection montage, leaves both numbers at -1.
      if (detectionMontage >= 0 && mark.nChannel >= 1 && mark.nChannel <= kMaxTraces) {
        channel = mark.nChannel - 1;
        montage = detectionMontage;
      }
      // Begin and end are the same offset, which makes the event the single point that AddEntry
      // expects.
      AddEventInfo(kEventKind, static_cast<UINT>(mark.nCode), mark.nOffset, mark.nOffset, referenceOffset,
                   referenceTime, epoch, channel, montage);
    }
  }
  if (open)
    AddEventInfo(kSectionKind, static_cast<UINT>(open->nCode), open->nOffset, m_nDataLength - 1, open->nOffset,
                 open->nStartTime, epoch);
}

void CEventCollector::AddDefaultSection(const CSDateTime& recordingStart) {
  // Data whose last sample lies in the first record get no section here either, because the
  // rounding in AddEventInfo leaves no whole record.
  if (!m_events.empty()) return;
  AddEventInfo(kSectionKind, 0, 0, m_nDataLength - 1, 0, 0.0, recordingStart);
}

// ---- Status groups and items ------------------------------------------------------------------------------

const CStatusGroup* GroupExists(const CStsFile& sts, UINT type, LPCSTR channel, LPCSTR id) {
  const CString wantedChannel = channel ? channel : "", wantedId = id ? id : "";
  for (UINT g = 0; g < sts.GetNumGroups(); ++g) {
    const CStatusGroup* group = sts.GetGroupAt(g);
    if (group->GetGroupType() == type && group->GetGroupChannel().CompareNoCase(wantedChannel) == 0 &&
        group->GetGroupID().CompareNoCase(wantedId) == 0)
      return group;
  }
  return nullptr;
}

namespace {

struct SGroupRow {
  int nKind;
  int nCode;  // 0: any other code
  const char* pszId;
  const char* pszName;  // null: the default name of the identifier
  COLORREF color;
};

// RowOf relies on a row of code 0 for each kind, so neither may be removed. Event codes 0 and 1
// share an identifier, and groups are looked up by type and identifier, so the first of them to
// appear sets the name and colour for both.
const SGroupRow kGroupRows[] = {
    {kSectionKind, 1, StsGroupId::kSampleSection, nullptr, 0x00FF00},
    {kSectionKind, 2, "232B1F0E-D9CB-4307-A22D-DA11A500A484", "Spike Section", 0xFF0000},
    {kSectionKind, 3, "7BC1900E-1F1A-493E-9A39-EA6E7A59EC8D", "Seizure Section", 0xFF00FF},
    {kSectionKind, 4, StsGroupId::kPushButtonSection, nullptr, 0xFFFF00},
    {kSectionKind, 0, StsGroupId::kUserDefined, nullptr, 0x7F7F7F},
    {kEventKind, 1, StsGroupId::kUserDefined, "Sample Detection", 0x00FF00},
    {kEventKind, 2, "6F69D0AB-5C98-496C-81F7-577C816CFF6F", "Spike Detection", 0xFF0000},
    {kEventKind, 3, "3043C123-5BA0-45AC-BB8A-15508A89B917", "Seizure Detection", 0xFF00FF},
    {kEventKind, 4, StsGroupId::kPushButtonDetection, nullptr, 0xFFFF00},
    {kEventKind, 0, StsGroupId::kUserDefined, nullptr, 0x7F7F7F},
};

// An exact code wins; code 0 or an unlisted one falls back, so section code 3 gives "Seizure
// Section" and 9 the user-defined row. The kind must be in the table, which AddEntry checks
// beforehand.
const SGroupRow& RowOf(int kind, UINT code) {
  const SGroupRow* other = nullptr;
  for (const SGroupRow& row : kGroupRows) {
    if (row.nKind != kind) continue;
    if (row.nCode != 0 && static_cast<UINT>(row.nCode) == code) return row;
    if (row.nCode == 0) other = &row;
  }
  return *other;
}

// The group in the file: the status file owns it, items point at it.
CStatusGroup* Owned(const CStatusGroup* group) { return const_cast<CStatusGroup*>(group); }

// The label of channel `channel` of reformatted montage `montage` of the first recording montage; empty
// when either does not exist.
CString ChannelLabel(const CStsFile& sts, int montage, int channel) {
  // Before the montages are in the status file each lookup gives an empty text, and the item then
  // carries no channel.
  const CPhysicalMontage* physical = sts.GetPhysicalMontage();
  if (!physical || physical->GetNumRecordingMontages() == 0) return CString();
  const CRecordingMontage* recording = physical->GetRecordingMontageAt(0);
  if (montage < 0 || static_cast<UINT>(montage) >= recording->GetNumReformatedMontages()) return CString();
  const CReformatedMontage* reformatted = recording->GetReformatedMontageAt(montage);
  if (channel < 0 || static_cast<UINT>(channel) >= reformatted->GetNumChannels()) return CString();
  return reformatted->GetLabel(static_cast<UINT>(channel));
}

bool AddEntry(CStsFile& sts, const SEventInfo& info, CString& error) {
  if (info.nKind != kSectionKind && info.nKind != kEventKind) {
    error.Format("Unknown BMSI event kind %d", info.nKind);
    return false;
  }
  const bool section = info.nKind == kSectionKind;
  if (section) {
    const CStatusGroup* physical = GroupExists(sts, 0, "", StsGroupId::kRecordingStart);
    if (!physical) {
      sts.AddGroup(new CStatusGroup(StsGroupId::kRecordingStart, GetDefaultGroupName(StsGroupId::kRecordingStart),
                                    GetDefaultGroupDesc(StsGroupId::kRecordingStart), 0, 0, 0, UINT(-1), "", 0, 0,
                                    1, 0));
      physical = GroupExists(sts, 0, "", StsGroupId::kRecordingStart);
    }
    // This item is added ahead of the span test further down, so a section too short for its own
    // item still marks its start.
    sts.AddStatusItem(new CStatusItem(Owned(physical), info.nBeginSample, info.dtBegin, info.nBeginSample,
                                      info.dtBegin, "", "", "", physical->GetGroupColor(), 1));
  }
  CString channel;
  if (info.nChannel >= 0) channel = ChannelLabel(sts, info.nMontage, info.nChannel);
  const SGroupRow& row = RowOf(info.nKind, info.nCode);
  const UINT type = static_cast<UINT>(info.nKind);
  const CStatusGroup* group = GroupExists(sts, type, "", row.pszId);
  if (!group) {
    const CString name = row.pszName ? CString(row.pszName) : GetDefaultGroupName(row.pszId);
    sts.AddGroup(new CStatusGroup(row.pszId, name, "", type, 0, section ? 1 : 0,
                                  channel.IsEmpty() ? UINT(-1) : 0, "", row.color, section ? 0 : 7, 1, 0));
    group = GroupExists(sts, type, "", row.pszId);
  }
  // A section must span more than one sample and some time, an event must be a point. Anything
  // else adds no item but is no failure, and its group stays.
  const bool add = section ? info.nBeginSample < info.nEndSample && info.dtBegin < info.dtEnd
                           : info.nBeginSample == info.nEndSample && info.dtBegin == info.dtEnd;
  if (add)
    sts.AddStatusItem(new CStatusItem(Owned(group), info.nBeginSample, info.dtBegin, info.nEndSample, info.dtEnd,
                                      channel, "", "", group->GetGroupColor(), 1));
  return true;
}

}  // namespace

bool InitStatusEvents(CStsFile& sts, const CEventInfoArray& events, CString& error) {
  const BOOL readOnly = sts.IsReadOnly();
  sts.ClearReadOnly();
  bool done = true;
  // The first failing entry ends the loop, with break instead of return so that the read-only flag
  // is still restored. Items added before it stay in the file.
  for (const SEventInfo& info : events)
    if (!(done = AddEntry(sts, info, error))) break;
  if (readOnly) sts.SetReadOnly();
  return done;
}

}  // namespace bmsi
