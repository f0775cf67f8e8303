// The detector-defaults components: in-process COM servers made apart from the suite, one per detector of
// sleep and cardiorespiratory events, that know the default definition of the event groups their detector
// fills. The group editors create one to learn whether the detector is installed and to start a new group
// from its defaults; the respiratory component also offers the detector's additional event names.
//
// A component is created by class id (CoCreateInstance, CLSCTX_INPROC_SERVER) with its interface id, asked
// once or twice and released at once. A component that cannot be created, or a group query that answers
// anything but 0, means the detector is not installed.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/com.h"
#include "platform/base/types.h"
#include "workbench/processing/kvtprocessor.h"

#pragma pack(push, 1)

// The respiratory component's additional event names with their colours. Only the first nNumNames entries
// of both arrays are meant; the count is 0 to 32.
struct tagKVTRESPNAMELIST {
  using Self = tagKVTRESPNAMELIST;
  LONG nNumNames;
  char szName[32][32];
  DWORD crColor[32];

  KVT_NUMBER(LONG, NumNames, nNumNames)
  KVT_NUMBERS(DWORD, Color, crColor)
};

#pragma pack(pop)

KVT_CHECK_RECORD(tagKVTRESPNAMELIST, 1156);
KVT_CHECK_FIELD(tagKVTRESPNAMELIST, nNumNames, 0);
KVT_CHECK_FIELD(tagKVTRESPNAMELIST, szName, 4);
KVT_CHECK_FIELD(tagKVTRESPNAMELIST, crColor, 1028);

// What every detector-defaults interface has: four operations the suite never calls, then the group query,
// which fills the record with the default definition of the group of that id (text without braces) and
// answers 0 on success.
struct IKvtDetectorDefaults : IUnknown {
  STDMETHOD(Unused3)() PURE;
  STDMETHOD(Unused4)() PURE;
  STDMETHOD(Unused5)() PURE;
  STDMETHOD(Unused6)() PURE;
  STDMETHOD(GetGroupDefaults)(const char* groupId, tagKVTGROUP* group) PURE;
};

// Respiratory events, with and without PAP; slot 8 fills the additional names and answers 0 on success.
struct IKvtRespiratoryDefaults : IKvtDetectorDefaults {
  STDMETHOD(GetAdditionalNames)(tagKVTRESPNAMELIST* names) PURE;
};
struct IKvtDesaturationDefaults : IKvtDetectorDefaults {};
// Premature beats and arrhythmia.
struct IKvtEcgDefaults : IKvtDetectorDefaults {};
struct IKvtPlmDefaults : IKvtDetectorDefaults {};
struct IKvtSnoringDefaults : IKvtDetectorDefaults {};

QM_DEFINE_IID(IKvtRespiratoryDefaults, "{95534B61-63CB-4BB1-9609-D8362F788388}");
QM_DEFINE_IID(IKvtDesaturationDefaults, "{44BA215E-6E2A-4004-8596-95B86BBD568D}");
QM_DEFINE_IID(IKvtEcgDefaults, "{5945ED90-B7D2-44B2-9F58-56EAFFCD3729}");
QM_DEFINE_IID(IKvtPlmDefaults, "{EB427B99-C73F-4ADE-B48C-16EE1D095898}");
QM_DEFINE_IID(IKvtSnoringDefaults, "{86046ABD-EDA7-4BF3-8CF5-1F1A33027A30}");

constexpr CLSID CLSID_KvtRespiratoryDefaults = platform::GuidFromText("{5AE44317-34FF-4EC4-85DB-8C8D59282CE3}");
constexpr CLSID CLSID_KvtDesaturationDefaults = platform::GuidFromText("{AA0FE600-4A76-42C8-8408-B3CD11E78049}");
constexpr CLSID CLSID_KvtEcgDefaults = platform::GuidFromText("{1FD15228-A47D-4F2D-B97E-7E42A3B9187B}");
constexpr CLSID CLSID_KvtPlmDefaults = platform::GuidFromText("{FE8C77E6-02ED-4353-BE68-3327FA59E5AC}");
constexpr CLSID CLSID_KvtSnoringDefaults = platform::GuidFromText("{9FCF9917-B405-4EA2-9CAA-1EC0CDA63320}");

// One detector's component: its class, its interface and the group ids it serves (one or two).
struct KvtDetectorComponent {
  CLSID clsid;
  IID iid;
  const char* groupIds[2];
};

// The component that serves the group id (compared without regard to case); null for a group no detector
// serves (arousal groups among them).
const KvtDetectorComponent* KvtFindDetectorComponent(const char* groupId);

// Creates the component of the group id and asks it for the group's defaults: S_OK with the record filled;
// REGDB_E_CLASSNOTREG for a group no detector serves or whose component is not installed; another failure
// of the creation; or the query's own non-zero answer.
HRESULT KvtGetDetectorGroupDefaults(const char* groupId, tagKVTGROUP* group);

// Creates the respiratory component and asks it for its additional names: S_OK with the names and their
// colours appended to the arrays, else the creation's or the query's failure and nothing appended.
HRESULT KvtGetRespiratoryNames(CStringArray* names, CDWordArray* colors);

// Appends the names of the record and their colours, read as a record from outside: a count outside 0 to
// 32 is reported with the assertion (source "detectordefaults") and clamped, a name is read up to its zero
// byte or the end of its field.
void KvtReadRespNameList(const tagKVTRESPNAMELIST* record, CStringArray* names, CDWordArray* colors);
