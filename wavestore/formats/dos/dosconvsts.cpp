// The event groups and events of a legacy recording: sections, detections and annotations of the ".STA"
// status index, labels, event tags, stimuli and sleep stages.
//
// Times given in the files as a time of day (status records, labels) lie on the recording's start date; a
// time of day outside 00:00:00.00 to 23:59:59.99 (only in a damaged file) is taken as the start time.
#include <algorithm>
#include <memory>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/formats/dos/dosside.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sleepstages.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// Turns a legacy recording and its side files into status groups and items. ReadStsItems adds
// labels, walks the status index to build sections and marks, then adds event tags and stimuli;
// CreateStsItems needs no index and covers the whole recording with one section. Both fill the
// caller's two arrays through the small helpers, which create a group before the items that point
// at it. ReadStages adds sleep stages and counts the recording starts already in those arrays, so
// it has to run after one of the other two. Samples are counted at 64 per record.
constexpr char kDosConvStsUnit[] = "dosconvsts";
// Groups that the legacy files define themselves; they differ by name.
constexpr char kLegacyGroup[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
constexpr char kRecordingStart[] = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";
constexpr char kSampleSection[] = "3B105C44-0417-4B59-9B0A-5E6AC9291806";
constexpr char kPushButtonSection[] = "8115D6F8-FD9B-4673-AA6D-59B7369F162F";
constexpr char kPushButtonDetection[] = "5417524E-7EDD-4E6F-911A-224C22D744EE";
constexpr char kAnnotation[] = "99E65CBA-9E82-417A-90A7-B398116464A2";
// All bits set. Event definitions also use the neighbouring value -2, for a channel number that
// the montage does not have, so the two must stay distinct.
constexpr UINT kNoChannelType = static_cast<UINT>(-1);

// Bits of the low byte of a status record's flags. Bits 8 to 11 of the same word hold an
// annotation label number, so a new flag must not be placed there.
enum : WORD {
  kSectionBegins = 0x0080,
  kSectionEnds = 0x0040,
  kPushButton = 0x0020,
  kPushButtonMark = 0x0010,
  kSeizure = 0x0008,
  kOtherDetection = 0x0004,
  kSpike = 0x0002,
};

// The array receives a plain pointer and CObArray never deletes its elements, so a group that is
// taken out again has to be deleted by hand, as ReadStages does. In the calls here, type 0 is used
// for recording starts, 1 for sections, 2 for detections and 3 for annotations, labels, events and
// stimuli; extent 1 goes with items that span samples and 0 with points.
CStatusGroup* MakeGroup(CObArray& groups, LPCSTR id, LPCSTR name, LPCSTR description, UINT type, UINT extent,
                        UINT channelType, LPCSTR channel, COLORREF colour, UINT access, UINT visibility,
                        UINT eventNameType) {
  CStatusGroup* group = new CStatusGroup(id, name, description, type, 0, extent, channelType, channel, colour,
                                         access, visibility, eventNameType);
  groups.Add(group);
  return group;
}

// A standard group with its default name and description.
CStatusGroup* MakeStandardGroup(CObArray& groups, LPCSTR id, UINT type, UINT extent, COLORREF colour, UINT access,
                                UINT visibility, UINT eventNameType) {
  return MakeGroup(groups, id, GetDefaultGroupName(id), GetDefaultGroupDesc(id), type, extent, kNoChannelType, "",
                   colour, access, visibility, eventNameType);
}

// `begin` and `end` are both inclusive sample numbers. The group must exist already, because the
// item takes its colour from it; the returned pointer lets ReadStages set properties after the
// insertion.
CStatusItem* AddItem(CStatusItemArray& items, CStatusGroup* group, LONG begin, CSDateTime beginTime, LONG end,
                     CSDateTime endTime, LPCSTR channel, LPCSTR name) {
  CStatusItem* item =
      new CStatusItem(group, begin, beginTime, end, endTime, channel, name, "", group->GetGroupColor(), 1);
  items.Insert(item);
  return item;
}

// A point is an item whose begin and end coincide, in sample as well as in time.
CStatusItem* AddPoint(CStatusItemArray& items, CStatusGroup* group, LONG sample, CSDateTime time, LPCSTR channel,
                      LPCSTR name) {
  return AddItem(items, group, sample, time, sample, time, channel, name);
}

// The day of `date` at the time of day, or `fallback` for a time outside the day.
CSDateTime OnDay(CSDateTime date, int hour, int minute, int second, int hundredth, CSDateTime fallback) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || hundredth < 0 ||
      hundredth > 99)
    return fallback;
  return CSDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, second, hundredth * 10);
}

// Midnight of the following day. Adding a span of 86400 seconds, not 1 to the day number, carries
// over the ends of months and years.
CSDateTime NextDay(CSDateTime date) {
  return CSDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0, 0) + CSTimeSpan(86400.0);
}

bool FileExists(const CString& path) {
  CFileStatus status;
  return CFile::GetStatus(path, status) != FALSE;
}

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// The stimuli group and one point event per stimulus, timed from `begin` at `frequency` Hz.
void AddStimuli(tagSTIFILE* file, CStatusItemArray& items, CObArray& groups, CSDateTime begin, double frequency) {
  CStatusGroup* group = MakeGroup(groups, kLegacyGroup, "Stimulus", "", 3, 0, kNoChannelType, "", 0x0000FF, 7, 1, 0);
  for (short i = 0; i < sti_numsti(file); ++i) {
    const tagSTIMULUS* stimulus = sti_getsti(file, i);
    AddPoint(items, group, stimulus->pos, begin + CSTimeSpan(stimulus->pos / frequency), "",
             Decimal(stimulus->value));
  }
}

}  // namespace

// Returns 0 only before the first group is made, so a failed call leaves both arrays as they were.
// From then on a side file that cannot be opened just contributes nothing and the result is 1. The
// order of the steps matters: the status records set m_dtBegin, which the event tags and stimuli
// are timed from.
int CDosFileConverter::ReadStsItems(CStatusItemArray& items, CPhysicalMontage* montage, CObArray& groups) {
  KVT_ASSERT(items.GetSize() == 0, kDosConvStsUnit);
  if (m_bStaClosed) return 0;
  HDR copy;
  std::vector<DOSSTAREC> records;
  // The header copy must describe records this reader can count: the sample arithmetic divides by them.
  if (!dosfmt::ReadStatusIndex(*m_pStaFile, &copy, &records) || copy.type < 0 || dosfmt::GetChannels(copy) < 1 ||
      dosfmt::GetChannels(copy) > dosfmt::kMaxChannels || dosfmt::GetFrequency(copy) == 0)
    return 0;
  // The main header is optional here. Sizes, channels and frequency come from the header copy in
  // the status index, and m_hdr is consulted only when this call succeeded.
  const bool eegHeader = ReadHeader() != 0;
  bool spike = false, seizure = false;
  // This pass over all records decides whether the seizure and spike groups are created. The
  // section loop below relies on it: a record with either flag finds its group pointer set.
  for (const DOSSTAREC& r : records) {
    spike = spike || (r.flags & kSpike);
    seizure = seizure || (r.flags & kSeizure);
  }
  if (!spike && eegHeader) spike = dosfmt::GetU16(m_hdr.bytes + 396) != 0;
  if (!seizure && eegHeader) seizure = dosfmt::GetU16(m_hdr.bytes + 430) != 0;

  SetStorage(dosfmt::GetStorageBits(copy));
  m_nTbqFmt = copy.type;
  CString labels[10];
  // For other types the ten labels stay empty, so their annotations are still added but carry no
  // name. Each label takes 9 bytes, so label 3 (n = 2) starts 18 bytes into the table.
  if (copy.type == 1)
    for (int n = 0; n < 10; ++n) labels[n] = dosfmt::GetText(copy.bytes + dosfmt::kAnnotationLabels + 9 * n, 9);
  const LONG recordSize = static_cast<LONG>(dosfmt::RecordSize(copy));
  const CSDateTime start = ReadCreationTime(copy);
  const double frequency = dosfmt::GetFrequency(copy);

  // COLORREF values are 0x00BBGGRR: 0xFFFF00 is cyan and 0x0000FF is red. The standard groups are
  // made even if no item ever uses them.
  CStatusGroup* recordingStart = MakeStandardGroup(groups, kRecordingStart, 0, 0, 0x000000, 0, 1, 0);
  CStatusGroup* sampleSection = MakeStandardGroup(groups, kSampleSection, 1, 1, 0x00FF00, 0, 0, 0);
  CStatusGroup* pushButtonSection = MakeStandardGroup(groups, kPushButtonSection, 1, 1, 0xFFFF00, 7, 1, 0);
  CStatusGroup* seizureSection =
      seizure ? MakeGroup(groups, kLegacyGroup, "Seizure Section", "", 1, 1, kNoChannelType, "", 0xFF00FF, 7, 1, 0)
              : nullptr;
  CStatusGroup* spikeSection =
      spike ? MakeGroup(groups, kLegacyGroup, "Spike Section", "", 1, 1, kNoChannelType, "", 0xFF0000, 7, 1, 0)
            : nullptr;
  CStatusGroup* detection = MakeStandardGroup(groups, kPushButtonDetection, 2, 0, 0xFFFF00, 7, 1, 0);
  CStatusGroup* annotation = MakeStandardGroup(groups, kAnnotation, 3, 0, 0x00FFFF, 7, 1, 1);

  // Labels of every montage.
  const CString recording = m_strBasePath + ".EEG";
  if (FileExists(m_strBasePath + ".LBL")) {
    if (LBLFILE* file = lbl_open(recording)) {
      lbl_setmtg(file, dosfmt::GetText(copy.bytes + dosfmt::kMontageName, 2), static_cast<short>(dosfmt::GetChannels(copy)), 0);
      CStatusGroup* group = MakeGroup(groups, kLegacyGroup, "Label", "", 3, 0, kNoChannelType, "", 0xC0C0C0, 7, 1, 1);
      for (int i = 0; i < file->count; ++i) {
        const LBL& label = file->labels[i];
        const CSDateTime time =
            OnDay(start, label.time.hour, label.time.minute, label.time.second, label.time.hundredth, start);
        AddPoint(items, group, label.pos, time, "", dosfmt::GetText(reinterpret_cast<const BYTE*>(label.text), 9));
      }
      lbl_close(file);
    }
  }

  // Status records: sections with their detections and annotations.
  CSDateTime date = start, time = start;
  int previousHour = static_cast<int>(start.GetHour());
  bool open = false, first = true;
  LONG openSample = 0;
  CSDateTime openTime;
  CStatusGroup* openGroup = nullptr;
  for (const DOSSTAREC& r : records) {
    // Records hold no date, so an hour smaller than the one before means that midnight has passed:
    // 23 followed by 0 moves on by a day. A gap of a full day or more cannot be recognised this
    // way.
    if (r.hour < previousHour) date = NextDay(date);
    previousHour = r.hour;
    time = OnDay(date, r.hour, r.minute, r.second, r.hundredth, start);
    // File position 768 corresponds to sample 0, and every whole record after it adds 64 samples:
    // position 768 + 2 * recordSize gives record 2 and sample 128. The position is widened before
    // the subtraction, which keeps the arithmetic signed and in 64 bits.
    const long long record = (static_cast<long long>(r.position) - 768) / recordSize;
    const LONG sample = static_cast<LONG>(64 * record);
    // A begin flag inside an open section is ignored, so sections never nest. Begin is handled
    // before the marks and end after them, so a single record can open a section, carry marks and
    // close it again.
    if ((r.flags & kSectionBegins) && !open) {
      open = true;
      openSample = sample;
      openTime = time;
      // Only the first section sets the time base for event tags and stimuli; later sections leave
      // it alone.
      if (first) m_dtBegin = time;
      first = false;
      // When several flags are set, seizure wins over spike and spike over push button. The group
      // is fixed when the section opens, so flags of later records in it do not change it.
      openGroup = (r.flags & kSeizure)       ? seizureSection
                  : (r.flags & kSpike)       ? spikeSection
                  : (r.flags & kPushButton) ? pushButtonSection
                                             : sampleSection;
      AddPoint(items, recordingStart, sample, time, "", "");
    }
    if (open) {
      // A push button mark is dropped when the same record also has kOtherDetection.
      if ((r.flags & kPushButtonMark) && !(r.flags & kOtherDetection)) AddPoint(items, detection, sample, time, "", "");
      // Zero means no annotation. Flags 0x0380, for example, open a section and give n = 3, which
      // is labels[2] because the numbers start at 1.
      const int n = (r.flags >> 8) & 0x0F;
      // Label numbers 11 to 15 name no label of the header copy: the annotation has no name.
      if (n != 0) AddPoint(items, annotation, sample, time, "", n <= 10 ? labels[n - 1].GetString() : "");
    }
    if ((r.flags & kSectionEnds) && open) {
      // The closing record belongs to the section, hence the 63: a section from record 2 to record
      // 4 covers samples 128 to 319.
      AddItem(items, openGroup, openSample, openTime, sample + 63, time, "", "");
      open = false;
    }
  }
  m_dtEnd = time;

  // Event definitions and their tags.
  CRecordingMontage* recordingMontage = montage != nullptr ? montage->GetRecordingMontageAt(0) : nullptr;
  const LONG channels = recordingMontage != nullptr ? static_cast<LONG>(recordingMontage->GetNumChannels()) : 0;
  // Gives an empty string for a number outside the montage. Without a montage `channels` is 0, so
  // no number passes and recordingMontage is never dereferenced.
  auto channelLabel = [&](LONG channel) -> CString {
    return channel >= 0 && channel < channels ? CString(recordingMontage->GetLabel(static_cast<UINT>(channel)))
                                              : CString();
  };
  if (EVTFILE* file = evt_open(recording)) {
    // Both vectors are indexed by definition number. A null group marks a definition of unknown
    // kind, and the tag loop uses it to skip that definition's tags.
    std::vector<CStatusGroup*> defGroups(static_cast<size_t>(evt_nbdefs(file)), nullptr);
    std::vector<short> kinds(defGroups.size(), -1);
    for (short d = 0; d < evt_nbdefs(file); ++d) {
      const EVTDEF* def = evt_def(file, d);
      UINT extent = 0, channelType = kNoChannelType;
      CString channel;
      // Kinds 1 and 3 are tied to a channel, 0 and 2 are not; kinds 0 and 1 span samples, 2 and 3
      // are points. A channel missing from the montage gives type -2 and an empty label, but the
      // group is still made.
      if (def->kind == 1 || def->kind == 3) {
        extent = def->kind == 1 ? 1 : 0;
        const LONG number = def->chan >= 0 && def->chan < channels ? def->chan : -1;
        channelType = number == -1 ? static_cast<UINT>(-2) : 0;
        channel = channelLabel(number);
      } else if (def->kind == 0) {
        extent = 1;
      } else if (def->kind != 2) {
        continue;  // no group, and its tags are skipped
      }
      const CString name = dosfmt::GetText(reinterpret_cast<const BYTE*>(def->name), sizeof def->name);
      const COLORREF colour = dosfmt::ColourOfIndex(def->color);
      CStatusGroup* group =
          MakeGroup(groups, kLegacyGroup, name, "", 3, extent, channelType, channel, colour, 7, 1, 0);
      if (!name.IsEmpty()) {
        group->SetGroupEventNameType(1);
        group->AddDefaultEvent(name, colour);
      }
      defGroups[d] = group;
      kinds[d] = def->kind;
    }
    const long long lastSample = static_cast<long long>(m_nRecords) * 64 - 1;
    for (short t = 0; t < evt_nbtags(file); ++t) {
      const EVTREC& tag = file->tags[t];
      // Only tags without a montage name are taken over. The index is checked before defGroups is
      // read, since the tag's definition number comes straight from the file.
      if (tag.mtgname[0] != 0 || tag.def < 0 || tag.def >= static_cast<short>(defGroups.size()) ||
          defGroups[tag.def] == nullptr)
        continue;
      CStatusGroup* group = defGroups[tag.def];
      const short kind = kinds[tag.def];
      LONG begin = tag.begin, end = tag.end;
      if (kind == 0 || kind == 1) {
        // Gives an empty span a visible length: 100 to 100 becomes 100 to 108. The comparison
        // keeps the addition from overflowing a LONG. Widening comes before the test against the
        // last sample, so a tag pushed past the end by it is skipped too.
        if (begin == end && end <= 0x7FFFFFFF - 8) end += 8;
        if (end > lastSample) continue;
      } else {
        end = begin;
      }
      AddItem(items, group, begin, m_dtBegin + CSTimeSpan(begin / frequency), end,
              m_dtBegin + CSTimeSpan(end / frequency), kind == 0 ? CString() : channelLabel(tag.chan),
              group->GetGroupName());
    }
    evt_close(file);
  }

  if (tagSTIFILE* file = sti_open(recording)) {
    AddStimuli(file, items, groups, m_dtBegin, frequency);
    sti_close(file);
  }
  return 1;
}

// Builds the groups from the main header alone. The recording start group is made but gets no
// item, so ReadStages counts no starts in it and does not take the recording for a segmented one.
int CDosFileConverter::CreateStsItems(CStatusItemArray& items, CObArray& groups) {
  KVT_ASSERT(items.GetSize() == 0, kDosConvStsUnit);
  if (!ReadHeader()) return 0;
  const double frequency = dosfmt::GetFrequency(m_hdr);
  MakeStandardGroup(groups, kRecordingStart, 0, 0, 0x000000, 0, 1, 0);
  CStatusGroup* section = MakeStandardGroup(groups, kSampleSection, 1, 1, 0x00FF00, 0, 0, 0);
  // Computed in 64 bits and capped at the largest LONG. With 100 records the section runs from
  // sample 0 to 6399.
  const LONG last = static_cast<LONG>(std::min<long long>(static_cast<long long>(m_nRecords) * 64 - 1, 0x7FFFFFFF));
  AddItem(items, section, 0, m_dtCreation, last, m_dtCreation + CSTimeSpan(last / frequency), "", "");
  if (tagSTIFILE* file = sti_open(m_strBasePath + ".EEG")) {
    AddStimuli(file, items, groups, m_dtCreation, frequency);
    sti_close(file);
  }
  return 1;
}

// Returns 1 on every path, also when there is no stage file or nothing in it can be placed. A
// nonzero `movement` lets bit 0 of an entry override the stage with 6.
int CDosFileConverter::ReadStages(CStatusItemArray& items, CObArray& groups, int movement) {
  STGFILE* file = stg_open(m_strBasePath + ".EEG");
  if (file == nullptr) return 1;
  // Closes the file on each of the returns below, so none of them needs its own stg_close.
  std::unique_ptr<STGFILE, short (*)(STGFILE*)> closer(file, &stg_close);
  // A recording of several segments gets no stages.
  for (INT_PTR g = 0; g < groups.GetSize(); ++g) {
    const CStatusGroup* group = static_cast<const CStatusGroup*>(groups[g]);
    // Only the first group of type 0 is examined, the one holding the recording starts. More than
    // one item in it means more than one segment.
    if (group->GetGroupType() != 0) continue;
    int events = 0;
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
      if (static_cast<const CStatusItem*>(items[i])->GetGroup() == group) ++events;
    if (events > 1) return 1;
    break;
  }
  const STGHDR& header = file->header;
  // Without a frequency or a page length no page has a place in the recording.
  if (header.count == 0 || header.freq <= 0 || header.pagelen == 0) return 1;

  const double frequency = header.freq;
  // The last argument is the page length in seconds: 6000 samples at 200 Hz make 30 s.
  CStatusGroup* group = NewSleepStageGroup("Stage", "Standard R&K Sleep Stages", 0x808080, header.pagelen / frequency);
  groups.Add(group);

  // The header's recording date at midnight plus the first page's time of day, on the next day when that
  // is earlier in the day than the recording's begin.
  CSDateTime recorded = m_dtCreation;
  dosfmt::ParseDateTime(header.date, sizeof header.date, header.time, sizeof header.time, &recorded);
  // Reading entries[0] relies on the check above that count is not zero. The division by 100 turns
  // hundredths into seconds, and half a millisecond is added on top.
  CSDateTime base = CSDateTime(recorded.GetYear(), recorded.GetMonth(), recorded.GetDay(), 0, 0, 0, 0) +
                    CSTimeSpan(time2cc(file->entries[0].time) / 100.0 + 0.0005);
  if (base.GetHour() < recorded.GetHour()) base += CSTimeSpan(86400.0);

  static const int kStages[16] = {9, 0, 5, 1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  static const int kPositions[8] = {0, 1, 3, 4, 5, 6, 3, 0};
  const long long samples = static_cast<long long>(m_nRecords) * 64;
  int events = 0;
  // Stops at the first page that does not fit completely. With 200 records there are 12800
  // samples, so pages of 6000 end at 5999 and 11999, and a third, ending at 17999, is left out.
  for (short k = 0; k < header.count && (k + 1LL) * header.pagelen - 1 < samples; ++k) {
    const WORD bits = file->entries[k].bits;
    // The masks keep both table indexes in range whatever the file holds. Bits 0x0046 give index 3
    // and stage 1 here, then index 2 and position 3 on the next line; bit 0 is clear, so
    // `movement` has no effect.
    const int stage = movement && (bits & 1) ? 6 : kStages[(bits >> 1) & 0x0F];
    const int position = kPositions[(bits >> 5) & 0x07];
    const LONG begin = static_cast<LONG>(static_cast<long long>(k) * header.pagelen);
    const LONG end = static_cast<LONG>((k + 1LL) * header.pagelen - 1);
    CStatusItem* item = AddItem(items, group, begin, base + CSTimeSpan(begin / frequency), end,
                                base + CSTimeSpan(end / frequency), "", KvtGetSleepStageName(stage, 2));
    item->SetPropertyValueAt("Stage", Decimal(stage));
    item->SetPropertyValueAt("Stage1", Decimal(stage));
    item->SetPropertyValueAt("BPos", Decimal(position));
    ++events;
  }
  if (events > 0) {
    group->SetGroupPropertyAt("NumEpochs", Decimal(events));
  } else {
    // The group is still the last element, since nothing was appended after it, and no item refers
    // to it, so it can be removed and deleted.
    groups.RemoveAt(groups.GetSize() - 1);
    delete group;
  }
  return 1;
}
