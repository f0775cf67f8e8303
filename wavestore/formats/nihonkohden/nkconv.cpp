/*
 * Builds the recording model's objects from a file set that Create opens once and the destructor
 * closes. The header, patient and event operations begin with ReadHeader, which checks the layout
 * and rewrites the device block's fields as fixed-width texts in m_hdr. ReadStartTime then parses
 * those texts back, so it is meaningful only after a successful ReadHeader. The event operation
 * reads and checks the block table and log in full before it creates groups, then turns record
 * numbers into sample positions at 64 samples per record. Only the codec is made without touching
 * the files.
 */
#include "wavestore/formats/nihonkohden/nkconv.h"

#include <cstring>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosside.h"
#include "wavestore/formats/nihonkohden/nkcodec.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr char kNkConvUnit[] = "nkconv";
constexpr UINT kNkConvNoChannelType = static_cast<UINT>(-1);
// ReadHeader writes these names into the date text and ReadStartTime compares its first three
// characters with them, case included. Both sides must use the same table, or a date just written
// is no longer recognized.
constexpr const char* kNkConvMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Header record offsets that only this converter fills.
constexpr unsigned kFrequencyCopy = 200;
constexpr unsigned kDataBlocks = 232;
// The date that stands for an unknown one.
CSDateTime UnknownDate() { return CSDateTime(1963, 4, 8, 0, 0, 0, 0); }

// Returns an open file that the caller owns, or null with nothing left allocated. Sharing denies
// nothing, so another program can still write to the file while the converter holds it.
CFile* OpenForReading(const CString& path) {
  CFile* file = new CFile;
  if (!file->Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) {
    delete file;
    return nullptr;
  }
  return file;
}

// The number at `at` (`length` characters) of a text; 0 when the text does not reach it.
LONG NumberAt(const CString& text, int at, int length) {
  // A start past the end gives 0. ValidDate refuses that as a year, month or day, whereas
  // ValidTime accepts it, so a missing minute or second counts as 0.
  if (at < 0 || at >= text.GetLength()) return 0;
  return dosfmt::ParseInt(text.GetString() + at, static_cast<size_t>(length));
}

// The order matters: DaysInMonth is asked only after year and month are known to be in range, so
// its unsigned casts cannot receive a negative number or month 13.
bool ValidDate(LONG year, LONG month, LONG day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= static_cast<LONG>(DaysInMonth(static_cast<UINT>(year), static_cast<UINT>(month)));
}

// The last accepted time is 23:59:59; both 24:00:00 and a second of 60 are refused.
bool ValidTime(LONG hour, LONG minute, LONG second) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// The fields must have been checked before: the casts to unsigned would turn a negative value into
// a huge one. Hundredths become milliseconds, so 32 is passed on as 320.
CSDateTime MakeDateTime(LONG year, LONG month, LONG day, const DOSTIME& t) {
  return CSDateTime(static_cast<UINT>(year), static_cast<UINT>(month), static_cast<UINT>(day),
                    static_cast<UINT>(t.hour), static_cast<UINT>(t.minute), static_cast<UINT>(t.second),
                    static_cast<UINT>(t.hundredth) * 10);
}

// Narrows each part to a signed char without a check, so the caller must have validated the values
// first.
DOSTIME TimeOfDay(LONG hour, LONG minute, LONG second, LONG hundredth) {
  return DOSTIME{static_cast<signed char>(hour), static_cast<signed char>(minute), static_cast<signed char>(second),
                 static_cast<signed char>(hundredth)};
}

// Makes a group whose name and description are looked up by its id, appends it to the array and
// also returns it, because the events made afterwards need the pointer.
CStatusGroup* AddGroup(CObArray& groups, LPCSTR id, UINT type, UINT extent, COLORREF colour, UINT access,
                       UINT visibility, UINT eventNameType) {
  CStatusGroup* group = new CStatusGroup(id, GetDefaultGroupName(id), GetDefaultGroupDesc(id), type, 0, extent,
                                         kNkConvNoChannelType, "", colour, access, visibility, eventNameType);
  groups.Add(group);
  return group;
}

// The event takes its colour from the group. A point event is given by passing the same sample and
// time as begin and end.
void AddEvent(CStatusItemArray& items, CStatusGroup* group, LONG begin, CSDateTime beginTime, LONG end,
              CSDateTime endTime, LPCSTR name) {
  items.Insert(new CStatusItem(group, begin, beginTime, end, endTime, "", name, "", group->GetGroupColor(), 1));
}

}  // namespace

IMPLEMENT_DYNAMIC(CNkFileConverter, CObject)

CNkFileConverter::CNkFileConverter(int settings) : m_bSettings(settings) { m_hdr.type = -1; }

// Abort closes a file without throwing, which a destructor needs. The pointers may be null when
// Create failed or an optional file was absent, and nk_pnt_close accepts null as well.
CNkFileConverter::~CNkFileConverter() {
  for (CFile* file : {m_pEegFile, m_pLogFile}) {
    if (file != nullptr) file->Abort();
    delete file;
  }
  nk_pnt_close(m_pPnt);
}

int CNkFileConverter::Create(LPCSTR path) {
  const CString given(path != nullptr ? path : "");
  CString upper(given);
  upper.MakeUpper();
  // The search runs on the upper-cased copy, so the extension matches in either case. For
  // "rec1.eeg" it is found at 4, the base path becomes "REC1" and the side files are "REC1.LOG"
  // and "REC1.PNT". Position 0 does not count, since it would leave an empty base path.
  const int at = upper.Find(".EEG");
  CString eeg;
  if (at > 0) {
    m_strBasePath = upper.Left(at);
    eeg = given;
  } else {
    m_strBasePath = upper;
    eeg = given + ".EEG";
  }
  m_pEegFile = OpenForReading(eeg);
  m_bEegOpen = m_pEegFile != nullptr;
  if (!m_bEegOpen) return 0;
  // A missing side file is no failure. The flags steer the later reads: without the log no
  // annotation group is made, and without the patient file the name comes from the device block.
  m_pLogFile = OpenForReading(m_strBasePath + ".LOG");
  m_bLogOpen = m_pLogFile != nullptr;
  m_pPnt = nk_pnt_open(m_strBasePath + ".PNT");
  m_bPntRead = m_pPnt != nullptr;
  return 1;
}

int CNkFileConverter::Close() { return 1; }

// The header type is set to -1 first and to 1 only once the layout has been read, so after a
// failure GetNaming does not look at a partly filled layout.
int CNkFileConverter::ReadHeader() {
  m_hdr = HDR{};
  m_hdr.type = -1;
  // Preset for the case that the file is not open, where ReadLayout does not run to give a reason.
  m_nLayoutError = nkfmt::kLayoutShort;
  if (!m_bEegOpen) return 0;
  m_nLayoutError = nkfmt::ReadLayout(*m_pEegFile, &m_layout);
  if (m_nLayoutError != nkfmt::kLayoutOk) return 0;
  const BYTE* device = m_layout.device;
  m_hdr.type = 1;
  // Plain byte copies of fixed length: the fields need not end in a zero, so whoever reads them
  // must pass the length along.
  memcpy(m_hdr.bytes + dosfmt::kComment, device, 16);
  memcpy(m_hdr.bytes + dosfmt::kPatientName, device + 79, 18);
  memcpy(m_hdr.bytes + dosfmt::kPatientId, device + 48, 12);

  // The device block holds the start as digits: year at 64, month at 68, day at 70, then hour,
  // minute and second from 72 in steps of two.
  const LONG month = dosfmt::ParseInt(reinterpret_cast<const char*>(device + 68), 2);
  CString date;
  // The text has fixed columns, as in "Mar 05, 2001": month at 0, day at 4, year at 8, which fills
  // the 12 bytes exactly. A month outside 1 to 12 leaves the name blank, and ReadStartTime then
  // keeps its default date.
  date.Format("%3s %2s, %4s", month >= 1 && month <= 12 ? kNkConvMonths[month - 1] : "",
              dosfmt::GetText(device + 70, 2).GetString(), dosfmt::GetText(device + 64, 4).GetString());
  dosfmt::PutText(reinterpret_cast<char*>(m_hdr.bytes + dosfmt::kDate), 12, date, false);
  CString time;
  time.Format("%s:%s:%s", dosfmt::GetText(device + 72, 2).GetString(), dosfmt::GetText(device + 74, 2).GetString(),
              dosfmt::GetText(device + 76, 2).GetString());
  dosfmt::PutText(reinterpret_cast<char*>(m_hdr.bytes + dosfmt::kTime), 11, time, false);

  m_nDataBlocks = m_layout.blocks;
  dosfmt::PutU16(m_hdr.bytes + kDataBlocks, static_cast<WORD>(m_nDataBlocks));
  // Cleared before copying, here and for the electrode codes, so that entries of an earlier read
  // with more blocks or channels do not survive. ReadLayout has already refused counts above its
  // limits.
  m_blockAddress.fill(0);
  for (int b = 0; b < m_nDataBlocks; ++b) m_blockAddress[b] = m_layout.address[b];
  dosfmt::PutU16(m_hdr.bytes + kFrequencyCopy, m_layout.frequency);
  dosfmt::PutU16(m_hdr.bytes + dosfmt::kFrequency, m_layout.frequency);
  m_nStoredChannels = m_layout.storedChannels;
  dosfmt::PutU16(m_hdr.bytes + dosfmt::kChannels, static_cast<WORD>(m_nStoredChannels));
  m_electrodeCodes.fill(0);
  for (int c = 0; c < m_nStoredChannels; ++c) m_electrodeCodes[c] = m_layout.codes[c];
  return 1;
}

CSDateTime CNkFileConverter::ReadStartTime() const {
  const CString date = dosfmt::GetText(m_hdr.bytes + dosfmt::kDate, 12);
  // These defaults stand when no month name matches; they are the same day as UnknownDate and pass
  // the date check.
  LONG year = 1963, month = 4, day = 8;
  const CString name = date.Left(3);
  for (int m = 0; m < 12; ++m) {
    if (name != kNkConvMonths[m]) continue;
    month = m + 1;
    day = NumberAt(date, 4, 2);
    year = NumberAt(date, 7, 4);
    // The year may follow the comma directly or after a blank. In "Mar 05, 2001" the four
    // characters at 7 are " 200", which is below 1900, so the year is read again at 8.
    if (year < 1900) year = NumberAt(date, 8, 4);
    break;
  }
  const CString text = dosfmt::GetText(m_hdr.bytes + dosfmt::kTime, 11);
  // Takes eight characters starting two before the first colon, so text in front of the hour is
  // dropped. Without a colon the text is taken from its start, and the range check decides.
  const CString clock = text.Mid(text.Find(':') >= 2 ? text.Find(':') - 2 : 0, 8);
  const LONG hour = NumberAt(clock, 0, 2), minute = NumberAt(clock, 3, 2), second = NumberAt(clock, 6, 2);
  const bool dateOk = ValidDate(year, month, day), timeOk = ValidTime(hour, minute, second);
  KVT_ASSERT(dateOk, kNkConvUnit);
  KVT_ASSERT(timeOk, kNkConvUnit);
  // A date or time that the assertion let pass stands as the unknown date and midnight.
  const CSDateTime base =
      dateOk ? CSDateTime(static_cast<UINT>(year), static_cast<UINT>(month), static_cast<UINT>(day), 0, 0, 0, 0)
             : UnknownDate();
  return timeOk ? base + CSTimeSpan(0, hour, minute, second, 0) : base;
}

nkfmt::Naming CNkFileConverter::GetNaming() const {
  return m_hdr.type == 1 ? nkfmt::RecognizeSignature(m_layout.device, 16) : nkfmt::kNotNihonKohden;
}

int CNkFileConverter::GetElectrodeCode(int channel) const {
  return channel >= 0 && channel < m_nStoredChannels ? m_electrodeCodes[channel] : 0;
}

// Outside the table the result points to four static zero bytes, so the caller can read four bytes
// whatever the index, and the pointer outlives the call.
const BYTE* CNkFileConverter::GetBlockDate(int block) const {
  static const BYTE kNone[4] = {};
  return block >= 0 && block < nkfmt::kMaxDataBlocks ? m_blockDate[block].data() : kNone;
}

const BYTE* CNkFileConverter::GetBlockTime(int block) const {
  static const BYTE kNone[4] = {};
  return block >= 0 && block < nkfmt::kMaxDataBlocks ? m_blockTime[block].data() : kNone;
}

int CNkFileConverter::ReadFileHeader(CFileHeader** header) {
  *header = nullptr;
  if (!ReadHeader()) return 0;
  m_dtCreation = ReadStartTime();
  CFileHeader* made = new CFileHeader;
  made->Create("", "", 1, m_dtCreation);
  *header = made;
  return 1;
}

int CNkFileConverter::ReadPtntInfo(CPatientInfo** patient) {
  *patient = nullptr;
  if (!ReadHeader()) return 0;
  CPatientInfo* made = new CPatientInfo;
  m_dtCreation = ReadStartTime();
  CString name;
  if (m_bPntRead) {
    // The ids have the patient's id limit; longer values are cut rather than reported.
    made->SetPatientId1(nk_pnt_value(m_pPnt, 0, 0), 25);
    made->SetPatientId2(nk_pnt_value(m_pPnt, 0, 1), 25);
    made->SetComment(nk_pnt_value(m_pPnt, 0, 18));
    const CString sex = nk_pnt_value(m_pPnt, 0, 3);
    // Only the beginning is compared, with its case, so text after the word does no harm. Anything
    // else gives 0.
    made->SetSex(sex.Left(4) == "Male" ? 1 : sex.Left(6) == "Female" ? 2 : 0);
    CString birth = nk_pnt_value(m_pPnt, 0, 4);
    // An empty birth date becomes 1 January 1900, which passes the check below, while one that is
    // present but invalid becomes the unknown date. The columns are those of "1957.03.21": year at
    // 0, month at 5, day at 8.
    if (birth.IsEmpty()) birth = "1900.01.01";
    const LONG year = NumberAt(birth, 0, 4), month = NumberAt(birth, 5, 2), day = NumberAt(birth, 8, 2);
    // A day beyond its month is no date either.
    made->SetBirthDate(year >= 1900 && ValidDate(year, month, day)
                           ? CSDateTime(static_cast<UINT>(year), static_cast<UINT>(month), static_cast<UINT>(day),
                                        0, 0, 0, 0)
                           : UnknownDate());
    name = nk_pnt_value(m_pPnt, 0, 2);
  } else {
    name = dosfmt::GetText(m_hdr.bytes + dosfmt::kPatientName, 18);
  }
  // Leaves its result in the two name members, which the next lines copy into the patient.
  BreakPatientName(name);
  made->SetLastName(m_strLastName);
  made->SetFirstName(m_strFirstName);
  // Address, city, state, zip code, country and phones stay as a new patient has them: empty.
  SetStorage(2);
  SetTypeEegFile(1);
  *patient = made;
  return 1;
}

int CNkFileConverter::BreakPatientName(LPCSTR name) {
  const CString text(name != nullptr ? name : "");
  // A name of 22 characters stays whole while one of 23 is cut to 20, so the last name holds 22
  // characters at most. A null name counts as empty.
  m_strLastName = text.GetLength() > 22 ? text.Left(20) : text;
  m_strFirstName = "";
  return 1;
}

int CNkFileConverter::ReadCodec(CNkCoDec** codec) {
  *codec = new CNkCoDec;
  return 1;
}

int CNkFileConverter::CreateStsItems(CStatusItemArray&, CObArray&) { return 1; }

int CNkFileConverter::SetStorage(WORD) {
  m_nStorage = 2;
  return 1;
}

WORD CNkFileConverter::GetStorage() const {
  // Holds because the member starts at 2 and SetStorage writes no other value.
  KVT_ASSERT(m_nStorage == 2, kNkConvUnit);
  return m_nStorage;
}

int CNkFileConverter::ReadStsItems(CStatusItemArray& items, CPhysicalMontage*, CObArray& groups) {
  KVT_ASSERT(items.GetSize() == 0, kNkConvUnit);
  if (!ReadHeader()) return 0;
  const WORD frequency = m_layout.frequency;
  const CSDateTime start = ReadStartTime();
  m_dtCreation = start;
  m_dtBegin = start;
  const LONG year = static_cast<LONG>(start.GetYear());

  // Everything is read and checked before the first group is made, so that a failure leaves nothing.
  std::vector<nkfmt::NKBLOCK> blocks;
  LONG records = 0;
  m_nLayoutError = nkfmt::ReadBlocks(*m_pEegFile, m_layout, &blocks, &records);
  if (m_nLayoutError != nkfmt::kLayoutOk) return 0;
  std::vector<nkfmt::NKLOGEVENT> log;
  // An absent log is accepted, but one that opened and cannot be read in full fails the whole
  // operation.
  if (m_bLogOpen && !nkfmt::ReadLogEvents(*m_pLogFile, &log)) return 0;
  // Must precede MakeDateTime and TimeOfDay, which narrow without checking. The day is checked
  // against the year of the recording start, because the events use that year.
  for (const nkfmt::NKBLOCK& b : blocks)
    if (!ValidDate(year, b.date[1], b.date[2]) || !ValidTime(b.time[0], b.time[1], b.time[2])) return 0;
  // Log stamps carry two-digit years: with a start in 2001 the century is 2000 and a stamp year of
  // 1 means 2001.
  const LONG century = year / 100 * 100;
  for (const nkfmt::NKLOGEVENT& e : log)
    if (!ValidDate(century + e.stamp[0], e.stamp[1], e.stamp[2]) || !ValidTime(e.stamp[3], e.stamp[4], e.stamp[5]) ||
        e.elapsed[0] < 0 || e.elapsed[1] < 0 || e.elapsed[2] < 0)
      return 0;

  // From here on nothing returns a failure, so the members and the caller's arrays can be changed.
  m_nRecords = records;
  m_blockFirstRecord.fill(0);
  m_blockRecords.fill(0);
  for (size_t b = 0; b < blocks.size(); ++b) {
    m_blockFirstRecord[b] = blocks[b].firstRecord;
    m_blockRecords[b] = blocks[b].records;
    m_blockDate[b] = {blocks[b].date[0], blocks[b].date[1], blocks[b].date[2], 0};
    m_blockTime[b] = {blocks[b].time[0], blocks[b].time[1], blocks[b].time[2], 0};
  }

  // The growth step of 1024 spares a reallocation for each inserted event.
  items.SetSize(0, 1024);
  CStatusGroup* startGroup = AddGroup(groups, StsGroupId::kRecordingStart, 0, 0, 0x000000, 0, 1, 0);
  CStatusGroup* sectionGroup = AddGroup(groups, StsGroupId::kSampleSection, 1, 1, 0x00FF00, 0, 0, 0);
  for (const nkfmt::NKBLOCK& b : blocks) {
    // A block without a record would give a section that ends one sample before it begins: with n
    // = 0 the last sample is 64 * first - 1.
    KVT_ASSERT(b.records >= 1 && (&b != blocks.data() || b.firstRecord == 0), kNkConvUnit);
    const LONG first = b.firstRecord, n = b.records;
    const DOSTIME clock = TimeOfDay(b.time[0], b.time[1], b.time[2], 0);
    const CSDateTime blockStart = MakeDateTime(year, b.date[1], b.date[2], clock);
    AddEvent(items, startGroup, 64 * first, blockStart, 64 * first, blockStart, "");
    // The block's length in hundredths; whole days are added apart, as the time of day wraps at 24 hours.
    const LONGLONG duration = static_cast<LONGLONG>(n) * 6400 / frequency;
    // A record of 64 samples lasts 6400 / frequency hundredths, so 1000 records at 200 Hz give
    // 32000, or 320 s. A day has 24 * 3600 * 100 hundredths. The frequency cannot be 0 here, as
    // ReadBlocks refuses that.
    const LONGLONG kDay = 8640000;
    CSDateTime blockEnd =
        MakeDateTime(year, b.date[1], b.date[2], AddTime(clock, cc2time(static_cast<LONG>(duration % kDay))));
    blockEnd += CSTimeSpan(86400.0 * static_cast<double>(duration / kDay));
    if (blockEnd < blockStart) blockEnd += CSTimeSpan(86400.0);
    // The end sample belongs to the section: with first 0 and n 10 it runs from 0 to 639, and the
    // following block starts at 640.
    AddEvent(items, sectionGroup, 64 * first, blockStart, 64 * (first + n - 1) + 63,
             blockEnd + CSTimeSpan(63.0 / frequency), "");
  }

  if (m_bLogOpen) {
    CStatusGroup* annotation = AddGroup(groups, StsGroupId::kAnnotation, 3, 0, 0x00FFFF, 7, 1, 1);
    DOSTIME previous = TimeOfDay(0, 0, 0, 0);
    for (const nkfmt::NKLOGEVENT& e : log) {
      // Fits a LONG: each part has two characters, so the largest value is 99 h 99 min 99 s, or
      // 362439 s, which at 1000 Hz makes 362439000 samples. Negative parts were refused above.
      const LONG sample = (e.elapsed[0] * 3600 + e.elapsed[1] * 60 + e.elapsed[2]) * static_cast<LONG>(frequency);
      DOSTIME clock = TimeOfDay(e.stamp[3], e.stamp[4], e.stamp[5], 0);
      // Stamps have whole seconds, so the added 32 hundredths cannot carry into the next second or
      // past midnight, and the checked date stays right.
      if (time2cc(clock) == time2cc(previous)) clock = AddTime(clock, TimeOfDay(0, 0, 0, 32));
      previous = clock;
      const CSDateTime time = MakeDateTime(century + e.stamp[0], e.stamp[1], e.stamp[2], clock);
      AddEvent(items, annotation, sample, time, sample, time, e.text);
    }
  }
  return 1;
}
