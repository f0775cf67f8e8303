/*
 * Answers an add-on's COM calls about the recording shown in a trace view, from its header and
 * samples to its events and catalogue entries. Calls reach the data through FileSet, which follows
 * the view to its display file and on to the file set; group and event edits go through
 * WritableFileSet, which also refuses a read-only recording. Events are addressed by montage,
 * group and a running number that m_passing turns into a position in the file set. Text comes back
 * as task memory the caller frees. Catalogue lookups open a local database object for the length
 * of the call.
 */
#include "tracescope/shell/tracescopeservices.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "commons/extdirw.h"
#include "platform/base/inprocserver.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/catalogueservices.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/processing/prcconvert.h"

namespace {

constexpr char kSource[] = "tracescopeservices";
constexpr UINT kEntries = KVT_MAX_GROUP_ENTRIES;
// The group access bits the add-ons see, and the one that lets them delete or replace.
constexpr UINT kAccessBits = 1 | 2 | 4;
constexpr UINT kMayErase = 4;

// Gives the caller its own copy of the text, to be released with CoTaskMemFree as
// GetFileVolumeName does. When no copy can be made, *out is left untouched.
HRESULT HandOut(const char* text, char** out) {
  char* copy = platform::TaskMemText(text);
  if (!copy) return E_FAIL;
  *out = copy;
  return S_OK;
}

// The position of the first label of the montage that equals the label (case-sensitive or not); -1.
int FindLabel(const CLogicalMontage* montage, const CString& label, bool ignoreCase) {
  for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
    const CString candidate = montage->GetLabel(c);
    if ((ignoreCase ? candidate.CompareNoCase(label) : candidate.Compare(label)) == 0) return static_cast<int>(c);
  }
  return -1;
}

// Where the label stands: the recording montage (compared as `recordingIgnoresCase` says) decides first;
// otherwise the last reformatted montage holding it (case ignored). false when none holds it.
bool LocateLabel(const CVSigFile* file, const CString& label, bool recordingIgnoresCase, LONG* montage, LONG* channel) {
  const CRecordingMontage* recording = addonevents::RecordingMontage(file);
  if (!recording) return false;
  const int atRecording = FindLabel(recording, label, recordingIgnoresCase);
  if (atRecording >= 0) {
    *montage = 0;
    *channel = atRecording;
    return true;
  }
  bool found = false;
  // Reformatted montages are numbered from 1 since 0 is the recording montage. The loop doesn't
  // stop at a hit: with the label in the ones at m = 0 and m = 2, the result is montage 3.
  for (UINT m = 0; m < recording->GetNumReformatedMontages(); ++m) {
    const int at = FindLabel(recording->GetReformatedMontageAt(static_cast<int>(m)), label, true);
    if (at < 0) continue;
    *montage = static_cast<LONG>(m + 1);
    *channel = at;
    found = true;
  }
  return found;
}

}  // namespace

STDMETHODIMP CTraceScopeServices::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid != IID_IUnknown && riid != __uuidof(ITraceScopeServices)) return E_NOINTERFACE;
  *object = static_cast<ITraceScopeServices*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CTraceScopeServices::AddRef() { return ++m_nRefs; }

STDMETHODIMP_(ULONG) CTraceScopeServices::Release() {
  KVT_ASSERT(m_nRefs > 0, kSource);
  if (m_nRefs == 0) return 0;
  // The count is kept in a local because the member is gone after delete this.
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

// Null when there is no view, no display file or no file set, which callers such as GetFileName
// turn into E_FAIL. A non-null result also proves that m_pView and its display file exist, which
// is why ReadRecord and GoToSample use m_pView without a further check.
CVSigFile* CTraceScopeServices::FileSet() const {
  CDspFile* display = m_pView ? m_pView->GetDspFile() : nullptr;
  return display ? display->GetVSigFile() : nullptr;
}

// The gate for adding, changing and deleting groups and events: a read-only recording gives null
// here just as a missing one does, so the add-on sees E_FAIL in both cases.
CVSigFile* CTraceScopeServices::WritableFileSet() const {
  CVSigFile* file = FileSet();
  return file && !file->IsReadOnly() ? file : nullptr;
}

// ---- The recording ----------------------------------------------------------------------------------------

STDMETHODIMP CTraceScopeServices::GetFileName(char** path) {
  if (!path) return E_POINTER;
  const CVSigFile* file = FileSet();
  return file ? HandOut(file->GetFileName(), path) : E_FAIL;
}

STDMETHODIMP CTraceScopeServices::GetSaveDirectory(const char* path, char** folder) {
  if (!folder) return E_POINTER;
  *folder = nullptr;
  // The result was cleared first, so each failure from here on leaves the caller a null pointer.
  if (!path) return E_FAIL;
  char drive[MAX_PATH + 1] = {};
  if (!ExtractDrive(path, drive, sizeof drive)) return E_FAIL;
  char buffer[MAX_PATH + 1] = {};
  if (!CTools::GetDriveVolDirToSave(nullptr, drive, buffer, static_cast<int>(sizeof buffer))) return E_FAIL;
  return HandOut(buffer, folder);
}

STDMETHODIMP CTraceScopeServices::GetFileHeader(tagKVTFILEHEADER* header) {
  if (!header) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  const CFileHeader* source = file->GetFileHeader();
  header->SetFileType(static_cast<WORD>(source->GetFileType()));
  header->SetCreated(static_cast<SYSTEMTIME>(source->GetCreationDateTime()));
  kvtrecord::SetText(header->szInstitution, source->GetInstitution());
  kvtrecord::SetText(header->szCreatedBy, source->GetCreatedBy());
  kvtrecord::SetText(header->szDescription, source->GetFileDesc());
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::IsReadOnly(int* readOnly) {
  if (!readOnly) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *readOnly = file->IsReadOnly() ? 1 : 0;
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetPatient(tagKVTPATIENT* patient) {
  if (!patient) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  PrcWorkbenchToKvtPatient(file->GetPatientInfo(), patient);
  return S_OK;
}

// Returns an entry the caller owns, or null when the path is null, the database won't open or the
// path isn't catalogued. An empty id counts as not catalogued. The caller supplies the database
// object and declares it before its unique_ptr, so that the entry is destroyed before the
// database.
CFileInfo* CTraceScopeServices::CataloguedFile(CKorvantaDatabase& catalogue, const char* path) {
  if (!path || !catalogue.OpenDb(nullptr, 0, 1, 0)) return nullptr;
  CString id;
  if (!catalogue.GetDbFileId(path, id) || id.IsEmpty()) return nullptr;
  CFileInfo* entry = nullptr;
  return catalogue.GetFileInfo(id, entry) ? entry : nullptr;
}

STDMETHODIMP CTraceScopeServices::GetFileInstance(const char* path, char** instance) {
  if (!instance) return E_POINTER;
  CKorvantaDatabase catalogue;
  std::unique_ptr<CFileInfo> entry(CataloguedFile(catalogue, path));
  return entry ? HandOut(entry->GetFileInstance(), instance) : E_FAIL;
}

STDMETHODIMP CTraceScopeServices::GetHypnogramNumber(int* number) {
  if (!number) return E_POINTER;
  // A document of another class makes the cast give null. A missing view, document or hypnogram
  // reports 0 with S_OK, not an error.
  const auto* doc = m_pView ? dynamic_cast<const CSigDoc*>(m_pView->GetDocument()) : nullptr;
  const CHypInfo* hypnogram = doc ? doc->GetHypInfo() : nullptr;
  *number = hypnogram ? hypnogram->GetHypNum() : 0;
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetNumMontages(int* count) {
  if (!count) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *count = static_cast<int>(addonevents::NumMontages(file));
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetMontage(UINT index, tagKVTMTG* montage) {
  if (!montage) return E_POINTER;
  const CLogicalMontage* chosen = addonevents::MontageAt(FileSet(), index);
  if (!chosen) return E_FAIL;
  PrcLogicalToKvtMontage(chosen, montage);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetDisplayMontage(tagKVTMTG* montage) {
  if (!montage) return E_POINTER;
  const CDspFile* display = m_pView ? m_pView->GetDspFile() : nullptr;
  // FileSet is tested first: once it is non-null, display can't be null and may be followed.
  if (!FileSet() || !display->GetMontage()) return E_FAIL;
  PrcLogicalToKvtMontage(display->GetMontage(), montage);
  return S_OK;
}

// Writes one int for each channel of the display montage, 24 for a montage of 24 channels. The
// array's length isn't passed in, so the caller must provide that much room.
STDMETHODIMP CTraceScopeServices::GetChannelsShown(int* shown) {
  if (!shown) return E_POINTER;
  const CDspFile* display = m_pView ? m_pView->GetDspFile() : nullptr;
  if (!FileSet() || !display->GetMontage()) return E_FAIL;
  const UINT channels = display->GetMontage()->GetNumChannels();
  for (UINT c = 0; c < channels; ++c) shown[c] = display->IsChannelShown(static_cast<int>(c));
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetTrueFrequency(double* frequency) {
  if (!frequency) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *frequency = file->GetTrueFrequency();
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetNumRecords(int* count) {
  if (!count) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *count = file->GetNumRecords();
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::ReadRecord(UINT record, SYSTEMTIME* time, float** samples) {
  if (!time || !samples) return E_POINTER;
  const CVSigFile* file = FileSet();
  // A negative record count is raised to 0 before the cast; as UINT, -1 would become 4294967295
  // and let nearly any record through.
  if (!file || record >= static_cast<UINT>(std::max(file->GetNumRecords(), 0))) return E_FAIL;
  const CFmtSigRec* formatted = m_pView->GetDspFile()->GetFmtRecord(static_cast<int>(record));
  if (!formatted) return E_FAIL;
  *time = static_cast<SYSTEMTIME>(formatted->GetTime());
  // samples holds one buffer per channel of the formatted record, each with room for that
  // channel's own sample count, which is asked for channel by channel.
  for (UINT c = 0; c < formatted->GetNumChannels(); ++c)
    std::copy_n(formatted->GetAt(c), formatted->GetNumSamples(c), samples[c]);
  return S_OK;
}

// ---- Event groups -----------------------------------------------------------------------------------------

STDMETHODIMP CTraceScopeServices::GetNumGroups(int* count) {
  if (!count) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *count = static_cast<int>(file->GetNumGroups());
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetGroup(UINT group, tagKVTGROUP* record) {
  if (!record) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file || group >= file->GetNumGroups()) return E_FAIL;
  const CStatusGroup* source = file->GetGroupAt(group);
  kvtrecord::SetText(record->szGroupId, source->GetGroupID());
  kvtrecord::SetText(record->szGroupName, source->GetGroupName());
  kvtrecord::SetText(record->szGroupDescription, source->GetGroupDescription());
  record->SetGroupType(source->GetGroupType());
  record->SetExtent(source->GetGroupExtent());
  record->SetGroupColor(source->GetGroupColor());
  record->SetVisibility(source->GetGroupVisibility());
  record->SetAccess(source->GetGroupAccess() & kAccessBits);

  // A channel type other than 0 goes out as the channel value itself, with montage -1. Type 0
  // means the group is tied to one named channel, so its label is turned into a montage and a
  // channel position, ignoring case in the recording montage too.
  LONG montage = -1;
  LONG channel = static_cast<LONG>(source->GetGroupChannelType());
  if (source->GetGroupChannelType() == 0) {
    const bool located = LocateLabel(file, source->GetGroupChannel(), true, &montage, &channel);
    KVT_ASSERT(located, kSource);
  }
  record->SetMontageIndex(montage);
  record->SetChannel(channel);

  // Each list is cut to the record's kEntries slots and the stored count is cut with it, so the
  // count and the filled slots agree. A group with 40 default names hands out 32.
  const UINT names = std::min<UINT>(static_cast<UINT>(source->GetNumDefaultEventNames()), kEntries);
  record->SetNumDefaultNames(names);
  for (UINT i = 0; i < names; ++i) {
    kvtrecord::SetText(record->szDefaultName[i], source->GetDefaultEventNameAt(static_cast<int>(i)));
    record->SetDefaultColor(i, source->GetDefaultEventColorAt(static_cast<int>(i)));
  }
  const UINT groupProperties = std::min<UINT>(static_cast<UINT>(source->GetGroupNumProperties()), kEntries);
  record->SetNumGroupProperties(groupProperties);
  for (UINT i = 0; i < groupProperties; ++i) {
    kvtrecord::SetText(record->szGroupPropertyKey[i], source->GetGroupPropertyKeyAt(static_cast<int>(i)));
    kvtrecord::SetText(record->szGroupPropertyDescription[i],
                       source->GetGroupPropertyDescriptionAt(static_cast<int>(i)));
    kvtrecord::SetText(record->szGroupPropertyValue[i], source->GetGroupPropertyValueAt(static_cast<int>(i)));
  }
  const UINT eventProperties = std::min<UINT>(static_cast<UINT>(source->GetNumProperties()), kEntries);
  record->SetNumEventProperties(eventProperties);
  for (UINT i = 0; i < eventProperties; ++i) {
    kvtrecord::SetText(record->szEventPropertyKey[i], source->GetPropertyKeyAt(static_cast<int>(i)));
    kvtrecord::SetText(record->szEventPropertyDescription[i], source->GetPropertyDescriptionAt(static_cast<int>(i)));
  }
  return S_OK;
}

namespace {

// The group the record describes, over the montage its index names; null for an invalid index.
CStatusGroup* GroupFromRecord(const CVSigFile* file, const tagKVTGROUP* record) {
  const UINT index = static_cast<UINT>(record->GetMontageIndex());
  if (!addonevents::IsValidMontageIndex(file, index)) return nullptr;
  // kNoMontage passes the check above but names no montage, so the conversion gets null for it;
  // another index has to name a montage of the file set.
  const CLogicalMontage* montage = index == addonevents::kNoMontage ? nullptr : addonevents::MontageAt(file, index);
  CStatusGroup* group = nullptr;
  PrcCreateStatusGroupFromKvt(1, record, montage, &group);
  return group;
}

}  // namespace

STDMETHODIMP CTraceScopeServices::AddGroup(const tagKVTGROUP* record) {
  if (!record) return E_POINTER;
  CVSigFile* file = WritableFileSet();
  if (!file) return E_FAIL;
  const CString name(record->szGroupName, static_cast<int>(kvtrecord::TextLength(record->szGroupName)));
  // A new group may not share a name with an existing one, and case doesn't count: Apnea is
  // refused where APNEA exists. The check comes before the group is built, so a refusal leaves
  // nothing to free.
  for (UINT g = 0; g < file->GetNumGroups(); ++g)
    if (file->GetGroupAt(g)->GetGroupName().CompareNoCase(name) == 0) return E_FAIL;
  CStatusGroup* group = GroupFromRecord(file, record);
  if (!group) return E_FAIL;
  file->AddGroup(group);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::UpdateGroup(UINT group, const tagKVTGROUP* record) {
  if (!record) return E_POINTER;
  CVSigFile* file = WritableFileSet();
  if (!file || group >= file->GetNumGroups()) return E_FAIL;
  CStatusGroup* built = GroupFromRecord(file, record);
  if (!built) return E_FAIL;
  // The file set copies the contents and deletes the group it was given.
  return file->UpdateGroup(group, built) ? S_OK : E_FAIL;
}

STDMETHODIMP CTraceScopeServices::DeleteGroup(UINT group) {
  CVSigFile* file = WritableFileSet();
  if (!file || group >= file->GetNumGroups()) return E_FAIL;
  // A writable recording isn't enough; the group's own erase bit decides as well. Access 3 (1 + 2)
  // is refused, while 4 or 7 is allowed.
  if (!(file->GetGroupAt(group)->GetGroupAccess() & kMayErase)) return E_FAIL;
  file->DeleteGroup(group);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetGroupPropertyIndex(UINT group, const char* key, UINT* index) {
  if (!key || !*key) return E_FAIL;
  if (!index) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file || group >= file->GetNumGroups()) return E_FAIL;
  const CStatusGroup* source = file->GetGroupAt(group);
  // Searches the file set's group directly, so a property past the first 32 can be found here
  // though GetGroup doesn't hand it out. The first key equal apart from case wins.
  for (int i = 0; i < source->GetGroupNumProperties(); ++i) {
    if (source->GetGroupPropertyKeyAt(i).CompareNoCase(key) == 0) {
      *index = static_cast<UINT>(i);
      return S_OK;
    }
  }
  return E_FAIL;
}

STDMETHODIMP CTraceScopeServices::GetGroupEventIndex(UINT group, const char* key, int* index) {
  if (!key || !*key) return E_FAIL;
  if (!index) return E_POINTER;
  // The key is looked up in the record GetGroup hands out, so the index fits that record's event
  // property arrays, and a key past the first 32 isn't found. The record holds many text arrays
  // and is kept off the stack.
  auto record = std::make_unique<tagKVTGROUP>();
  const HRESULT read = GetGroup(group, record.get());
  if (read != S_OK) return read;
  for (UINT i = 0; i < std::min<UINT>(record->GetNumEventProperties(), kEntries); ++i) {
    const CString candidate(record->szEventPropertyKey[i],
                            static_cast<int>(kvtrecord::TextLength(record->szEventPropertyKey[i])));
    if (candidate.CompareNoCase(key) == 0) {
      *index = static_cast<int>(i);
      return S_OK;
    }
  }
  return E_FAIL;
}

// ---- Events -----------------------------------------------------------------------------------------------

int CTraceScopeServices::PassingPosition(CVSigFile* file, UINT montage, UINT group, UINT n) {
  if (group >= file->GetNumGroups() || !addonevents::IsValidMontageIndex(file, montage)) return -1;
  const std::vector<int>& positions = m_passing.Positions(file, group, montage);
  return n < positions.size() ? positions[n] : -1;
}

STDMETHODIMP CTraceScopeServices::GetNumStatusItems(UINT montage, UINT group, int* count) {
  if (!count) return E_POINTER;
  CVSigFile* file = FileSet();
  // Counts the same list that PassingPosition indexes, so n runs from 0 to this count less 1 in
  // the other event calls.
  if (!file || group >= file->GetNumGroups() || !addonevents::IsValidMontageIndex(file, montage)) return E_FAIL;
  *count = static_cast<int>(m_passing.Positions(file, group, montage).size());
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetStatusItem(UINT montage, UINT group, UINT n, tagKVTSTATUSITEM* record) {
  if (!record) return E_POINTER;
  CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  const int position = PassingPosition(file, montage, group, n);
  if (position < 0) return E_FAIL;
  const CStatusItem* item = file->GetStatusItemAt(position);

  LONG montageIndex = -1;
  LONG channel = -1;
  if (!item->GetChannel().IsEmpty()) {
    // Without a given montage the label decides: LocateLabel takes an exact match in the recording
    // montage first, then the last reformatted montage holding it with case ignored. With a given
    // montage only that one is searched, by exact case.
    if (montage == addonevents::kNoMontage) {
      if (!LocateLabel(file, item->GetChannel(), false, &montageIndex, &channel)) return E_FAIL;
    } else {
      const int at = FindLabel(addonevents::MontageAt(file, montage), item->GetChannel(), false);
      if (at < 0) return E_FAIL;
      montageIndex = static_cast<LONG>(montage);
      channel = at;
    }
  }
  // Nothing is written until the channel is settled, so a label that can't be placed leaves the
  // caller's record as it was.
  record->SetGroupIndex(static_cast<LONG>(group));
  record->SetBeginSample(item->GetBeginSample());
  record->SetEndSample(item->GetEndSample());
  record->SetMontageIndex(montageIndex);
  record->SetChannelIndex(channel);
  record->SetVisibility(item->GetVisibility());
  record->SetColor(item->GetColor());
  // A group of more than 32 event properties hands out its first 32.
  const UINT values = std::min<UINT>(static_cast<UINT>(item->GetNumProperties()), kEntries);
  record->SetNumValues(values);
  for (UINT i = 0; i < values; ++i)
    kvtrecord::SetText(record->szValue[i], item->GetPropertyValueAt(static_cast<int>(i)));
  kvtrecord::SetText(record->szName, item->GetName());
  kvtrecord::SetText(record->szComments, item->GetComments());
  return S_OK;
}

// Builds a new event the caller owns, or returns null if the record doesn't fit the file set. The
// checks all stand before the allocation, so no refusal has an event to free. UpdateStatusItem
// relies on this to reject a bad record before it removes anything.
CStatusItem* CTraceScopeServices::EventFromRecord(const CVSigFile* file, const tagKVTSTATUSITEM* record) {
  const LONG groupIndex = record->GetGroupIndex();
  if (groupIndex < 0 || static_cast<UINT>(groupIndex) >= file->GetNumGroups()) return nullptr;
  const UINT montageIndex = static_cast<UINT>(record->GetMontageIndex());
  if (!addonevents::IsValidMontageIndex(file, montageIndex)) return nullptr;
  auto* group = const_cast<CStatusGroup*>(file->GetGroupAt(static_cast<UINT>(groupIndex)));
  const UINT values = record->GetNumValues();
  // The value count must equal the group's property count exactly: 5 properties need 5 values,
  // neither 4 nor 6. A group with more than 32 properties therefore can't take an event this way.
  if (values != static_cast<UINT>(group->GetNumProperties()) || values > kEntries) return nullptr;
  // With kNoMontage the label stays empty and the channel index isn't looked at; GetStatusItem
  // reports an event with an empty label as montage -1 and channel -1.
  CString label;
  if (montageIndex != addonevents::kNoMontage) {
    const CLogicalMontage* montage = addonevents::MontageAt(file, montageIndex);
    const LONG channel = record->GetChannelIndex();
    if (channel < 0 || static_cast<UINT>(channel) >= montage->GetNumChannels()) return nullptr;
    label = montage->GetLabel(static_cast<UINT>(channel));
  }
  // Taking the field by reference keeps it an array rather than a pointer, so its size is still
  // known where TextLength is called.
  const auto text = [](const auto& field) { return CString(field, static_cast<int>(kvtrecord::TextLength(field))); };
  const LONG begin = record->GetBeginSample();
  const LONG end = record->GetEndSample();
  // The begin and end times are worked out from the samples by the file set; the record isn't
  // asked for them.
  auto* item = new CStatusItem(group, begin, file->GetTimeAtSample(begin), end, file->GetTimeAtSample(end), label,
                               text(record->szName), text(record->szComments), record->GetColor(),
                               record->GetVisibility());
  for (UINT i = 0; i < values; ++i) item->SetPropertyValueAt(static_cast<int>(i), text(record->szValue[i]));
  return item;
}

STDMETHODIMP CTraceScopeServices::AddStatusItem(const tagKVTSTATUSITEM* record) {
  if (!record) return E_POINTER;
  CVSigFile* file = WritableFileSet();
  if (!file) return E_FAIL;
  CStatusItem* item = EventFromRecord(file, record);
  if (!item) return E_FAIL;
  file->AddStatusItem(item);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::UpdateStatusItem(UINT montage, UINT group, UINT n, const tagKVTSTATUSITEM* record) {
  if (!record) return E_POINTER;
  CVSigFile* file = WritableFileSet();
  if (!file) return E_FAIL;
  const int position = PassingPosition(file, montage, group, n);
  // GetGroupAt may be called here since a position of 0 or more proves the group index was in
  // range. The erase bit is needed because the old event is removed.
  if (position < 0 || !(file->GetGroupAt(group)->GetGroupAccess() & kMayErase)) return E_FAIL;
  CStatusItem* item = EventFromRecord(file, record);
  if (!item) return E_FAIL;
  // The replacement was built first, so a record that doesn't fit leaves the old event in place.
  // position is used up by the removal and says nothing about where the new event lands.
  file->RemoveStatusItemAt(position);
  file->AddStatusItem(item);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::DeleteStatusItem(UINT montage, UINT group, UINT n) {
  CVSigFile* file = WritableFileSet();
  // The group index is checked here already, since the access bits are read before PassingPosition
  // does its own range check.
  if (!file || group >= file->GetNumGroups() || !(file->GetGroupAt(group)->GetGroupAccess() & kMayErase))
    return E_FAIL;
  const int position = PassingPosition(file, montage, group, n);
  if (position < 0) return E_FAIL;
  file->RemoveStatusItemAt(position);
  return S_OK;
}

// ---- Selections, times and the view -----------------------------------------------------------------------

STDMETHODIMP CTraceScopeServices::GetNumSelections(int* count) {
  if (!count) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *count = file->GetNumSelections();
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetSelection(UINT index, LONG* first, LONG* last) {
  if (!first || !last) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file || index >= static_cast<UINT>(file->GetNumSelections())) return E_FAIL;
  const SELECTION selection = file->GetSelectionAt(static_cast<int>(index));
  *first = selection.nFirst;
  *last = selection.nLast;
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::AddSelection(LONG first, LONG last) {
  CVSigFile* file = FileSet();
  // The file set takes ranges whose first sample lies before the last.
  if (!file || first >= last) return E_FAIL;
  file->AddSelection(first, last, 0);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::RemoveSelection(LONG first, LONG last) {
  CVSigFile* file = FileSet();
  // As in AddSelection, first must lie before last, so a range with both ends equal is refused.
  if (!file || first >= last) return E_FAIL;
  file->RemoveSelectionRange(first, last);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetProcSettingsPath(char** path) {
  if (!path) return E_POINTER;
  return HandOut(KvtGetProcSettingsPath(), path);
}

STDMETHODIMP CTraceScopeServices::GetTimeAtSample(UINT sample, SYSTEMTIME* time) {
  if (!time) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  // The product is taken in 64 bits because 100,000 records of 50,000 samples make 5,000,000,000,
  // more than 32 bits hold. Valid samples run from 0 to one less than the product.
  const unsigned long long samples =
      static_cast<unsigned long long>(std::max(file->GetNumRecords(), 0)) * file->GetSamplesRecord();
  if (sample >= samples) return E_FAIL;
  *time = static_cast<SYSTEMTIME>(file->GetTimeAtSample(static_cast<LONG>(sample)));
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetSampleAtTime(const SYSTEMTIME* time, LONG* sample) {
  if (!time || !sample) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *sample = file->GetSampleAtTime(CSDateTime(*time), nullptr);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GoToPageFraction(double fraction) {
  // NaN and infinity are refused up front, since NaN would pass through the clamp below and can't
  // be converted to an int.
  if (!FileSet() || !std::isfinite(fraction)) return E_FAIL;
  // The fraction is of a page: with 30 records per page, 0.25 gives 7.5, which becomes 8, and
  // -0.25 gives -8. Adding or taking 0.5 before trunc rounds halves away from zero in both
  // directions.
  const double shift = fraction * m_pView->GetRecordsPerPage();
  const double rounded = shift >= 0 ? shift + 0.5 : shift - 0.5;
  // The view clamps the record to the recording; a shift beyond any recording is clamped here first.
  const double target = std::clamp(m_pView->GetFirstRecord() + std::trunc(rounded), -2147483647.0, 2147483647.0);
  m_pView->MoveCursor(static_cast<int>(target), 0, TRUE, TRUE);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GoToSample(UINT sample, int pagePercent) {
  const CVSigFile* file = FileSet();
  if (!file || file->GetSamplesRecord() == 0) return E_FAIL;
  // With 256 samples per record, sample 1000 lies in record 3. The view is moved to the whole
  // record; the remainder of 232 samples is dropped.
  const UINT record = sample / file->GetSamplesRecord();
  if (record >= static_cast<UINT>(std::max(file->GetNumRecords(), 0)) || pagePercent < 0) return E_FAIL;
  m_pView->MoveCursor(static_cast<int>(record), static_cast<UINT>(pagePercent), TRUE, TRUE);
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::IsWholeRecording(int* whole) {
  if (!whole) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  *whole = file->IsWholeRecording() ? 1 : 0;
  return S_OK;
}

// ---- The catalogue ----------------------------------------------------------------------------------------

STDMETHODIMP CTraceScopeServices::IsDatabaseAvailable() {
  CKorvantaDatabase catalogue;
  return catalogue.OpenDb(nullptr, 0, 1, 0) ? S_OK : E_FAIL;
}

STDMETHODIMP CTraceScopeServices::SaveFileDialog(HWND parent, UINT fileType, const char* proposedName, char** path) {
  if (!path) return E_POINTER;
  if (!FileSet()) return E_FAIL;
  return RunCatalogueSaveDialog(parent, fileType, proposedName, path);
}

STDMETHODIMP CTraceScopeServices::OpenPatientFileDialog(HWND parent, UINT fileType, char** path) {
  if (!path) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  // The patient id comes from the open recording, so the add-on doesn't get to name another
  // patient.
  return RunPatientFileOpenDialog(parent, fileType, file->GetPatientInfo()->GetPatientId1(), path);
}

// Enters a file under the patient and in the folder of the open recording, so the recording itself
// must be catalogued; otherwise there is nothing to take them from and the call fails.
STDMETHODIMP CTraceScopeServices::RegisterFile(const char* path, UINT fileType, double size, SYSTEMTIME created) {
  const CVSigFile* file = FileSet();
  if (!file || !path) return E_FAIL;
  CKorvantaDatabase catalogue;
  std::unique_ptr<CFileInfo> recording(CataloguedFile(catalogue, file->GetFileName()));
  if (!recording) return E_FAIL;
  CPatient* found = nullptr;
  if (!catalogue.GetPatientInfo(recording->GetDbOwnerId(), found)) return E_FAIL;
  std::unique_ptr<CPatient> owner(found);
  char logical[MAX_PATH + 1] = {};
  const char* name = ExtractLogicalFName(path, logical, sizeof logical);
  CString id;
  const int registered =
      catalogue.RegisterFile(owner->GetPatientId1(), "", name ? name : "", fileType, ServiceFileSize(size),
                             CSDateTime(created), path, id, recording->GetDbFolderId(), -1, "", "", "");
  return registered ? S_OK : E_FAIL;
}

STDMETHODIMP CTraceScopeServices::GetDbFileId(const char* path, char** id) {
  if (!id) return E_POINTER;
  CKorvantaDatabase catalogue;
  std::unique_ptr<CFileInfo> entry(CataloguedFile(catalogue, path));
  return entry ? HandOut(entry->GetDbObjId(), id) : E_FAIL;
}

STDMETHODIMP CTraceScopeServices::UpdateFileSize(const char* path, double size) {
  CKorvantaDatabase catalogue;
  CString id;
  if (!path || !catalogue.OpenDb(nullptr, 0, 1, 0) || !catalogue.GetDbFileId(path, id)) return E_FAIL;
  return catalogue.RegisterFileUpdateFileSize(id, ServiceFileSize(size)) ? S_OK : E_FAIL;
}

STDMETHODIMP CTraceScopeServices::GetNumVolumes(int* count) {
  if (!count) return E_POINTER;
  CKorvantaDatabase catalogue;
  if (!catalogue.OpenDb(nullptr, 0, 1, 0)) return E_FAIL;
  // Declared after the catalogue, the set is destroyed before the database object it points to.
  CVolumeInfoSet volumes(&catalogue);
  if (!volumes.OpenSet()) return E_FAIL;
  *count = static_cast<int>(volumes.DbGetCount(0));
  return S_OK;
}

STDMETHODIMP CTraceScopeServices::GetVolumeName(UINT index, char** name) {
  if (!name) return E_POINTER;
  CKorvantaDatabase catalogue;
  if (!catalogue.OpenDb(nullptr, 0, 1, 0)) return E_FAIL;
  CVolumeInfoSet volumes(&catalogue);
  // DbGotoFirst stands on volume 0, and the loop then steps index times: index 2 takes two steps
  // to the third volume. The count check comes first, so an index out of range fails before the
  // walk.
  if (!volumes.OpenSet() || index >= volumes.DbGetCount(0) || !volumes.DbGotoFirst()) return E_FAIL;
  for (UINT i = 0; i < index; ++i)
    if (!volumes.DbGotoNext()) return E_FAIL;
  CVolumeInfo volume;
  if (!volumes.Retrieve(&volume)) return E_FAIL;
  return HandOut(volume.GetVolumeName(), name);
}

STDMETHODIMP CTraceScopeServices::GetFileVolumeName(const char* path, char** name) {
  if (!name) return E_POINTER;
  char* id = nullptr;
  if (GetDbFileId(path, &id) != S_OK) return E_FAIL;
  // GetDbFileId hands out task memory, so the text is copied into a CString and released at once;
  // the returns below then have no id to free.
  const CString fileId = id;
  CoTaskMemFree(id);
  // The entries are looked up by their object ids, which travel as values of the statement.
  CKorvantaDatabase catalogue;
  if (!catalogue.OpenDb(nullptr, 0, 1, 0)) return E_FAIL;
  CFileInfo* entry = nullptr;
  if (!catalogue.GetFileInfo(fileId, entry)) return E_FAIL;
  // The volume id is copied out so that the entry can be deleted before the next lookup, whose
  // failing return then leaks nothing.
  const CString volumeId = entry->GetDbVolumeId();
  delete entry;
  CVolumeInfo* volume = nullptr;
  if (!catalogue.GetVolumeInfo(volumeId, volume)) return E_FAIL;
  std::unique_ptr<CVolumeInfo> kept(volume);
  return HandOut(volume->GetVolumeName(), name);
}

STDMETHODIMP CTraceScopeServices::HasBodyPositions(int* has) {
  if (!has) return E_POINTER;
  const CVSigFile* file = FileSet();
  if (!file) return E_FAIL;
  // A recording without calibration answers 0 with S_OK; E_FAIL is left for a missing recording.
  const CCalibration* calibration = file->GetCalibration();
  *has = calibration && calibration->GetNumBpos() != 0 ? 1 : 0;
  return S_OK;
}
