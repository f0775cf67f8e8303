// The services a review add-on gets from the trace view it was started in: one object per activation, made
// over the view with no reference; the view takes one around the add-on's activation and the add-on takes its
// own when it keeps the object. The object deletes itself at its last Release. It holds no reference on the
// view: an add-on that keeps the services must not use them once the view is gone.
//
// Runs on the program's main thread only; the count is a plain counter.
#pragma once

#include "platform/base/com.h"
#include "tracescope/shell/addonevents.h"
#include "workbench/framework/revieweraddon.h"

class CFileInfo;
class CKorvantaDatabase;
class CStatusItem;
class CTraceView;
class CVSigFile;

class CTraceScopeServices final : public ITraceScopeServices {
 public:
  explicit CTraceScopeServices(CTraceView* view) : m_pView(view) {}
  CTraceScopeServices(const CTraceScopeServices&) = delete;
  CTraceScopeServices& operator=(const CTraceScopeServices&) = delete;

  // IUnknown and the services' own interface; any other gives E_NOINTERFACE and leaves `object` as it was.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  // A Release without a reference is reported as a failed precondition and changes nothing.
  STDMETHODIMP_(ULONG) Release() override;

  CTraceView* GetView() const { return m_pView; }

  // The recording (slots 3 to 16).
  STDMETHODIMP GetFileName(char** path) override;
  STDMETHODIMP GetSaveDirectory(const char* path, char** folder) override;
  STDMETHODIMP GetFileHeader(tagKVTFILEHEADER* header) override;
  STDMETHODIMP IsReadOnly(int* readOnly) override;
  STDMETHODIMP GetPatient(tagKVTPATIENT* patient) override;
  STDMETHODIMP GetFileInstance(const char* path, char** instance) override;
  STDMETHODIMP GetHypnogramNumber(int* number) override;
  STDMETHODIMP GetNumMontages(int* count) override;
  STDMETHODIMP GetMontage(UINT index, tagKVTMTG* montage) override;
  STDMETHODIMP GetDisplayMontage(tagKVTMTG* montage) override;
  STDMETHODIMP GetChannelsShown(int* shown) override;
  STDMETHODIMP GetTrueFrequency(double* frequency) override;
  STDMETHODIMP GetNumRecords(int* count) override;
  STDMETHODIMP ReadRecord(UINT record, SYSTEMTIME* time, float** samples) override;

  // Event groups and events (slots 17 to 28). Changes are refused (E_FAIL) on a recording open read-only.
  STDMETHODIMP GetNumGroups(int* count) override;
  STDMETHODIMP GetGroup(UINT group, tagKVTGROUP* record) override;
  STDMETHODIMP AddGroup(const tagKVTGROUP* record) override;
  STDMETHODIMP UpdateGroup(UINT group, const tagKVTGROUP* record) override;
  STDMETHODIMP DeleteGroup(UINT group) override;
  STDMETHODIMP GetGroupPropertyIndex(UINT group, const char* key, UINT* index) override;
  STDMETHODIMP GetGroupEventIndex(UINT group, const char* key, int* index) override;
  STDMETHODIMP GetNumStatusItems(UINT montage, UINT group, int* count) override;
  STDMETHODIMP GetStatusItem(UINT montage, UINT group, UINT n, tagKVTSTATUSITEM* record) override;
  STDMETHODIMP AddStatusItem(const tagKVTSTATUSITEM* record) override;
  STDMETHODIMP UpdateStatusItem(UINT montage, UINT group, UINT n, const tagKVTSTATUSITEM* record) override;
  STDMETHODIMP DeleteStatusItem(UINT montage, UINT group, UINT n) override;

  // Selections, times and the view (slots 29 to 38).
  STDMETHODIMP GetNumSelections(int* count) override;
  STDMETHODIMP GetSelection(UINT index, LONG* first, LONG* last) override;
  STDMETHODIMP AddSelection(LONG first, LONG last) override;
  STDMETHODIMP RemoveSelection(LONG first, LONG last) override;
  STDMETHODIMP GetProcSettingsPath(char** path) override;
  STDMETHODIMP GetTimeAtSample(UINT sample, SYSTEMTIME* time) override;
  STDMETHODIMP GetSampleAtTime(const SYSTEMTIME* time, LONG* sample) override;
  STDMETHODIMP GoToPageFraction(double fraction) override;
  STDMETHODIMP GoToSample(UINT sample, int pagePercent) override;
  STDMETHODIMP IsWholeRecording(int* whole) override;

  // The catalogue (slots 39 to 47): each call opens its own connection and closes it again.
  STDMETHODIMP IsDatabaseAvailable() override;
  STDMETHODIMP SaveFileDialog(HWND parent, UINT fileType, const char* proposedName, char** path) override;
  STDMETHODIMP OpenPatientFileDialog(HWND parent, UINT fileType, char** path) override;
  STDMETHODIMP RegisterFile(const char* path, UINT fileType, double size, SYSTEMTIME created) override;
  STDMETHODIMP GetDbFileId(const char* path, char** id) override;
  STDMETHODIMP UpdateFileSize(const char* path, double size) override;
  STDMETHODIMP GetNumVolumes(int* count) override;
  STDMETHODIMP GetVolumeName(UINT index, char** name) override;
  STDMETHODIMP GetFileVolumeName(const char* path, char** name) override;

  STDMETHODIMP HasBodyPositions(int* has) override;

 private:
  ~CTraceScopeServices() = default;

  // The recording the view shows; null without one.
  CVSigFile* FileSet() const;
  // The recording when it may be changed; null without one or when it is open read-only.
  CVSigFile* WritableFileSet() const;
  // The catalogue's file entry of the path (the caller deletes it); null when the catalogue does not open
  // or does not know the path.
  static CFileInfo* CataloguedFile(CKorvantaDatabase& catalogue, const char* path);
  // The position of the n-th event of the group and montage (both checked); -1 when there is none.
  int PassingPosition(CVSigFile* file, UINT montage, UINT group, UINT n);
  // A new event from the record; null when the record names no group, an invalid montage or channel, or a
  // count of values other than the group's.
  static CStatusItem* EventFromRecord(const CVSigFile* file, const tagKVTSTATUSITEM* record);

  ULONG m_nRefs = 0;
  CTraceView* m_pView;
  addonevents::CPassingIndex m_passing;
};
