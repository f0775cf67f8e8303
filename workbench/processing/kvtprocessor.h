// The contract between the suite and its processing plug-ins (processors): automatic detectors and
// analysers made apart from the suite as in-process COM servers of the registry category "Sequential
// Processors". A processor implements IKvtProcessor; the host hands it montages, the patient and the
// recording's records and takes back event groups and events, all as the plain records below.
//
// This header is all a processor compiles against (with the platform's COM header). Records are packed,
// little-endian and of fixed size: every size and offset is checked below at compile time, since both sides
// are compiled apart. Texts are Windows-1252 bytes ended by a zero byte inside their field, so the widths
// count bytes. "int", "uint" and "DWORD" of the contract are 32-bit. Numbers in a record are read and
// written through the records' accessors, which copy the bytes: no reference or pointer to a packed number
// is ever formed. Strings a processor returns through char** are allocated with CoTaskMemAlloc and freed by
// the host with CoTaskMemFree.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/base/com.h"
#include "platform/base/types.h"

namespace kvtrecord {

// The number of type T at `offset` bytes into a record.
template <class T>
T Load(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
template <class T>
void Store(void* record, size_t offset, T value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

// The length of a text field: up to its first zero byte or to the end of the field, whichever comes first,
// so a field the other side left without its zero is never read past.
template <size_t N>
size_t TextLength(const char (&field)[N]) {
  return strnlen(field, N);
}
// Writes the text into the field with its zero byte, cut to the field less that byte; the rest of the field
// is zero. false when the text was cut.
template <size_t N>
bool SetText(char (&field)[N], const char* text) {
  const size_t length = text ? strnlen(text, N) : 0;
  const size_t kept = length < N ? length : N - 1;
  std::memset(field, 0, N);
  if (kept) std::memcpy(field, text, kept);
  return kept == length;
}

}  // namespace kvtrecord

// Get<Name>() and Set<Name>(value) of a number; Get<Name>(i) and Set<Name>(i, value) of entry i of an array
// of numbers (an index past the array reads 0 and writes nothing).
#define KVT_NUMBER(Type, Name, member)                                                                      \
  Type Get##Name() const { return kvtrecord::Load<Type>(this, offsetof(Self, member)); }                  \
  void Set##Name(Type value) { kvtrecord::Store<Type>(this, offsetof(Self, member), value); }
#define KVT_NUMBERS(Type, Name, member)                                                                     \
  Type Get##Name(UINT i) const {                                                                          \
    return i < std::extent_v<decltype(member)> ? kvtrecord::Load<Type>(this, offsetof(Self, member) + i * sizeof(Type)) \
                                               : Type();                                                  \
  }                                                                                                       \
  void Set##Name(UINT i, Type value) {                                                                    \
    if (i < std::extent_v<decltype(member)>) kvtrecord::Store<Type>(this, offsetof(Self, member) + i * sizeof(Type), value); \
  }

// Limits of the records.
constexpr UINT KVT_MAX_CHANNELS = 128;      // channels of a montage record
constexpr UINT KVT_MAX_GROUP_ENTRIES = 32;  // default names, group properties, event properties, item values

#pragma pack(push, 1)

// A montage, filled by the host: the recording montage first, then each reformatted montage. Only the first
// nNumChannels entries of each per-channel array are written.
struct tagKVTMTG {
  using Self = tagKVTMTG;
  char szMontageName[17];
  DWORD nNumChannels;
  char szChannelLabel[128][18];     // 17 characters at most
  LONG nChannelFrequency[128];      // Hz, as the montage gives it
  LONG nTraceType[128];             // trace type code
  char szTraceTypeName[128][5];     // the code's name
  LONG nUnit[128];                  // unit code
  char szUnitName[128][16];         // the code's name
  DWORD crChannelColor[128];
  LONG nSamplesChannel[128];        // samples per record of the channel
  DWORD nSamplesRecord;             // of the recording montage
  DWORD nBaseFrequency;             // of the recording montage, Hz

  KVT_NUMBER(DWORD, NumChannels, nNumChannels)
  KVT_NUMBERS(LONG, ChannelFrequency, nChannelFrequency)
  KVT_NUMBERS(LONG, TraceType, nTraceType)
  KVT_NUMBERS(LONG, Unit, nUnit)
  KVT_NUMBERS(DWORD, ChannelColor, crChannelColor)
  KVT_NUMBERS(LONG, SamplesChannel, nSamplesChannel)
  KVT_NUMBER(DWORD, SamplesRecord, nSamplesRecord)
  KVT_NUMBER(DWORD, BaseFrequency, nBaseFrequency)
};

// The patient of a recording.
struct tagKVTPATIENT {
  using Self = tagKVTPATIENT;
  char szPatientId1[17];
  char szPatientId2[17];
  char szLastName[25];
  char szFirstName[25];
  SYSTEMTIME stBirthDate;
  LONG nSex;                        // 1 or 2 as the patient record codes it, 0 for anything else
  char szAddress[33];
  char szCity[17];
  char szState[17];
  char szZip[17];
  char szCountry[25];
  char szPhoneHome[33];
  char szPhoneWork[33];
  char szComment[32000];            // its last byte is always zero

  KVT_NUMBER(SYSTEMTIME, BirthDate, stBirthDate)
  KVT_NUMBER(LONG, Sex, nSex)
};

// An event group, filled by a processor (or a detector-defaults component) and turned into a status group
// by the host.
struct tagKVTGROUP {
  using Self = tagKVTGROUP;
  char szGroupId[40];               // GUID text without braces
  char szGroupName[33];
  char szGroupDescription[2048];
  DWORD nGroupType;                 // 0 to 4
  DWORD nExtent;                    // 0 events arrive whole; 1 as a begin and a later end
  DWORD nReserved1;                 // not read by the processing host; the montage index for review add-ons
  LONG nChannel;                    // -2, -1, or a channel index of the processor's montage
  DWORD crGroupColor;
  DWORD nNumDefaultNames;           // at most 32
  char szDefaultName[32][33];
  DWORD crDefaultColor[32];
  DWORD nVisibility;
  DWORD nNumGroupProperties;        // at most 32
  char szGroupPropertyKey[32][33];
  char szGroupPropertyDescription[32][256];
  char szGroupPropertyValue[32][1280];
  DWORD nNumEventProperties;        // at most 32
  DWORD nReserved2;                 // not read by the host
  char szEventPropertyKey[32][33];
  char szEventPropertyDescription[32][256];
  DWORD nAccess;                    // bits 1, 2 and 4

  KVT_NUMBER(DWORD, GroupType, nGroupType)
  KVT_NUMBER(DWORD, Extent, nExtent)
  KVT_NUMBER(LONG, Channel, nChannel)
  // The review add-ons' montage index of the group's channel (-1 none, 0 the recording montage, n its
  // reformatted montage n-1), in the field processors leave unused.
  KVT_NUMBER(LONG, MontageIndex, nReserved1)
  KVT_NUMBER(DWORD, GroupColor, crGroupColor)
  KVT_NUMBER(DWORD, NumDefaultNames, nNumDefaultNames)
  KVT_NUMBERS(DWORD, DefaultColor, crDefaultColor)
  KVT_NUMBER(DWORD, Visibility, nVisibility)
  KVT_NUMBER(DWORD, NumGroupProperties, nNumGroupProperties)
  KVT_NUMBER(DWORD, NumEventProperties, nNumEventProperties)
  KVT_NUMBER(DWORD, Access, nAccess)
};

// What a processor is and needs, filled completely by the processor; the host does not always clear it
// first.
struct tagKVTPROCSTATICSPECS {
  using Self = tagKVTPROCSTATICSPECS;
  LONG bUsesMontage;                // the processor gets the samples of a montage the user picks
  LONG bUsesGeneralSettingsFile;
  LONG bUsesAdditionalParameterFile;
  LONG bParameterFilesPerPatient;   // only the current patient's additional parameter files are offered
  LONG bRunsDuringRecording;        // processors without it are dropped in recording mode
  LONG bSupportsDigitalVideo;       // handed to the processor set-up dialog; not read by the host
  LONG bWantsRecordSamples;         // the host calls AppendRecord before AppendBuffer
  char szSettingsFolder[260];       // below the processor settings path
  LONG bHasAdjustableParameter;

  KVT_NUMBER(LONG, UsesMontage, bUsesMontage)
  KVT_NUMBER(LONG, UsesGeneralSettingsFile, bUsesGeneralSettingsFile)
  KVT_NUMBER(LONG, UsesAdditionalParameterFile, bUsesAdditionalParameterFile)
  KVT_NUMBER(LONG, ParameterFilesPerPatient, bParameterFilesPerPatient)
  KVT_NUMBER(LONG, RunsDuringRecording, bRunsDuringRecording)
  KVT_NUMBER(LONG, SupportsDigitalVideo, bSupportsDigitalVideo)
  KVT_NUMBER(LONG, WantsRecordSamples, bWantsRecordSamples)
  KVT_NUMBER(LONG, HasAdjustableParameter, bHasAdjustableParameter)
};

// An adjustable parameter: the processor's own bytes, then the processor's first identification string
// written by the host (32 characters at most).
struct tagKVTPARAMSPEC {
  BYTE abProcessorData[41];         // not read by the host
  char szProcessorId[33];
};

// A detected event, filled by a processor.
struct tagKVTITEM {
  using Self = tagKVTITEM;
  DWORD nGroupIndex;                // among the processor's groups
  DWORD nKind;                      // 0 a whole event at one sample, 1 the begin of an event, 2 its end
  LONG nChannel;                    // in the processor's montage; negative: no channel
  DWORD nSample;                    // sample number in the recording
  DWORD nNumValues;                 // equals the group's number of event properties
  char szValue[32][512];            // in the order of the group's event properties
  char szName[33];
  char szComments[1024];
  DWORD crColor;
  DWORD nVisibility;

  KVT_NUMBER(DWORD, GroupIndex, nGroupIndex)
  KVT_NUMBER(DWORD, Kind, nKind)
  KVT_NUMBER(LONG, Channel, nChannel)
  KVT_NUMBER(DWORD, Sample, nSample)
  KVT_NUMBER(DWORD, NumValues, nNumValues)
  KVT_NUMBER(DWORD, Color, crColor)
  KVT_NUMBER(DWORD, Visibility, nVisibility)
};

// How long after an event's (a section's) last sample the processor may report it, in samples.
struct tagKVTDELAYS {
  using Self = tagKVTDELAYS;
  DWORD nReserved;                  // not read by the host
  DWORD nItemDelay;
  DWORD nSectionDelay;

  KVT_NUMBER(DWORD, ItemDelay, nItemDelay)
  KVT_NUMBER(DWORD, SectionDelay, nSectionDelay)
};

#pragma pack(pop)

#define KVT_CHECK_RECORD(Record, Size) \
  static_assert(sizeof(Record) == (Size) && std::is_standard_layout_v<Record>, #Record " is not the contract's record")
#define KVT_CHECK_FIELD(Record, member, Offset) \
  static_assert(offsetof(Record, member) == (Offset), #Record "::" #member " is not at the contract's offset")

KVT_CHECK_RECORD(tagKVTMTG, 7581);
KVT_CHECK_FIELD(tagKVTMTG, szMontageName, 0);
KVT_CHECK_FIELD(tagKVTMTG, nNumChannels, 17);
KVT_CHECK_FIELD(tagKVTMTG, szChannelLabel, 21);
KVT_CHECK_FIELD(tagKVTMTG, nChannelFrequency, 2325);
KVT_CHECK_FIELD(tagKVTMTG, nTraceType, 2837);
KVT_CHECK_FIELD(tagKVTMTG, szTraceTypeName, 3349);
KVT_CHECK_FIELD(tagKVTMTG, nUnit, 3989);
KVT_CHECK_FIELD(tagKVTMTG, szUnitName, 4501);
KVT_CHECK_FIELD(tagKVTMTG, crChannelColor, 6549);
KVT_CHECK_FIELD(tagKVTMTG, nSamplesChannel, 7061);
KVT_CHECK_FIELD(tagKVTMTG, nSamplesRecord, 7573);
KVT_CHECK_FIELD(tagKVTMTG, nBaseFrequency, 7577);

KVT_CHECK_RECORD(tagKVTPATIENT, 32279);
KVT_CHECK_FIELD(tagKVTPATIENT, szPatientId1, 0);
KVT_CHECK_FIELD(tagKVTPATIENT, szPatientId2, 17);
KVT_CHECK_FIELD(tagKVTPATIENT, szLastName, 34);
KVT_CHECK_FIELD(tagKVTPATIENT, szFirstName, 59);
KVT_CHECK_FIELD(tagKVTPATIENT, stBirthDate, 84);
KVT_CHECK_FIELD(tagKVTPATIENT, nSex, 100);
KVT_CHECK_FIELD(tagKVTPATIENT, szAddress, 104);
KVT_CHECK_FIELD(tagKVTPATIENT, szCity, 137);
KVT_CHECK_FIELD(tagKVTPATIENT, szState, 154);
KVT_CHECK_FIELD(tagKVTPATIENT, szZip, 171);
KVT_CHECK_FIELD(tagKVTPATIENT, szCountry, 188);
KVT_CHECK_FIELD(tagKVTPATIENT, szPhoneHome, 213);
KVT_CHECK_FIELD(tagKVTPATIENT, szPhoneWork, 246);
KVT_CHECK_FIELD(tagKVTPATIENT, szComment, 279);

KVT_CHECK_RECORD(tagKVTGROUP, 62805);
KVT_CHECK_FIELD(tagKVTGROUP, szGroupId, 0);
KVT_CHECK_FIELD(tagKVTGROUP, szGroupName, 40);
KVT_CHECK_FIELD(tagKVTGROUP, szGroupDescription, 73);
KVT_CHECK_FIELD(tagKVTGROUP, nGroupType, 2121);
KVT_CHECK_FIELD(tagKVTGROUP, nExtent, 2125);
KVT_CHECK_FIELD(tagKVTGROUP, nReserved1, 2129);
KVT_CHECK_FIELD(tagKVTGROUP, nChannel, 2133);
KVT_CHECK_FIELD(tagKVTGROUP, crGroupColor, 2137);
KVT_CHECK_FIELD(tagKVTGROUP, nNumDefaultNames, 2141);
KVT_CHECK_FIELD(tagKVTGROUP, szDefaultName, 2145);
KVT_CHECK_FIELD(tagKVTGROUP, crDefaultColor, 3201);
KVT_CHECK_FIELD(tagKVTGROUP, nVisibility, 3329);
KVT_CHECK_FIELD(tagKVTGROUP, nNumGroupProperties, 3333);
KVT_CHECK_FIELD(tagKVTGROUP, szGroupPropertyKey, 3337);
KVT_CHECK_FIELD(tagKVTGROUP, szGroupPropertyDescription, 4393);
KVT_CHECK_FIELD(tagKVTGROUP, szGroupPropertyValue, 12585);
KVT_CHECK_FIELD(tagKVTGROUP, nNumEventProperties, 53545);
KVT_CHECK_FIELD(tagKVTGROUP, nReserved2, 53549);
KVT_CHECK_FIELD(tagKVTGROUP, szEventPropertyKey, 53553);
KVT_CHECK_FIELD(tagKVTGROUP, szEventPropertyDescription, 54609);
KVT_CHECK_FIELD(tagKVTGROUP, nAccess, 62801);

KVT_CHECK_RECORD(tagKVTPROCSTATICSPECS, 292);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bUsesMontage, 0);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bUsesGeneralSettingsFile, 4);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bUsesAdditionalParameterFile, 8);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bParameterFilesPerPatient, 12);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bRunsDuringRecording, 16);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bSupportsDigitalVideo, 20);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bWantsRecordSamples, 24);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, szSettingsFolder, 28);
KVT_CHECK_FIELD(tagKVTPROCSTATICSPECS, bHasAdjustableParameter, 288);

KVT_CHECK_RECORD(tagKVTPARAMSPEC, 74);
KVT_CHECK_FIELD(tagKVTPARAMSPEC, abProcessorData, 0);
KVT_CHECK_FIELD(tagKVTPARAMSPEC, szProcessorId, 41);

KVT_CHECK_RECORD(tagKVTITEM, 17469);
KVT_CHECK_FIELD(tagKVTITEM, nGroupIndex, 0);
KVT_CHECK_FIELD(tagKVTITEM, nKind, 4);
KVT_CHECK_FIELD(tagKVTITEM, nChannel, 8);
KVT_CHECK_FIELD(tagKVTITEM, nSample, 12);
KVT_CHECK_FIELD(tagKVTITEM, nNumValues, 16);
KVT_CHECK_FIELD(tagKVTITEM, szValue, 20);
KVT_CHECK_FIELD(tagKVTITEM, szName, 16404);
KVT_CHECK_FIELD(tagKVTITEM, szComments, 16437);
KVT_CHECK_FIELD(tagKVTITEM, crColor, 17461);
KVT_CHECK_FIELD(tagKVTITEM, nVisibility, 17465);

KVT_CHECK_RECORD(tagKVTDELAYS, 12);
KVT_CHECK_FIELD(tagKVTDELAYS, nReserved, 0);
KVT_CHECK_FIELD(tagKVTDELAYS, nItemDelay, 4);
KVT_CHECK_FIELD(tagKVTDELAYS, nSectionDelay, 8);

// The recording-file interface that EndProcessing receives. The host only passes it on (the review program
// passes none), so it has no operations of its own.
struct ISigFile : IUnknown {};

// The services of the program that runs the processors, handed to every processor's InitSettings. The
// review program implements it; the processor manager passes it on and keeps no reference.
struct IProcessingServices : IUnknown {
  // The recording's path (allocated by the services).
  STDMETHOD(GetFileName)(char** fileName) PURE;
  STDMETHOD(GetPatientInfo)(tagKVTPATIENT* patient) PURE;
  // A line of the processing log; time may be null.
  STDMETHOD(LogMessage)(const SYSTEMTIME* time, const char* source, const char* message) PURE;
  STDMETHOD(SaveFileDialog)(HWND parent, UINT fileType, const char* proposedName, char** path) PURE;
  STDMETHOD(OpenPatientFileDialog)(HWND parent, UINT fileType, char** path) PURE;
  STDMETHOD(RegisterFile)(const char* path, UINT fileType, double size, SYSTEMTIME date) PURE;
};
QM_DEFINE_IID(IProcessingServices, "{F384D200-D783-11D0-B5FE-00C04FBA89FE}");

// A processor. Every operation returns a 32-bit status; what the host does with it is said per operation
// (ignored where nothing is said).
struct IKvtProcessor : IUnknown {
  // Bit set: 1 EEG, 2 epilepsy, 4 sleep, 8 and 16 further categories.
  STDMETHOD(GetCategories)(UINT* categories) PURE;
  // The display name.
  STDMETHOD(GetName)(char** name) PURE;
  // Three identification strings; the first labels the processor in adjustable parameters.
  STDMETHOD(GetID)(char** first, char** second, char** third) PURE;
  // mode: 0 for a recording in progress, 1 for a stored recording. The montages stay valid until the next
  // InitSettings. Non-zero: failure, with the reason in error.
  STDMETHOD(InitSettings)(int montageCount, tagKVTMTG* montages, IProcessingServices* services, int mode,
                          char** error) PURE;
  STDMETHOD(GetStaticSpecs)(tagKVTPROCSTATICSPECS* specs) PURE;
  // Zero: the file is a usable general settings file.
  STDMETHOD(CheckGeneralSettingsFile)(const char* path, int* info) PURE;
  // Zero: the file is a usable additional parameter file; otherwise status 2 means it was made by an
  // incompatible version.
  STDMETHOD(CheckParameterFile)(const char* path, int* status) PURE;
  // montageIndex: 0 the recording montage, k the k-th reformatted montage, -1 none. status 0: ready, else a
  // reason code.
  STDMETHOD(SetParameters)(int montageIndex, const char* generalSettingsPath, const char* parameterPath,
                           int* status) PURE;
  // path comes in as a task-memory buffer of 260 bytes holding the current file and goes out holding the
  // file to use.
  STDMETHOD(EditGeneralSettings)(const char* settingsPath, int montageIndex, char** path) PURE;
  // The processor's GUID text, with braces.
  STDMETHOD(GetProcessorGuid)(char** guid) PURE;
  // Non-zero: failure, with the reason in error.
  STDMETHOD(InitProcessing)(int montageIndex, const char* generalSettingsPath, const char* parameterPath,
                            char** error) PURE;
  STDMETHOD(GetCreationDelays)(tagKVTDELAYS* delays) PURE;
  STDMETHOD(GetNumGroups)(UINT* count) PURE;
  STDMETHOD(GetGroupAt)(UINT index, tagKVTGROUP* group) PURE;
  // The first sample of the stretch about to be fed.
  STDMETHOD(Start)(LONG firstSample) PURE;
  // The record's own samples, channel after channel. recordState: 1 ordinary, 2 calibration, 3 electrode
  // test, 4 release; patientConnected 1 or 0.
  STDMETHOD(AppendRecord)(SYSTEMTIME* time, float* samples, UINT recordState, int patientConnected) PURE;
  // The samples of the processor's montage for the record; null when it uses none.
  STDMETHOD(AppendBuffer)(SYSTEMTIME* time, float* buffer, UINT recordState, int patientConnected) PURE;
  // Zero: an item was returned; non-zero: none is ready.
  STDMETHOD(RetrieveItem)(tagKVTITEM* item) PURE;
  STDMETHOD(Stop)(SYSTEMTIME* endTime) PURE;
  STDMETHOD(EndProcessing)(ISigFile* file) PURE;
  STDMETHOD(GetAdjParams)(tagKVTPARAMSPEC* parameter) PURE;
  STDMETHOD(SetAdjParam)(float value, int index) PURE;
};
QM_DEFINE_IID(IKvtProcessor, "{45E1AA73-883F-11D2-806B-00C04FAC03F7}");
