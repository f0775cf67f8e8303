// The contract between the review program and its add-ons: the interface every review add-on serves. Add-ons
// are in-process COM components listed in the registry category "Reviewer Add-ons" (see dllmanager.h); the
// review program loads them through CAddOnManager (addonmgr.h). Every method returns an HRESULT that the
// suite does not look at.
#pragma once

#include "platform/base/com.h"
#include "workbench/processing/kvtprocessor.h"

struct HWND__;
typedef HWND__* HWND;

#pragma pack(push, 1)

// The file header of the open recording, filled by the review program. Texts are cut to their field less
// the closing zero byte.
struct tagKVTFILEHEADER {
  using Self = tagKVTFILEHEADER;
  WORD nFileType;
  SYSTEMTIME stCreated;
  char szInstitution[256];
  char szCreatedBy[256];
  char szDescription[4096];

  KVT_NUMBER(WORD, FileType, nFileType)
  KVT_NUMBER(SYSTEMTIME, Created, stCreated)
};

// An event of the open recording as add-ons read and write it. Montage indexes: -1 none, 0 the recording
// montage, n its reformatted montage n-1; the channel index is a position in that montage.
struct tagKVTSTATUSITEM {
  using Self = tagKVTSTATUSITEM;
  LONG nGroupIndex;                 // the event's group among the recording's groups
  LONG nBeginSample;
  LONG nEndSample;
  LONG nMontageIndex;               // -1 when the event has no channel
  LONG nChannelIndex;               // -1 when the event has no channel
  DWORD nNumValues;                 // equals the group's number of event properties
  char szValue[32][512];            // in the order of the group's event properties
  char szName[33];
  char szComments[1024];
  DWORD crColor;
  DWORD nVisibility;

  KVT_NUMBER(LONG, GroupIndex, nGroupIndex)
  KVT_NUMBER(LONG, BeginSample, nBeginSample)
  KVT_NUMBER(LONG, EndSample, nEndSample)
  KVT_NUMBER(LONG, MontageIndex, nMontageIndex)
  KVT_NUMBER(LONG, ChannelIndex, nChannelIndex)
  KVT_NUMBER(DWORD, NumValues, nNumValues)
  KVT_NUMBER(DWORD, Color, crColor)
  KVT_NUMBER(DWORD, Visibility, nVisibility)
};

#pragma pack(pop)

KVT_CHECK_RECORD(tagKVTFILEHEADER, 4626);
KVT_CHECK_FIELD(tagKVTFILEHEADER, nFileType, 0);
KVT_CHECK_FIELD(tagKVTFILEHEADER, stCreated, 2);
KVT_CHECK_FIELD(tagKVTFILEHEADER, szInstitution, 18);
KVT_CHECK_FIELD(tagKVTFILEHEADER, szCreatedBy, 274);
KVT_CHECK_FIELD(tagKVTFILEHEADER, szDescription, 530);

KVT_CHECK_RECORD(tagKVTSTATUSITEM, 17473);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, nGroupIndex, 0);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, nBeginSample, 4);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, nEndSample, 8);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, nMontageIndex, 12);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, nChannelIndex, 16);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, nNumValues, 20);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, szValue, 24);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, szName, 16408);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, szComments, 16441);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, crColor, 17465);
KVT_CHECK_FIELD(tagKVTSTATUSITEM, nVisibility, 17469);

// The services the review program hands an add-on when the user chooses it (made by the review program's
// trace view, one object per activation); the add-on manager only passes them on. Slots 0 to 2 are IUnknown's;
// the review program's operations on the open recording follow from slot 3, in this order.
//
// Every operation answers S_OK or E_FAIL (E_POINTER for a null out-parameter) and shows no message. A
// failed operation leaves its out-parameters as they were (GetSaveDirectory clears its text first). Texts
// are single-byte; a text handed out is allocated with CoTaskMemAlloc and freed by the caller with
// CoTaskMemFree. Records are the caller's. Operations on the recording fail when the view shows none.
struct ITraceScopeServices : IUnknown {
  // ---- The recording (slots 3 to 16) ----
  STDMETHOD(GetFileName)(char** path) PURE;
  // The folder in which a recording on the drive of `path` is saved.
  STDMETHOD(GetSaveDirectory)(const char* path, char** folder) PURE;
  STDMETHOD(GetFileHeader)(tagKVTFILEHEADER* header) PURE;
  STDMETHOD(IsReadOnly)(int* readOnly) PURE;
  STDMETHOD(GetPatient)(tagKVTPATIENT* patient) PURE;
  // The catalogue's file instance of the catalogued file at `path`.
  STDMETHOD(GetFileInstance)(const char* path, char** instance) PURE;
  // The number of the document's hypnogram, 0 without one.
  STDMETHOD(GetHypnogramNumber)(int* number) PURE;
  // The recording montage and its reformatted montages.
  STDMETHOD(GetNumMontages)(int* count) PURE;
  STDMETHOD(GetMontage)(UINT index, tagKVTMTG* montage) PURE;
  // The montage on screen.
  STDMETHOD(GetDisplayMontage)(tagKVTMTG* montage) PURE;
  // One flag for each channel of the montage on screen: whether the view shows it.
  STDMETHOD(GetChannelsShown)(int* shown) PURE;
  STDMETHOD(GetTrueFrequency)(double* frequency) PURE;
  STDMETHOD(GetNumRecords)(int* count) PURE;
  // The record's time and, into buffer i, the samples of channel i of the montage on screen (filtered as
  // shown); one buffer for each channel, each large enough for that channel's samples per record.
  STDMETHOD(ReadRecord)(UINT record, SYSTEMTIME* time, float** samples) PURE;

  // ---- Event groups and events (slots 17 to 28) ----
  STDMETHOD(GetNumGroups)(int* count) PURE;
  STDMETHOD(GetGroup)(UINT group, tagKVTGROUP* record) PURE;
  STDMETHOD(AddGroup)(const tagKVTGROUP* record) PURE;
  STDMETHOD(UpdateGroup)(UINT group, const tagKVTGROUP* record) PURE;
  STDMETHOD(DeleteGroup)(UINT group) PURE;
  // The position of the group property (event property) of that key, letter case ignored.
  STDMETHOD(GetGroupPropertyIndex)(UINT group, const char* key, UINT* index) PURE;
  STDMETHOD(GetGroupEventIndex)(UINT group, const char* key, int* index) PURE;
  // Events of the group, on channels the montage uses or without channel (montage 0xFFFFFFFF: all); the
  // n-th counts from 0 in the recording's order.
  STDMETHOD(GetNumStatusItems)(UINT montage, UINT group, int* count) PURE;
  STDMETHOD(GetStatusItem)(UINT montage, UINT group, UINT n, tagKVTSTATUSITEM* record) PURE;
  STDMETHOD(AddStatusItem)(const tagKVTSTATUSITEM* record) PURE;
  STDMETHOD(UpdateStatusItem)(UINT montage, UINT group, UINT n, const tagKVTSTATUSITEM* record) PURE;
  STDMETHOD(DeleteStatusItem)(UINT montage, UINT group, UINT n) PURE;

  // ---- Selections, times and the view (slots 29 to 38) ----
  STDMETHOD(GetNumSelections)(int* count) PURE;
  STDMETHOD(GetSelection)(UINT index, LONG* first, LONG* last) PURE;
  STDMETHOD(AddSelection)(LONG first, LONG last) PURE;
  STDMETHOD(RemoveSelection)(LONG first, LONG last) PURE;
  STDMETHOD(GetProcSettingsPath)(char** path) PURE;
  STDMETHOD(GetTimeAtSample)(UINT sample, SYSTEMTIME* time) PURE;
  // -1 when the recording has no section.
  STDMETHOD(GetSampleAtTime)(const SYSTEMTIME* time, LONG* sample) PURE;
  // Moves the view by that share of its page.
  STDMETHOD(GoToPageFraction)(double fraction) PURE;
  // Moves the view to the sample's record, with that share (in per cent) of a page shown before it.
  STDMETHOD(GoToSample)(UINT sample, int pagePercent) PURE;
  STDMETHOD(IsWholeRecording)(int* whole) PURE;

  // ---- The catalogue (slots 39 to 47) ----
  STDMETHOD(IsDatabaseAvailable)() PURE;
  STDMETHOD(SaveFileDialog)(HWND parent, UINT fileType, const char* proposedName, char** path) PURE;
  STDMETHOD(OpenPatientFileDialog)(HWND parent, UINT fileType, char** path) PURE;
  // Registers a file the add-on made for the recording's patient, in the recording's folder.
  STDMETHOD(RegisterFile)(const char* path, UINT fileType, double size, SYSTEMTIME created) PURE;
  STDMETHOD(GetDbFileId)(const char* path, char** id) PURE;
  STDMETHOD(UpdateFileSize)(const char* path, double size) PURE;
  STDMETHOD(GetNumVolumes)(int* count) PURE;
  STDMETHOD(GetVolumeName)(UINT index, char** name) PURE;
  STDMETHOD(GetFileVolumeName)(const char* path, char** name) PURE;

  // ---- Slot 48 ----
  // Whether the recording's calibration defines body positions.
  STDMETHOD(HasBodyPositions)(int* has) PURE;
};
QM_DEFINE_IID(ITraceScopeServices, "{C94EEBE0-D6BD-11D0-B5FE-00C04FBA89FE}");

struct IReviewerAddOn : IUnknown {
  // Slot 3: the category flags; the review program lists the add-on in its epilepsy sub-menu by the bit of
  // value 2, in its sleep sub-menu by the bit of value 4.
  STDMETHOD(GetCategoryFlags)(DWORD* flags) PURE;
  // Slot 4: part of the contract but never called by the suite.
  STDMETHOD(Reserved)() PURE;
  // Slot 5: three texts allocated with the task allocator (CoTaskMemAlloc), which the caller frees; the first
  // is the add-on's menu text.
  STDMETHOD(GetID)(char** first, char** second, char** third) PURE;
  // Slot 6: once, right after loading, with the review program's main window (the add-on may keep it).
  STDMETHOD(Init)(HWND mainWindow) PURE;
  // Slot 7: the user chose the add-on in the view `view` (null without one). The add-on takes a reference of
  // its own on the services when it keeps them.
  STDMETHOD(ActivateUI)(ITraceScopeServices* services, HWND view) PURE;
  // Slot 8: whether the add-on may be unloaded now.
  STDMETHOD(CanUnload)(BOOL* mayUnload) PURE;
};
QM_DEFINE_IID(IReviewerAddOn, "{C9478600-D606-11D0-B5FE-00C04FBA89FE}");
