/*
 * Copies montages, patients and times of the recording model into the flat records that plug-ins
 * read, and builds a status group from the record a plug-in hands back. The two functions that
 * fill a montage or patient record zero it first, so whatever they do not set reads as zero. The
 * way back passes texts and list counts through two bounding helpers and reduces unexpected codes
 * to known ones before the group is made. No state is kept between calls; the patient conversion
 * uses the time conversion for the birth date.
 */
#include "workbench/processing/prcconvert.h"

#include <algorithm>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"

namespace {

constexpr char kPrcConvertSource[] = "prcconvert";

// A text field of a record read from outside: up to its zero byte or the end of the field.
template <size_t N>
CString Text(const char (&field)[N]) {
  // The length is given explicitly so that CString does not search for a closing zero, which a
  // completely filled field need not have.
  return CString(field, static_cast<int>(kvtrecord::TextLength(field)));
}

// A count of a record read from outside: above 32 is a contract violation, and only 32 entries exist.
UINT Count(DWORD count) {
  KVT_ASSERT(count <= KVT_MAX_GROUP_ENTRIES, kPrcConvertSource);
  // This limit, not the assertion above, keeps the callers' loops inside the record's arrays: a
  // count of 40 is reported and then read as 32.
  return std::min<UINT>(count, KVT_MAX_GROUP_ENTRIES);
}

}  // namespace

int PrcLogicalToKvtMontage(const CLogicalMontage* montage, tagKVTMTG* record) {
  std::memset(record, 0, sizeof *record);
  kvtrecord::SetText(record->szMontageName, montage->GetMontageName());
  int fitted = 1;
  UINT channels = montage->GetNumChannels();
  // The count is limited before it is stored and before the loop, since the record has no entries
  // beyond it: 130 channels become 128 and the answer turns to 0.
  if (channels > KVT_MAX_CHANNELS) {
    channels = KVT_MAX_CHANNELS;
    fitted = 0;
  }
  record->SetNumChannels(channels);
  for (UINT c = 0; c < channels; ++c) {
    // A cut label alone lowers the result here; the montage, type and unit names are display texts
    // whose shortening is not reported.
    if (!kvtrecord::SetText(record->szChannelLabel[c], montage->GetLabel(c))) fitted = 0;
    record->SetChannelFrequency(c, static_cast<LONG>(montage->GetFrequency(c)));
    const UINT type = montage->GetType(c);
    record->SetTraceType(c, static_cast<LONG>(type));
    kvtrecord::SetText(record->szTraceTypeName[c], KvtGetTraceTypeName(type));
    const UINT unit = montage->GetUnit(c);
    record->SetUnit(c, static_cast<LONG>(unit));
    kvtrecord::SetText(record->szUnitName[c], KvtGetUnitName(unit));
    record->SetChannelColor(c, montage->GetColor(c));
    record->SetSamplesChannel(c, static_cast<LONG>(montage->GetSamplesChannel(c)));
  }
  // A montage without a recording montage leaves both values at the zero set above.
  if (const CRecordingMontage* recording = montage->GetRecordingMontage()) {
    record->SetSamplesRecord(recording->GetSamplesRecord());
    record->SetBaseFrequency(recording->GetBaseFrequency());
  }
  return fitted;
}

void PrcWorkbenchToKvtPatient(const CPatientInfo* patient, tagKVTPATIENT* record) {
  std::memset(record, 0, sizeof *record);
  kvtrecord::SetText(record->szPatientId1, patient->GetPatientId1());
  kvtrecord::SetText(record->szPatientId2, patient->GetPatientId2());
  kvtrecord::SetText(record->szLastName, patient->GetLastName());
  kvtrecord::SetText(record->szFirstName, patient->GetFirstName());
  kvtrecord::SetText(record->szAddress, patient->GetAddress());
  kvtrecord::SetText(record->szCity, patient->GetCity());
  kvtrecord::SetText(record->szState, patient->GetState());
  kvtrecord::SetText(record->szZip, patient->GetZip());
  kvtrecord::SetText(record->szCountry, patient->GetCountry());
  kvtrecord::SetText(record->szPhoneHome, patient->GetPhoneHome());
  kvtrecord::SetText(record->szPhoneWork, patient->GetPhoneWork());
  kvtrecord::SetText(record->szComment, patient->GetComment());
  const CSDateTime birth = patient->GetBirthDate();
  SYSTEMTIME date{};
  PrcCSDateTimeToSystemTime(&birth, &date);
  record->SetBirthDate(date);
  const UINT sex = patient->GetSex();
  // Sex codes other than 1 and 2 go out as 0, so a plug-in sees 0, 1 or 2 and nothing else.
  record->SetSex(sex == 1 || sex == 2 ? static_cast<LONG>(sex) : 0);
}

void PrcCreateStatusGroupFromKvt(int mode, const tagKVTGROUP* record, const CLogicalMontage* montage,
                                 CStatusGroup** group) {
  (void)mode;
  const DWORD accessWord = record->GetAccess();
  KVT_ASSERT(accessWord <= 7, kPrcConvertSource);
  // Only the three low bits survive: an access word of 9 is reported and goes on as 1.
  const UINT access = accessWord & 7;

  const DWORD recordType = record->GetGroupType();
  const DWORD extentWord = record->GetExtent();
  KVT_ASSERT(extentWord <= 1, kPrcConvertSource);
  const UINT extent = extentWord != 0 ? 1 : 0;
  // The starting value serves the unknown kinds, whose branch below leaves the type alone.
  UINT type = 3;
  bool channelFromMontage = false;
  switch (recordType) {
    case 0:
      KVT_ASSERT(access == 0, kPrcConvertSource);
      type = 0;
      break;
    case 1:
      type = 1;
      break;
    case 2:
      // Record kind 2 splits on the extent: with extent 1 it becomes type 3, the same as record
      // kind 3, and with extent 0 type 2.
      type = extent == 1 ? 3 : 2;
      channelFromMontage = true;
      break;
    case 3:
      type = 3;
      channelFromMontage = true;
      break;
    case 4:
      type = 4;
      break;
    default:
      // A kind the contract does not know: reported, and kept as an ordinary group of marks.
      KVT_ASSERT(false, kPrcConvertSource);
      channelFromMontage = true;
      break;
  }

  // -2 and -1 are channel types of their own; a channel index names a channel of the processor's montage
  // only where the group kind has one, and only when the montage holds it.
  const LONG channel = record->GetChannel();
  // This value stays for -1, for kinds without a channel, for a null montage and for an index out
  // of range: channel 5 of a four-channel montage ends here with an empty label.
  UINT channelType = static_cast<UINT>(-1);
  CString label;
  if (channel == -2) {
    channelType = static_cast<UINT>(-2);
  } else if (channel >= 0 && channelFromMontage && montage &&
             static_cast<UINT>(channel) < montage->GetNumChannels()) {
    // The index itself is not handed to the group; the channel is identified by its label from
    // here on.
    channelType = 0;
    label = montage->GetLabel(static_cast<UINT>(channel));
  }

  UINT names = 0;
  // For the other types the number of default names is not even read, so the group gets none and
  // its event name type is 0.
  if (type == 2 || type == 3) names = Count(record->GetNumDefaultNames());
  const UINT eventNameType = names > 0 ? 1 : 0;

  auto* made = new CStatusGroup(Text(record->szGroupId), Text(record->szGroupName), Text(record->szGroupDescription),
                                type, 0, extent, channelType, label, record->GetGroupColor(), access,
                                record->GetVisibility(), eventNameType);
  for (UINT i = 0; i < names; ++i) made->AddDefaultEvent(Text(record->szDefaultName[i]), record->GetDefaultColor(i));

  const UINT groupProperties = Count(record->GetNumGroupProperties());
  for (UINT i = 0; i < groupProperties; ++i) {
    const CString key = Text(record->szGroupPropertyKey[i]);
    made->SetGroupPropertyDescriptionAt(key, Text(record->szGroupPropertyDescription[i]));
    made->SetGroupPropertyAt(key, Text(record->szGroupPropertyValue[i]));
  }
  // Event properties bring a key and a description but no value, unlike the group properties
  // above.
  const UINT eventProperties = Count(record->GetNumEventProperties());
  for (UINT i = 0; i < eventProperties; ++i)
    made->SetPropertyDescriptionAt(Text(record->szEventPropertyKey[i]), Text(record->szEventPropertyDescription[i]));
  *group = made;
}

// Copies the components one by one, each narrowed to WORD, without shifting the time zone.
void PrcCSDateTimeToSystemTime(const CSDateTime* time, SYSTEMTIME* out) {
  out->wYear = static_cast<WORD>(time->GetYear());
  out->wMonth = static_cast<WORD>(time->GetMonth());
  out->wDayOfWeek = static_cast<WORD>(time->GetDayOfWeek());
  out->wDay = static_cast<WORD>(time->GetDay());
  out->wHour = static_cast<WORD>(time->GetHour());
  out->wMinute = static_cast<WORD>(time->GetMinute());
  out->wSecond = static_cast<WORD>(time->GetSecond());
  out->wMilliseconds = static_cast<WORD>(time->GetMilliSecond());
}
