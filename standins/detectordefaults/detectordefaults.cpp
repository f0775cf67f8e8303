// The detector-defaults stand-in: one class per detector (respiratory, desaturation, ECG, PLM, snoring),
// each answering the group query for the group ids its detector fills with the default definition the
// group editors rely on, and the respiratory class also the name-list query.
//
// The group properties that name a kind's events hold the names of the default events they stand for, as
// the group dialogs keep them.
//
// DetectorDefaultsFailQueries(1) makes every query answer E_FAIL until it is called with 0, so that a test
// can stand for a detector whose component is there but refuses; a class left out of the registry stands
// for a detector that is not installed.
#include <atomic>
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "platform/base/inprocserver.h"
#include "workbench/processing/detectordefaults.h"

namespace {

// Objects alive and factory locks held, shared by all five classes; DllCanUnloadNow reads both.
// They are atomic because the classes are registered for "Both" threading models.
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};
// Read at each query, so a change also reaches objects that were created before it.
std::atomic<int> g_failQueries{0};

enum class Detector { kRespiratory, kDesaturation, kEcg, kPlm, kSnoring };

// Compares ids without regard to case. A null id equals nothing, not even another null. The cast
// matters because toupper is undefined for negative char values.
bool SameId(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // True only when both texts ended together: "5ACE" against "5ACE8890" stops at a zero and an "8"
  // and differs.
  return *a == *b;
}

// Group ids are compared as text, so an id written with braces would match none of these.
constexpr char kRespiratory[] = "D8E7DF46-3544-41CB-9DE2-2515CE21DF00";
constexpr char kRespiratoryPap[] = "E3A05804-7216-48B6-8A42-A6DCFB4F316A";
constexpr char kDesaturation[] = "5ACE8890-EB72-40CC-A12A-DA69F21E973A";
constexpr char kPrematureBeats[] = "B84BF696-41A1-4E8A-BD4C-F392438EBCCA";
constexpr char kArrhythmia[] = "136C8D33-2D1C-4C8E-BE12-269BAAF3362D";
constexpr char kPlm[] = "964044A2-DF66-4D06-B619-CE6B6A9A40C2";
constexpr char kSnoring[] = "78BF815E-4B11-4783-89EA-600AD19E24AF";

// Red sits in the lowest byte and blue in the third, the order of COLORREF: yellow is red 0x0000FF
// plus green 0x00FF00, which gives 0x00FFFF.
constexpr DWORD kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kGrey = 0x808080;

// A group record being filled.
class GroupWriter {
 public:
  GroupWriter(tagKVTGROUP* group, const char* id, const char* name, DWORD type, DWORD extent, DWORD color)
      : m_group(group) {
    // Clears whatever the caller's record held. The adding methods below rely on this, as they
    // take the record's own counts, now 0, as the next free index.
    std::memset(group, 0, sizeof *group);
    // The id is written as this file spells it, whatever case the query used.
    kvtrecord::SetText(group->szGroupId, id);
    kvtrecord::SetText(group->szGroupName, name);
    kvtrecord::SetText(group->szGroupDescription, name);
    group->SetGroupType(type);
    group->SetExtent(extent);
    group->SetChannel(-2);
    group->SetGroupColor(color);
    group->SetVisibility(1);
    group->SetAccess(7);
  }
  // Name and colour share an index, and the count is raised last: the first call fills entry 0 and
  // leaves a count of 1. The number of calls must fit the record's arrays.
  void DefaultName(const char* name, DWORD color) {
    const DWORD i = m_group->GetNumDefaultNames();
    kvtrecord::SetText(m_group->szDefaultName[i], name);
    m_group->SetDefaultColor(i, color);
    m_group->SetNumDefaultNames(i + 1);
  }
  // Key, description and value are parallel arrays under one index. An empty value still counts as
  // a property, one that is offered but not yet set.
  void GroupProperty(const char* key, const char* description, const char* value) {
    const DWORD i = m_group->GetNumGroupProperties();
    kvtrecord::SetText(m_group->szGroupPropertyKey[i], key);
    kvtrecord::SetText(m_group->szGroupPropertyDescription[i], description);
    kvtrecord::SetText(m_group->szGroupPropertyValue[i], value);
    m_group->SetNumGroupProperties(i + 1);
  }
  // Event properties carry no value here, only a key and a description.
  void EventProperty(const char* key, const char* description) {
    const DWORD i = m_group->GetNumEventProperties();
    kvtrecord::SetText(m_group->szEventPropertyKey[i], key);
    kvtrecord::SetText(m_group->szEventPropertyDescription[i], description);
    m_group->SetNumEventProperties(i + 1);
  }

 private:
  tagKVTGROUP* m_group;
};

HRESULT FillRespiratory(const char* id, tagKVTGROUP* group) {
  // Both respiratory groups get the same content; only the id and the name differ.
  const bool pap = SameId(id, kRespiratoryPap);
  GroupWriter g(group, pap ? kRespiratoryPap : kRespiratory, pap ? "Respirat. Erkennung PAP" : "Respirat. Erkennung",
                2, 1, kBlue);
  g.DefaultName("Obstruktive Apnoe", kRed);
  g.DefaultName("Zentrale Apnoe", kGreen);
  g.DefaultName("Gemischte Apnoe", kBlue);
  g.DefaultName("Hypopnoe", kYellow);
  g.GroupProperty("DetChan", "Channels of the detection", "");
  // Adds the keys RespCustom0 to RespCustom4, which makes six group properties together with
  // DetChan.
  for (int i = 0; i < 5; ++i) {
    const std::string key = "RespCustom" + std::to_string(i);
    g.GroupProperty(key.c_str(), "User-defined event name", "");
  }
  g.EventProperty("Desaturation", "Desaturation of the event (%)");
  return S_OK;
}

HRESULT FillDesaturation(tagKVTGROUP* group) {
  // The name is in the single-byte Windows code page, where E4 is "ä". A hex escape runs on over
  // every hex digit that follows, so it ends here only because "t" is none.
  GroupWriter g(group, kDesaturation, "Ents\xE4ttigung", 3, 1, kRed);
  g.DefaultName("Ents\xE4ttigung", kRed);
  g.GroupProperty("Channel", "SpO2 channel of the detection", "");
  g.EventProperty("Minimum", "Lowest saturation (%)");
  return S_OK;
}

HRESULT FillEcg(const char* id, tagKVTGROUP* group) {
  // An id other than the arrhythmia one falls through to the premature beats, so the caller must
  // have limited the id to these two first.
  if (SameId(id, kArrhythmia)) {
    GroupWriter g(group, kArrhythmia, "Arrhythmie", 3, 1, kGreen);
    g.DefaultName("Bradykardie", kBlue);
    g.DefaultName("Tachykardie", kRed);
    g.GroupProperty("DetChan", "ECG channel of the detection", "");
    // The value repeats the text of a default name above, while the key stays English; renaming
    // the event means changing both places.
    g.GroupProperty("Bradycardia", "Name of the bradycardia events", "Bradykardie");
    g.GroupProperty("Tachycardia", "Name of the tachycardia events", "Tachykardie");
    return S_OK;
  }
  GroupWriter g(group, kPrematureBeats, "Extrasystole", 3, 0, kGreen);
  // Adds four names of one colour, in the order of the properties below, whose keys and values are
  // these same texts.
  for (const char* name : {"PRE", "PVC", "PAC", "PJC"}) g.DefaultName(name, kGreen);
  g.GroupProperty("DetChan", "ECG channel of the detection", "");
  g.GroupProperty("PRE", "Name of the premature beats", "PRE");
  g.GroupProperty("PVC", "Name of the premature ventricular contractions", "PVC");
  g.GroupProperty("PAC", "Name of the premature atrial contractions", "PAC");
  g.GroupProperty("PJC", "Name of the premature junctional contractions", "PJC");
  return S_OK;
}

HRESULT FillPlm(tagKVTGROUP* group) {
  GroupWriter g(group, kPlm, "PLMS", 3, 1, kGrey);
  // As with the premature beats, these texts return below as both key and value, so a change must
  // be made in all three places.
  for (const char* name : {"PLMS", "PLMA", "PLMW", "PLMX"}) g.DefaultName(name, kGrey);
  g.GroupProperty("DetChan", "Leg channels of the detection", "");
  g.GroupProperty("PLMS", "Name of the periodic limb movements in sleep", "PLMS");
  g.GroupProperty("PLMA", "Name of the periodic limb movements with arousal", "PLMA");
  g.GroupProperty("PLMW", "Name of the periodic limb movements while awake", "PLMW");
  g.GroupProperty("PLMX", "Name of the isolated limb movements", "PLMX");
  return S_OK;
}

HRESULT FillSnoring(tagKVTGROUP* group) {
  // This group defines no default names, so that count stays 0 and a reader must cope with an
  // empty list.
  GroupWriter g(group, kSnoring, "SCHNARCHEN", 3, 1, kYellow);
  g.GroupProperty("DetChan", "Microphone channel of the detection", "");
  return S_OK;
}

// Every class: the IUnknown slots, the four operations the suite never calls, and the group query.
template <class Interface, Detector kind>
class DefaultsObject : public platform::ServerObject<Interface> {
 public:
  DefaultsObject() : platform::ServerObject<Interface>(g_objects) {}

  // IUnknown's three methods take slots 0 to 2, so the numbering starts at 3. The bodies are
  // needed because the class could not be created with pure virtual methods left.
  STDMETHODIMP Unused3() override { return E_NOTIMPL; }
  STDMETHODIMP Unused4() override { return E_NOTIMPL; }
  STDMETHODIMP Unused5() override { return E_NOTIMPL; }
  STDMETHODIMP Unused6() override { return E_NOTIMPL; }

  // Null pointers are checked before the failure switch, and the switch before the id. The record
  // is written only once the id has matched, so a refused query leaves it as it was.
  STDMETHODIMP GetGroupDefaults(const char* groupId, tagKVTGROUP* group) override {
    if (!groupId || !group) return E_POINTER;
    if (g_failQueries) return E_FAIL;
    // The kind is a template argument, so each class can reach one case only. A new detector needs
    // an enum value, a case here and an entry in kClasses.
    switch (kind) {
      case Detector::kRespiratory:
        if (SameId(groupId, kRespiratory) || SameId(groupId, kRespiratoryPap)) return FillRespiratory(groupId, group);
        break;
      case Detector::kDesaturation:
        if (SameId(groupId, kDesaturation)) return FillDesaturation(group);
        break;
      case Detector::kEcg:
        if (SameId(groupId, kPrematureBeats) || SameId(groupId, kArrhythmia)) return FillEcg(groupId, group);
        break;
      case Detector::kPlm:
        if (SameId(groupId, kPlm)) return FillPlm(group);
        break;
      case Detector::kSnoring:
        if (SameId(groupId, kSnoring)) return FillSnoring(group);
        break;
    }
    // Also the answer for a valid id that belongs to another detector, such as the snoring id
    // asked of the ECG class.
    return E_INVALIDARG;
  }
};

class RespiratoryObject final : public DefaultsObject<IKvtRespiratoryDefaults, Detector::kRespiratory> {
 public:
  STDMETHODIMP GetAdditionalNames(tagKVTRESPNAMELIST* names) override {
    if (!names) return E_POINTER;
    if (g_failQueries) return E_FAIL;
    // Cleared first, so entries beyond the names written below read as empty.
    std::memset(names, 0, sizeof *names);
    static const struct {
      const char* name;
      DWORD color;
    } kNames[] = {{"RERA", kYellow}, {"Periodische Atmung", kGreen}, {"Cheyne-Stokes", kRed}};
    LONG count = 0;
    for (const auto& entry : kNames) {
      kvtrecord::SetText(names->szName[count], entry.name);
      names->SetColor(static_cast<UINT>(count), entry.color);
      ++count;
    }
    // The loop has counted the entries, here 3, so a name added to the table needs no change here.
    names->SetNumNames(count);
    return S_OK;
  }
};

template <class Object>
HRESULT Create(REFIID riid, void** object) {
  // With nothrow, a lack of memory gives a null pointer instead of an exception, which must not
  // cross a COM call.
  return platform::HandOut(new (std::nothrow) Object, riid, object);
}

// The factories are static and share one lock count, so a lock taken through one of them keeps the
// whole library loaded.
platform::StaticClassFactory g_respiratory(Create<RespiratoryObject>, g_locks);
platform::StaticClassFactory g_desaturation(
    Create<DefaultsObject<IKvtDesaturationDefaults, Detector::kDesaturation>>, g_locks);
platform::StaticClassFactory g_ecg(Create<DefaultsObject<IKvtEcgDefaults, Detector::kEcg>>, g_locks);
platform::StaticClassFactory g_plm(Create<DefaultsObject<IKvtPlmDefaults, Detector::kPlm>>, g_locks);
platform::StaticClassFactory g_snoring(Create<DefaultsObject<IKvtSnoringDefaults, Detector::kSnoring>>, g_locks);

// Lookup, registration and unregistration all walk this table, so a class becomes reachable and
// registered through one entry.
const struct {
  CLSID clsid;
  platform::StaticClassFactory* factory;
  const char* name;
} kClasses[] = {
    {CLSID_KvtRespiratoryDefaults, &g_respiratory, "Respiratory detector defaults"},
    {CLSID_KvtDesaturationDefaults, &g_desaturation, "Desaturation detector defaults"},
    {CLSID_KvtEcgDefaults, &g_ecg, "ECG detector defaults"},
    {CLSID_KvtPlmDefaults, &g_plm, "PLM detector defaults"},
    {CLSID_KvtSnoringDefaults, &g_snoring, "Snoring detector defaults"},
};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  // The result is cleared before the search, so an unknown class leaves null behind. The riid
  // names the interface wanted of the factory, not of the detector object.
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const auto& entry : kClasses)
    if (entry.clsid == clsid) return entry.factory->QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// One living object or one held lock is enough to keep the library loaded.
HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT DllRegisterServer() {
  for (const auto& entry : kClasses) {
    const HRESULT hr = platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), entry.clsid,
                                                      "Both", entry.name);
    // Stops at the first failure and returns its code; classes earlier in the table stay
    // registered.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT DllUnregisterServer() {
  for (const auto& entry : kClasses) {
    const HRESULT hr = platform::UnregisterInprocServer(entry.clsid);
    // Stops in the same way, so entries after the failing one are not reached.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Non-zero: every query answers E_FAIL from now on; 0: queries answer again.
void DetectorDefaultsFailQueries(int fail) { g_failQueries = fail; }

}  // extern "C"
