// The interfaces of an outside signal-file server: an in-process component that keeps recordings in a
// file only it understands. The suite reaches it through a locator (which names the server for a path),
// the server's file object, its record object and the signal-information object that carries the status
// data (header, patient, montages, calibration, event groups and events) in both directions.
//
// Every interface is laid out by slot: IUnknown fills slots 0 to 2, slots 3 to 6 and the gaps between
// the used operations hold operations the suite never calls (named ReservedN, N the slot), and each used
// operation sits at its fixed slot, so a server built apart from the suite serves these classes.
// Operations return HRESULTs. Texts cross as BSTRs (UTF-16, converted from and to Windows-1252 by the
// caller); the caller frees the BSTRs it receives. Dates are OLE dates (days since 1899-12-30), colours
// OLE colours; indexes count from 0 unless said otherwise. Out interface pointers carry one reference for
// the caller.
#pragma once

#include "platform/base/oleauto.h"
#include "platform/ui/sysmetrics.h"

#define SIGSERVER_RESERVED(n) STDMETHOD(Reserved##n)() PURE

struct IIESignalFile;
struct ISignalRecord;
struct ISignalInfo;
struct IHeaderInfo;
struct IPatientInfo;
struct IPhysicalMontageInfo;
struct IElectrodeGroup;
struct ILogicalMontage;
struct ICalibrationInfo;
struct IEventGroup;
struct IEvent;

// Calibration kinds of ICalibrationInfo's ranges and channel calibrations.
constexpr LONG kSigCalibChannel = 0x20000;  // a channel's calibration: two points over the world range
constexpr LONG kSigRangeAd = 0x40000;       // the base range in AD units
constexpr LONG kSigRangeWorld = 0x60000;    // the base range in world units (volts)

struct ISignalFileLocator : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  // flags in: 0 creating, 1 opening, 3 delete, copy, rename and the format probe; out: the server's
  // flags. S_OK with *server set; S_FALSE when no server handles the path.
  STDMETHOD(FindSignalFileServer)(BSTR path, LONG* flags, IIESignalFile** server) PURE;  // 7
};

struct IIESignalFile : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  STDMETHOD(Create)(BSTR path, LONG mode, ISignalInfo* info) PURE;  // 7
  STDMETHOD(Open)(BSTR path, LONG mode) PURE;                       // 8
  STDMETHOD(Close)() PURE;                                          // 9
  STDMETHOD(Commit)() PURE;                                         // 10
  SIGSERVER_RESERVED(11);
  SIGSERVER_RESERVED(12);
  SIGSERVER_RESERVED(13);
  STDMETHOD(Copy)(BSTR source, BSTR destination) PURE;                                // 14
  STDMETHOD(Rename)(BSTR oldPath, BSTR newPath) PURE;                                 // 15
  STDMETHOD(Delete)(BSTR path) PURE;                                                  // 16
  STDMETHOD(ImportRecord)(ISignalRecord* record, ISignalInfo* info, LONG reserved) PURE;  // 17
  STDMETHOD(ExportRecord)(ISignalRecord* record, LONG reserved) PURE;                 // 18
  STDMETHOD(ImportSignalInfo)(ISignalInfo* info, LONG reserved) PURE;                 // 19
  STDMETHOD(ExportSignalInfo)(ISignalInfo* info, LONG reserved) PURE;                 // 20
  STDMETHOD(CreateRecord)(LONG samplesPerRecord, ISignalRecord** record) PURE;        // 21
  SIGSERVER_RESERVED(22);
  STDMETHOD(GetNumRecords)(LONG samplesPerRecord, LONG* count) PURE;  // 23
};

struct ISignalRecord : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  STDMETHOD(SetStartTime)(DATE start) PURE;  // 7
  SIGSERVER_RESERVED(8);
  STDMETHOD(SetStartSample)(LONG sample) PURE;  // 9
  SIGSERVER_RESERVED(10);
  SIGSERVER_RESERVED(11);
  SIGSERVER_RESERVED(12);
  SIGSERVER_RESERVED(13);
  SIGSERVER_RESERVED(14);
  SIGSERVER_RESERVED(15);
  // The record's values, channel after channel in the order they were added; the buffer stays the
  // record's and lives as long as it.
  STDMETHOD(GetBuffer)(double** values, LONG* count) PURE;  // 16
  SIGSERVER_RESERVED(17);
  SIGSERVER_RESERVED(18);
  STDMETHOD(AddChannel)(LONG samples) PURE;  // 19
};

struct ISignalInfo : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  STDMETHOD(GetHeaderInfo)(IHeaderInfo** header) PURE;                    // 7
  STDMETHOD(GetPatientInfo)(IPatientInfo** patient) PURE;                 // 8
  STDMETHOD(GetPhysicalMontageInfo)(IPhysicalMontageInfo** montage) PURE;  // 9
  STDMETHOD(GetCalibrationInfo)(ICalibrationInfo** calibration) PURE;     // 10
  STDMETHOD(AddEventGroup)(BSTR id, BSTR name, BSTR description, LONG type, LONG flags, LONG extent, LONG access,
                           OLE_COLOR colour, BSTR channel, LONG channelType, LONG visibility) PURE;  // 11
  SIGSERVER_RESERVED(12);
  SIGSERVER_RESERVED(13);
  SIGSERVER_RESERVED(14);
  STDMETHOD(GetEventGroupCount)(LONG* count) PURE;  // 15
  SIGSERVER_RESERVED(16);
  SIGSERVER_RESERVED(17);
  STDMETHOD(GetEventGroup)(LONG index, IEventGroup** group) PURE;  // 18
  // duration in seconds; the group must be one of this object's.
  STDMETHOD(AddEvent)(BSTR name, BSTR comments, DATE begin, LONG beginSample, double duration, LONG sampleCount,
                      IEventGroup* group, BSTR channel, OLE_COLOR colour, LONG visibility) PURE;  // 19
  SIGSERVER_RESERVED(20);
  SIGSERVER_RESERVED(21);
  STDMETHOD(GetEventCount)(LONG* count) PURE;  // 22
  SIGSERVER_RESERVED(23);
  STDMETHOD(GetEvent)(LONG index, IEvent** event) PURE;  // 24
  SIGSERVER_RESERVED(25);
  // Empties the object: no groups or events, empty header, patient, montage and calibration.
  STDMETHOD(Clear)() PURE;  // 26
};

struct IHeaderInfo : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  STDMETHOD(PutFileDescription)(BSTR text) PURE;     // 7
  STDMETHOD(GetFileDescription)(BSTR* text) PURE;    // 8
  STDMETHOD(PutInstitution)(BSTR text) PURE;         // 9
  STDMETHOD(GetInstitution)(BSTR* text) PURE;        // 10
  STDMETHOD(PutCreationDate)(DATE date) PURE;        // 11
  STDMETHOD(GetCreationDate)(DATE* date) PURE;       // 12
};

struct IPatientInfo : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  STDMETHOD(PutPatientId1)(BSTR text) PURE;   // 7
  STDMETHOD(GetPatientId1)(BSTR* text) PURE;  // 8
  STDMETHOD(PutPatientId2)(BSTR text) PURE;   // 9
  STDMETHOD(GetPatientId2)(BSTR* text) PURE;  // 10
  STDMETHOD(PutLastName)(BSTR text) PURE;     // 11
  STDMETHOD(GetLastName)(BSTR* text) PURE;    // 12
  STDMETHOD(PutFirstName)(BSTR text) PURE;    // 13
  STDMETHOD(GetFirstName)(BSTR* text) PURE;   // 14
  STDMETHOD(PutBirthDate)(DATE date) PURE;    // 15
  STDMETHOD(GetBirthDate)(DATE* date) PURE;   // 16
  STDMETHOD(PutSex)(LONG sex) PURE;           // 17
  STDMETHOD(GetSex)(LONG* sex) PURE;          // 18
  SIGSERVER_RESERVED(19);
  SIGSERVER_RESERVED(20);
  SIGSERVER_RESERVED(21);
  SIGSERVER_RESERVED(22);
  STDMETHOD(PutAddress)(BSTR text) PURE;      // 23
  STDMETHOD(GetAddress)(BSTR* text) PURE;     // 24
  STDMETHOD(PutCity)(BSTR text) PURE;         // 25
  STDMETHOD(GetCity)(BSTR* text) PURE;        // 26
  STDMETHOD(PutState)(BSTR text) PURE;        // 27
  STDMETHOD(GetState)(BSTR* text) PURE;       // 28
  STDMETHOD(PutZip)(BSTR text) PURE;          // 29
  STDMETHOD(GetZip)(BSTR* text) PURE;         // 30
  STDMETHOD(PutCountry)(BSTR text) PURE;      // 31
  STDMETHOD(GetCountry)(BSTR* text) PURE;     // 32
  STDMETHOD(PutPhoneHome)(BSTR text) PURE;    // 33
  STDMETHOD(GetPhoneHome)(BSTR* text) PURE;   // 34
  STDMETHOD(PutPhoneWork)(BSTR text) PURE;    // 35
  STDMETHOD(GetPhoneWork)(BSTR* text) PURE;   // 36
  STDMETHOD(PutComment)(BSTR text) PURE;      // 37
  STDMETHOD(GetComment)(BSTR* text) PURE;     // 38
};

struct IPhysicalMontageInfo : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  STDMETHOD(PutName)(BSTR name) PURE;                                                  // 7
  STDMETHOD(GetName)(BSTR* name) PURE;                                                 // 8
  STDMETHOD(PutMapType)(LONG mapType) PURE;                                            // 9
  STDMETHOD(GetMapType)(LONG* mapType) PURE;                                           // 10
  // The position as radius, theta and phi.
  STDMETHOD(AddElectrode)(BSTR name, double radius, double theta, double phi) PURE;  // 11
  // Takes a copy of the group's values.
  STDMETHOD(AddElectrodeGroup)(IElectrodeGroup* group) PURE;  // 12
  SIGSERVER_RESERVED(13);
  SIGSERVER_RESERVED(14);
  SIGSERVER_RESERVED(15);
  // Plain electrodes and groups, in the order they were added.
  STDMETHOD(GetElectrodeCount)(LONG* count) PURE;  // 16
  SIGSERVER_RESERVED(17);
  SIGSERVER_RESERVED(18);
  STDMETHOD(GetElectrodeName)(LONG index, BSTR* name) PURE;  // 19
  SIGSERVER_RESERVED(20);
  STDMETHOD(GetElectrodePosition)(LONG index, double* radius, double* theta, double* phi) PURE;  // 21
  STDMETHOD(AddRecordingMontage)(BSTR name) PURE;                                              // 22
  SIGSERVER_RESERVED(23);
  SIGSERVER_RESERVED(24);
  STDMETHOD(GetRecordingMontageCount)(LONG* count) PURE;  // 25
  SIGSERVER_RESERVED(26);
  // A recording montage object (IRecordingMontageInfo behind the pointer).
  STDMETHOD(GetRecordingMontage)(LONG index, ILogicalMontage** montage) PURE;  // 27
  STDMETHOD(IsElectrodeGroup)(LONG index, LONG* isGroup) PURE;                 // 28
  SIGSERVER_RESERVED(29);
  STDMETHOD(GetElectrodeGroup)(LONG index, IElectrodeGroup** group) PURE;  // 30
};

struct IElectrodeGroup : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  STDMETHOD(PutName)(BSTR name) PURE;                  // 7
  STDMETHOD(GetName)(BSTR* name) PURE;                 // 8
  STDMETHOD(PutType)(LONG type) PURE;                  // 9
  STDMETHOD(GetType)(LONG* type) PURE;                 // 10
  STDMETHOD(PutRows)(LONG rows) PURE;                  // 11
  STDMETHOD(GetRows)(LONG* rows) PURE;                 // 12
  STDMETHOD(PutColumns)(LONG columns) PURE;            // 13
  STDMETHOD(GetColumns)(LONG* columns) PURE;           // 14
  STDMETHOD(PutNameSequence)(LONG sequence) PURE;      // 15
  STDMETHOD(GetNameSequence)(LONG* sequence) PURE;     // 16
  STDMETHOD(PutOriginPoint)(LONG origin) PURE;         // 17
  STDMETHOD(GetOriginPoint)(LONG* origin) PURE;        // 18
  STDMETHOD(PutDistance)(double distance) PURE;        // 19
  STDMETHOD(GetDistance)(double* distance) PURE;       // 20
  STDMETHOD(PutContactSize)(double size) PURE;         // 21
  STDMETHOD(GetContactSize)(double* size) PURE;        // 22
  STDMETHOD(PutColor)(LONG colour) PURE;               // 23
  STDMETHOD(GetColor)(LONG* colour) PURE;              // 24
  // Row and column count from 1.
  STDMETHOD(PutInclusion)(LONG row, LONG column, LONG value) PURE;   // 25
  STDMETHOD(GetInclusion)(LONG row, LONG column, LONG* value) PURE;  // 26
};

// The slots both kinds of montage object share; the server hands out either kind through this type, and
// the caller knows from where it got the object which of the two below it is.
struct ILogicalMontage : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  SIGSERVER_RESERVED(7);
  STDMETHOD(GetName)(BSTR* name) PURE;  // 8
  SIGSERVER_RESERVED(9);
  STDMETHOD(GetChannelLabel)(LONG index, BSTR* label) PURE;  // 10 (reformatted)
  SIGSERVER_RESERVED(11);
  STDMETHOD(GetChannelFormula)(LONG index, BSTR* formula) PURE;  // 12 (reformatted)
  SIGSERVER_RESERVED(13);
  STDMETHOD(GetChannelType)(LONG index, LONG* type) PURE;  // 14 (recording)
  SIGSERVER_RESERVED(15);
  STDMETHOD(GetChannelUnit)(LONG index, LONG* unit) PURE;  // 16 (recording)
  SIGSERVER_RESERVED(17);
  STDMETHOD(GetChannelFrequency)(LONG index, double* frequency) PURE;  // 18 (recording)
  SIGSERVER_RESERVED(19);
  STDMETHOD(GetChannelColor)(LONG index, OLE_COLOR* colour) PURE;  // 20
  STDMETHOD(GetChannelCount)(LONG* count) PURE;                     // 21
  SIGSERVER_RESERVED(22);
};

// A recording montage object (slots 23 on).
struct IRecordingMontageInfo : ILogicalMontage {
  STDMETHOD(PutBaseFrequency)(double frequency) PURE;   // 23
  STDMETHOD(GetBaseFrequency)(double* frequency) PURE;  // 24
  STDMETHOD(AddChannel)(BSTR electrode1, BSTR electrode2, LONG type, LONG unit, double frequency,
                        OLE_COLOR colour) PURE;  // 25
  SIGSERVER_RESERVED(26);
  SIGSERVER_RESERVED(27);
  SIGSERVER_RESERVED(28);
  STDMETHOD(GetChannelElectrode1)(LONG index, BSTR* electrode) PURE;  // 29
  SIGSERVER_RESERVED(30);
  STDMETHOD(GetChannelElectrode2)(LONG index, BSTR* electrode) PURE;  // 31
  STDMETHOD(AddReformattedMontage)(BSTR name) PURE;                   // 32
  SIGSERVER_RESERVED(33);
  SIGSERVER_RESERVED(34);
  STDMETHOD(GetReformattedMontageCount)(LONG* count) PURE;  // 35
  SIGSERVER_RESERVED(36);
  // A reformatted montage object (IReformattedMontageInfo behind the pointer).
  STDMETHOD(GetReformattedMontage)(LONG index, ILogicalMontage** montage) PURE;  // 37
};

// A reformatted montage object (slots 23 on).
struct IReformattedMontageInfo : ILogicalMontage {
  STDMETHOD(AddChannel)(BSTR label, BSTR formula, OLE_COLOR colour) PURE;  // 23
  SIGSERVER_RESERVED(24);
  SIGSERVER_RESERVED(25);
  STDMETHOD(AddGlobal)(BSTR name, BSTR formula) PURE;  // 26
  SIGSERVER_RESERVED(27);
  SIGSERVER_RESERVED(28);
  STDMETHOD(GetGlobalCount)(LONG* count) PURE;  // 29
  SIGSERVER_RESERVED(30);
  SIGSERVER_RESERVED(31);
  STDMETHOD(GetGlobalName)(LONG index, BSTR* name) PURE;  // 32
  SIGSERVER_RESERVED(33);
  STDMETHOD(GetGlobalFormula)(LONG index, BSTR* formula) PURE;  // 34
};

struct ICalibrationInfo : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  SIGSERVER_RESERVED(7);
  SIGSERVER_RESERVED(8);
  STDMETHOD(PutTrueFrequency)(double hertz) PURE;                   // 9
  STDMETHOD(GetTrueFrequency)(double* hertz) PURE;                  // 10
  STDMETHOD(PutRange)(double low, double high, LONG kind) PURE;     // 11
  STDMETHOD(GetRange)(double* low, double* high, LONG kind) PURE;   // 12
  STDMETHOD(AddChannel)(double adLow, double valueLow, double adHigh, double valueHigh, LONG reserved) PURE;  // 13
  SIGSERVER_RESERVED(14);
  SIGSERVER_RESERVED(15);
  STDMETHOD(GetChannelCount)(LONG* count) PURE;  // 16
  STDMETHOD(PutChannelCalibration)(LONG index, double input1, double value1, double input2, double value2,
                                   LONG kind) PURE;  // 17
  STDMETHOD(GetChannelCalibration)(LONG index, double* input1, double* value1, double* input2, double* value2,
                                   LONG kind) PURE;  // 18
};

struct IEventGroup : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  SIGSERVER_RESERVED(7);
  STDMETHOD(GetId)(BSTR* id) PURE;  // 8
  SIGSERVER_RESERVED(9);
  STDMETHOD(GetName)(BSTR* name) PURE;  // 10
  SIGSERVER_RESERVED(11);
  STDMETHOD(GetDescription)(BSTR* description) PURE;  // 12
  SIGSERVER_RESERVED(13);
  STDMETHOD(GetType)(LONG* type) PURE;  // 14
  SIGSERVER_RESERVED(15);
  STDMETHOD(GetFlags)(LONG* flags) PURE;  // 16
  SIGSERVER_RESERVED(17);
  STDMETHOD(GetExtent)(LONG* extent) PURE;  // 18
  SIGSERVER_RESERVED(19);
  STDMETHOD(GetAccess)(LONG* access) PURE;  // 20
  SIGSERVER_RESERVED(21);
  STDMETHOD(GetColor)(OLE_COLOR* colour) PURE;  // 22
  SIGSERVER_RESERVED(23);
  STDMETHOD(GetChannelType)(LONG* channelType) PURE;  // 24
  STDMETHOD(GetChannel)(BSTR* channel) PURE;          // 25
  SIGSERVER_RESERVED(26);
  STDMETHOD(GetVisibility)(LONG* visibility) PURE;                    // 27
  STDMETHOD(GetDefaultEventCount)(LONG* count) PURE;                  // 28
  STDMETHOD(GetDefaultEventName)(LONG index, BSTR* name) PURE;        // 29
  STDMETHOD(GetDefaultEventColor)(LONG index, OLE_COLOR* colour) PURE;  // 30
  SIGSERVER_RESERVED(31);
  SIGSERVER_RESERVED(32);
  STDMETHOD(AddDefaultEvent)(BSTR name, OLE_COLOR colour) PURE;  // 33
  SIGSERVER_RESERVED(34);
  STDMETHOD(AddGroupProperty)(BSTR key, BSTR description, BSTR value) PURE;  // 35
  SIGSERVER_RESERVED(36);
  STDMETHOD(GetGroupPropertyCount)(LONG* count) PURE;  // 37
  SIGSERVER_RESERVED(38);
  STDMETHOD(GetGroupPropertyKey)(LONG index, BSTR* key) PURE;  // 39
  SIGSERVER_RESERVED(40);
  STDMETHOD(GetGroupPropertyValue)(BSTR key, BSTR* value) PURE;  // 41
  SIGSERVER_RESERVED(42);
  STDMETHOD(GetGroupPropertyDescription)(BSTR key, BSTR* description) PURE;  // 43
  STDMETHOD(AddEventProperty)(BSTR key, BSTR description) PURE;             // 44
  SIGSERVER_RESERVED(45);
  STDMETHOD(GetEventPropertyCount)(LONG* count) PURE;  // 46
  SIGSERVER_RESERVED(47);
  STDMETHOD(GetEventPropertyKey)(LONG index, BSTR* key) PURE;  // 48
  SIGSERVER_RESERVED(49);
  STDMETHOD(GetEventPropertyDescription)(BSTR key, BSTR* description) PURE;  // 50
};

struct IEvent : IUnknown {
  SIGSERVER_RESERVED(3);
  SIGSERVER_RESERVED(4);
  SIGSERVER_RESERVED(5);
  SIGSERVER_RESERVED(6);
  SIGSERVER_RESERVED(7);
  STDMETHOD(GetName)(BSTR* name) PURE;  // 8
  SIGSERVER_RESERVED(9);
  STDMETHOD(GetComments)(BSTR* comments) PURE;  // 10
  SIGSERVER_RESERVED(11);
  STDMETHOD(GetBeginDate)(DATE* date) PURE;  // 12
  SIGSERVER_RESERVED(13);
  STDMETHOD(GetBeginSample)(LONG* sample) PURE;  // 14
  SIGSERVER_RESERVED(15);
  STDMETHOD(GetDuration)(double* seconds) PURE;  // 16
  SIGSERVER_RESERVED(17);
  STDMETHOD(GetSampleCount)(LONG* count) PURE;  // 18
  SIGSERVER_RESERVED(19);
  STDMETHOD(GetGroup)(IEventGroup** group) PURE;  // 20
  SIGSERVER_RESERVED(21);
  STDMETHOD(GetChannel)(BSTR* channel) PURE;  // 22
  SIGSERVER_RESERVED(23);
  STDMETHOD(GetColor)(OLE_COLOR* colour) PURE;  // 24
  SIGSERVER_RESERVED(25);
  STDMETHOD(GetVisibility)(LONG* visibility) PURE;            // 26
  STDMETHOD(PutPropertyValue)(BSTR key, BSTR value) PURE;     // 27
  STDMETHOD(GetPropertyValue)(BSTR key, BSTR* value) PURE;    // 28
};

QM_DEFINE_IID(ISignalFileLocator, "{A0BF55EC-E97E-11D1-BB8F-00001B4E6868}");
QM_DEFINE_IID(IIESignalFile, "{A0BF55CC-E97E-11D1-BB8F-00001B4E6868}");
QM_DEFINE_IID(ISignalInfo, "{23BFA116-DA64-4D53-8C33-B0DA999FE3FB}");
QM_DEFINE_IID(IElectrodeGroup, "{9AE64DDB-6671-4D0A-B032-D43BE7057514}");
// The suite never asks for these by identifier; they are the server's own.
QM_DEFINE_IID(ISignalRecord, "{5E0C7A31-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(IHeaderInfo, "{5E0C7A32-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(IPatientInfo, "{5E0C7A33-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(IPhysicalMontageInfo, "{5E0C7A34-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(ILogicalMontage, "{5E0C7A35-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(IRecordingMontageInfo, "{5E0C7A39-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(IReformattedMontageInfo, "{5E0C7A3A-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(ICalibrationInfo, "{5E0C7A36-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(IEventGroup, "{5E0C7A37-40B2-4E8D-9C1F-2B6A7D3E8F01}");
QM_DEFINE_IID(IEvent, "{5E0C7A38-40B2-4E8D-9C1F-2B6A7D3E8F01}");

// The classes the suite creates: the locator, the signal-information object and the electrode group.
constexpr CLSID CLSID_SignalFileLocator = platform::GuidFromText("{A0BF55EE-E97E-11D1-BB8F-00001B4E6868}");
constexpr CLSID CLSID_SignalInfo = platform::GuidFromText("{E98825E3-E3FD-11D1-BB8F-00001B4E6868}");
constexpr CLSID CLSID_ElectrodeGroup = platform::GuidFromText("{1BAD58A7-9E58-405A-BDBF-56FF531D87CC}");
