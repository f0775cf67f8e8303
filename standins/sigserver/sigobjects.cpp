// The stand-in server's objects: locator, server file, record, signal information and its parts.
#include "standins/sigserver/sigobjects.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/base/cstring.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/inprocserver.h"
#include "platform/base/lasterror.h"
#include "standins/sigserver/sigscript.h"

namespace sigserver {

// Count of live objects, passed by the Object template to platform::ServerObject. It sits outside
// the unnamed namespace, so other source files can link to it, and it is atomic so that objects
// made or released on different threads need no lock for it.
std::atomic<LONG> g_objects{0};

namespace {

// ---- The script -----------------------------------------------------------------------------------

std::mutex g_scriptMutex;
// Written to the caller's flags when FindSignalFileServer succeeds. This and the rest of the
// script state are process-wide, shared by every object here and put back to their defaults by
// Locator::Reset.
LONG g_locatorFlags = 0;
// While true, g_answer stands in for the look at the path; while false, g_answer is ignored.
bool g_answerScripted = false;
HRESULT g_answer = S_OK;
// The mode last given to Create or Open on any ServerFile, kept even when that call then failed on
// its arguments or its file.
LONG g_lastMode = 0;
// Keyed by operation name alone, not by object: a failure set for "GetEvent" hits that call on
// every signal-information object until it is taken out.
std::map<Text, HRESULT> g_failures;
// Holds a name once it has been called at least once; GetCallCount reports 0 for the others.
std::map<Text, LONG> g_counts;

// Counts the call and gives the failure scripted for it (S_OK: act).
HRESULT Enter(const char16_t* operation) {
  // Counting and looking up happen under one lock, so a script change on another thread falls
  // wholly before or wholly after this call.
  std::lock_guard<std::mutex> lock(g_scriptMutex);
  // operator[] starts a name at 0, so the first call makes it 1. The count goes up whether or not
  // a failure is scripted, so failed calls are counted too.
  ++g_counts[operation];
  auto it = g_failures.find(operation);
  return it == g_failures.end() ? S_OK : it->second;
}

// Stands at the top of a scripted method and returns from that method when an answer is scripted.
// It compares with S_OK rather than using FAILED, so a scripted S_FALSE also ends the call early.
// The do/while makes the macro a single statement, which keeps it usable after an if.
#define ENTER(name)                   \
  do {                                \
    HRESULT scripted_ = Enter(name);  \
    if (scripted_ != S_OK) return scripted_; \
  } while (0)

// RESERVED(7) becomes a Reserved7 method answering E_NOTIMPL. Because of the override keyword, a
// number for which the interface has no such method fails to compile.
#define RESERVED(n) \
  STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }
#define RESERVED_3_TO_6 RESERVED(3) RESERVED(4) RESERVED(5) RESERVED(6)

// Copies by the BSTR's stored length, so embedded zero units are kept, and a null BSTR becomes an
// empty text, as COM treats the two alike.
Text In(BSTR text) { return text ? Text(text, SysStringLen(text)) : Text(); }

// The caller owns the new BSTR and frees it with SysFreeString. An empty text still gives an
// allocated, zero-length BSTR, so null here means that the allocation failed.
HRESULT Out(const Text& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}
// T is deduced from both arguments and must come out the same, which is why callers cast a size()
// or a bool to LONG before passing it.
template <class T>
HRESULT Out(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}
// The sign is tested before the cast: as a size_t, -1 would be a huge number. An index equal to
// the size is out of range, so an empty vector accepts none.
template <class Vector>
bool InRange(const Vector& v, LONG index) {
  return index >= 0 && static_cast<size_t>(index) < v.size();
}

// The stand-in's own view of its objects: what part of the data an object shows.
enum class Kind { kSignalInfo, kElectrodeGroup, kEventGroup, kRecord };
// An internal interface that lets a method taking an interface pointer reach the data behind it.
// GetPart returns an untyped pointer, so its type must be settled by GetKind first; PartOf does
// both.
struct IStandinObject : IUnknown {
  virtual Kind GetKind() = 0;
  virtual void* GetPart() = 0;
};
}  // namespace
}  // namespace sigserver
// Gives the interface the id that __uuidof yields in PartOf and OwnObject::Other. The namespaces
// are closed around it because it names the type from global scope.
QM_DEFINE_IID(sigserver::IStandinObject, "{5E0C7A41-40B2-4E8D-9C1F-2B6A7D3E8F01}");
namespace sigserver {
namespace {

// Turns an interface pointer from a client into the data behind it, or null when the pointer is
// null, the object does not offer IStandinObject, or it is of another kind. Callers treat null as
// a bad argument.
template <class Part>
Part* PartOf(IUnknown* object, Kind kind) {
  if (!object) return nullptr;
  IStandinObject* own = nullptr;
  if (FAILED(object->QueryInterface(__uuidof(IStandinObject), reinterpret_cast<void**>(&own))) || !own)
    return nullptr;
  // The kind is compared before the cast because a void pointer carries no type: an event group
  // passed where an electrode group is wanted must end as null, not as misread memory.
  Part* part = own->GetKind() == kind ? static_cast<Part*>(own->GetPart()) : nullptr;
  // Gives back the reference QueryInterface added. The returned pointer adds no ownership: it is
  // good while the caller's own reference keeps the object, and with it the part, alive.
  own->Release();
  return part;
}

// Reference counting and QueryInterface for an object serving `Interface` (and the interfaces it derives
// from, listed in `Bases`), counted among the library's live objects.
template <class Interface, class... Bases>
class Object : public platform::ServerObject<Interface, Bases...> {
 public:
  Object() : platform::ServerObject<Interface, Bases...>(g_objects) {}
};

// An object the stand-in recognises when it comes back to it.
template <class Interface, Kind kKind, class Part>
class OwnObject : public Object<Interface>, public IStandinObject {
 public:
  // The part is shared, not copied, so several objects can show the same data and a change made
  // through one is seen through the others.
  explicit OwnObject(std::shared_ptr<Part> part) : m_part(std::move(part)) {}
  // Both bases bring their own IUnknown methods. These three overrides send calls through either
  // base to the one implementation in Object, so there is a single reference count whichever
  // pointer the client holds.
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return Object<Interface>::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Object<Interface>::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Object<Interface>::Release(); }
  Kind GetKind() override { return kKind; }
  void* GetPart() override { return m_part.get(); }

 protected:
  // The cast moves the pointer to the IStandinObject base inside this object. Returning plain
  // `this` as void* would lead the caller to the wrong virtual table.
  void* Other(REFIID riid) override {
    return riid == __uuidof(IStandinObject) ? static_cast<IStandinObject*>(this) : nullptr;
  }
  std::shared_ptr<Part> m_part;
};

// Passes a fresh object to the caller without AddRef, because a new object already carries the one
// reference the caller is to own. It does not test `out`, so callers check that pointer first, and
// a null `made` means the allocation failed.
template <class Result, class Made>
HRESULT Hand(Made* made, Result** out) {
  if (!made) return E_OUTOFMEMORY;
  *out = made;
  return S_OK;
}

// ---- Header, patient ------------------------------------------------------------------------------

class HeaderObject final : public Object<IHeaderInfo> {
 public:
  // Shares the header with the signal information it came from, so a Put takes effect there at
  // once with no write-back step, and the data outlives that object if the client keeps this one
  // longer.
  explicit HeaderObject(std::shared_ptr<HeaderData> d) : m_d(std::move(d)) {}
  RESERVED_3_TO_6
  STDMETHODIMP PutFileDescription(BSTR t) override { return m_d->description = In(t), S_OK; }
  STDMETHODIMP GetFileDescription(BSTR* t) override { return Out(m_d->description, t); }
  STDMETHODIMP PutInstitution(BSTR t) override { return m_d->institution = In(t), S_OK; }
  STDMETHODIMP GetInstitution(BSTR* t) override { return Out(m_d->institution, t); }
  STDMETHODIMP PutCreationDate(DATE d) override { return m_d->created = d, S_OK; }
  STDMETHODIMP GetCreationDate(DATE* d) override { return Out(m_d->created, d); }

 private:
  std::shared_ptr<HeaderData> m_d;
};

// Shows the patient part in the same shared way. PATIENT_TEXT builds a pair of methods from a name
// and an index: PATIENT_TEXT(City, kCity) gives PutCity and GetCity, both working on texts[kCity].
class PatientObject final : public Object<IPatientInfo> {
 public:
  explicit PatientObject(std::shared_ptr<PatientData> d) : m_d(std::move(d)) {}
  RESERVED_3_TO_6 RESERVED(19) RESERVED(20) RESERVED(21) RESERVED(22)
#define PATIENT_TEXT(Name, index)                                                          \
  STDMETHODIMP Put##Name(BSTR t) override { return m_d->texts[index] = In(t), S_OK; } \
  STDMETHODIMP Get##Name(BSTR* t) override { return Out(m_d->texts[index], t); }
  PATIENT_TEXT(PatientId1, kId1)
  PATIENT_TEXT(PatientId2, kId2)
  PATIENT_TEXT(LastName, kLastName)
  PATIENT_TEXT(FirstName, kFirstName)
  PATIENT_TEXT(Address, kAddress)
  PATIENT_TEXT(City, kCity)
  PATIENT_TEXT(State, kState)
  PATIENT_TEXT(Zip, kZip)
  PATIENT_TEXT(Country, kCountry)
  PATIENT_TEXT(PhoneHome, kPhoneHome)
  PATIENT_TEXT(PhoneWork, kPhoneWork)
  PATIENT_TEXT(Comment, kComment)
#undef PATIENT_TEXT
  STDMETHODIMP PutBirthDate(DATE d) override { return m_d->birth = d, S_OK; }
  STDMETHODIMP GetBirthDate(DATE* d) override { return Out(m_d->birth, d); }
  STDMETHODIMP PutSex(LONG s) override { return m_d->sex = s, S_OK; }
  STDMETHODIMP GetSex(LONG* s) override { return Out(m_d->sex, s); }

 private:
  std::shared_ptr<PatientData> m_d;
};

// ---- Electrode groups and montages ----------------------------------------------------------------

class ElectrodeGroupObject final : public OwnObject<IElectrodeGroup, Kind::kElectrodeGroup, ElectrodeGroupData> {
 public:
  using OwnObject::OwnObject;
  // PutRows and PutColumns go through Resize rather than setting the field, because the inclusion
  // table must hold exactly rows x columns values at all times.
  RESERVED_3_TO_6
  STDMETHODIMP PutName(BSTR t) override { return m_part->name = In(t), S_OK; }
  STDMETHODIMP GetName(BSTR* t) override { return Out(m_part->name, t); }
  STDMETHODIMP PutType(LONG v) override { return m_part->type = v, S_OK; }
  STDMETHODIMP GetType(LONG* v) override { return Out(m_part->type, v); }
  STDMETHODIMP PutRows(LONG v) override { return Resize(v, m_part->columns); }
  STDMETHODIMP GetRows(LONG* v) override { return Out(m_part->rows, v); }
  STDMETHODIMP PutColumns(LONG v) override { return Resize(m_part->rows, v); }
  STDMETHODIMP GetColumns(LONG* v) override { return Out(m_part->columns, v); }
  STDMETHODIMP PutNameSequence(LONG v) override { return m_part->sequence = v, S_OK; }
  STDMETHODIMP GetNameSequence(LONG* v) override { return Out(m_part->sequence, v); }
  STDMETHODIMP PutOriginPoint(LONG v) override { return m_part->origin = v, S_OK; }
  STDMETHODIMP GetOriginPoint(LONG* v) override { return Out(m_part->origin, v); }
  STDMETHODIMP PutDistance(double v) override { return m_part->distance = v, S_OK; }
  STDMETHODIMP GetDistance(double* v) override { return Out(m_part->distance, v); }
  STDMETHODIMP PutContactSize(double v) override { return m_part->size = v, S_OK; }
  STDMETHODIMP GetContactSize(double* v) override { return Out(m_part->size, v); }
  STDMETHODIMP PutColor(LONG v) override { return m_part->colour = v, S_OK; }
  STDMETHODIMP GetColor(LONG* v) override { return Out(m_part->colour, v); }
  STDMETHODIMP PutInclusion(LONG row, LONG column, LONG value) override {
    // Rows and columns count from 1 here, unlike the zero-based indexes of the montage and event
    // methods. In a 2 x 3 group, row 0, row 3 and column 4 are refused.
    if (!Has(row, column)) return E_INVALIDARG;
    m_part->inclusion[Index(row, column)] = value;
    return S_OK;
  }
  STDMETHODIMP GetInclusion(LONG row, LONG column, LONG* value) override {
    if (!Has(row, column)) return E_INVALIDARG;
    return Out(m_part->inclusion[Index(row, column)], value);
  }

 private:
  bool Has(LONG row, LONG column) const {
    return row >= 1 && row <= m_part->rows && column >= 1 && column <= m_part->columns;
  }
  // Turns a 1-based position into a place in the row-after-row table. With 3 columns, row 2,
  // column 1 gives (2 - 1) * 3 + 0 = 3. The caller checks the position with Has or keeps it within
  // bounds itself.
  size_t Index(LONG row, LONG column) const {
    return static_cast<size_t>((row - 1) * m_part->columns + (column - 1));
  }
  // The table keeps the values of the rows and columns that stay.
  HRESULT Resize(LONG rows, LONG columns) {
    // The limits come before the multiplication, so the table has at most 64 x 64 = 4096 values
    // and the product cannot overflow. A refused size leaves the group as it was.
    if (rows < 1 || rows > kMaxGroupSide || columns < 1 || columns > kMaxGroupSide) return E_INVALIDARG;
    // Filled with 0, so contacts in added rows or columns start with an inclusion of 0.
    std::vector<LONG> table(static_cast<size_t>(rows * columns), 0);
    for (LONG r = 1; r <= rows && r <= m_part->rows; ++r)
      for (LONG c = 1; c <= columns && c <= m_part->columns; ++c)
        table[static_cast<size_t>((r - 1) * columns + c - 1)] = m_part->inclusion[Index(r, c)];
    // The new size is set after the copying, because Index and the loop bounds above still need
    // the old one. Going from 3 columns to 2, the value at row 2, column 1 is read at place 3 and
    // written at place 2.
    m_part->rows = rows;
    m_part->columns = columns;
    m_part->inclusion = std::move(table);
    return S_OK;
  }
};

// The montage object living for a montage, so that a montage is always handed out as the same object (a
// client pairs montages by comparing their pointers). Entries leave with their objects.
std::mutex g_liveMutex;
// Keyed by the address of the montage data. The pointers hold no reference; if they did, the count
// would never reach zero and the objects would never be destroyed.
std::map<const void*, ILogicalMontage*> g_liveMontages;

// Gives out the living object for this data, or makes and enters one. `Made` is the class that
// fits `Data`: RecordingObject or ReformattedObject. `out` must not be null; both callers check
// it.
template <class Made, class Data>
HRESULT HandMontage(const std::shared_ptr<Data>& data, ILogicalMontage** out) {
  // Held from the lookup to the insertion. Otherwise two threads asking for the same montage could
  // both find nothing and make two objects, and comparing pointers would fail.
  std::lock_guard<std::mutex> lock(g_liveMutex);
  auto it = g_liveMontages.find(data.get());
  if (it != g_liveMontages.end()) {
    *out = it->second;
    (*out)->AddRef();
    // The object found already belongs to someone, so this caller's reference was added above. The
    // new object further down needs no AddRef, as it starts with one.
    return S_OK;
  }
  auto* made = new (std::nothrow) Made(data);
  if (!made) return E_OUTOFMEMORY;
  g_liveMontages[data.get()] = made;
  *out = made;
  return S_OK;
}
// Takes g_liveMutex, which is not recursive, so a montage object must not lose its last reference
// while the same thread holds that lock.
void ForgetMontage(const void* data) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  g_liveMontages.erase(data);
}

// The reserved numbers that both logical montage classes have in common. Each class lists its
// remaining ones itself.
#define LOGICAL_COMMON_RESERVED \
  RESERVED_3_TO_6 RESERVED(7) RESERVED(9) RESERVED(11) RESERVED(13) RESERVED(15) RESERVED(17) RESERVED(19) RESERVED(22)

// Shows a montage whose channels have a label and a formula. It shares ILogicalMontage with
// RecordingObject, and the channel queries that fit only the other kind answer E_NOTIMPL.
class ReformattedObject final : public Object<IReformattedMontageInfo, ILogicalMontage> {
 public:
  explicit ReformattedObject(std::shared_ptr<ReformattedMontageData> d) : m_d(std::move(d)) {}
  // The entry goes while m_d still holds the data. Members are destroyed after this body, so the
  // address cannot be reused by another montage while the old entry is still in the map.
  ~ReformattedObject() override { ForgetMontage(m_d.get()); }
  LOGICAL_COMMON_RESERVED
  RESERVED(24) RESERVED(25) RESERVED(27) RESERVED(28) RESERVED(30) RESERVED(31) RESERVED(33)
  STDMETHODIMP GetName(BSTR* t) override { return Out(m_d->name, t); }
  STDMETHODIMP GetChannelLabel(LONG i, BSTR* t) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].label, t) : E_INVALIDARG;
  }
  STDMETHODIMP GetChannelFormula(LONG i, BSTR* t) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].formula, t) : E_INVALIDARG;
  }
  // Type, unit and frequency belong to recording channels; ReformattedChannel has no such fields,
  // so any index gets E_NOTIMPL rather than E_INVALIDARG.
  STDMETHODIMP GetChannelType(LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetChannelUnit(LONG, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetChannelFrequency(LONG, double*) override { return E_NOTIMPL; }
  STDMETHODIMP GetChannelColor(LONG i, OLE_COLOR* c) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].colour, c) : E_INVALIDARG;
  }
  STDMETHODIMP GetChannelCount(LONG* n) override { return Out(static_cast<LONG>(m_d->channels.size()), n); }
  STDMETHODIMP AddChannel(BSTR label, BSTR formula, OLE_COLOR colour) override {
    m_d->channels.push_back({In(label), In(formula), colour});
    return S_OK;
  }
  // Names are not compared with those already there, so adding one twice keeps both, in the order
  // given. The index of a global is its place in that order.
  STDMETHODIMP AddGlobal(BSTR name, BSTR formula) override {
    m_d->globals.emplace_back(In(name), In(formula));
    return S_OK;
  }
  STDMETHODIMP GetGlobalCount(LONG* n) override { return Out(static_cast<LONG>(m_d->globals.size()), n); }
  STDMETHODIMP GetGlobalName(LONG i, BSTR* t) override {
    return InRange(m_d->globals, i) ? Out(m_d->globals[static_cast<size_t>(i)].first, t) : E_INVALIDARG;
  }
  STDMETHODIMP GetGlobalFormula(LONG i, BSTR* t) override {
    return InRange(m_d->globals, i) ? Out(m_d->globals[static_cast<size_t>(i)].second, t) : E_INVALIDARG;
  }

 private:
  std::shared_ptr<ReformattedMontageData> m_d;
};

// Shows a montage whose channels are pairs of electrodes with a type, unit and frequency, and owns
// the list of reformatted montages derived from it. Label and formula queries answer E_NOTIMPL.
class RecordingObject final : public Object<IRecordingMontageInfo, ILogicalMontage> {
 public:
  explicit RecordingObject(std::shared_ptr<RecordingMontageData> d) : m_d(std::move(d)) {}
  ~RecordingObject() override { ForgetMontage(m_d.get()); }
  LOGICAL_COMMON_RESERVED
  RESERVED(26) RESERVED(27) RESERVED(28) RESERVED(30) RESERVED(33) RESERVED(34) RESERVED(36)
  STDMETHODIMP GetName(BSTR* t) override { return Out(m_d->name, t); }
  STDMETHODIMP GetChannelLabel(LONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetChannelFormula(LONG, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetChannelType(LONG i, LONG* v) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].type, v) : E_INVALIDARG;
  }
  STDMETHODIMP GetChannelUnit(LONG i, LONG* v) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].unit, v) : E_INVALIDARG;
  }
  STDMETHODIMP GetChannelFrequency(LONG i, double* v) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].frequency, v) : E_INVALIDARG;
  }
  STDMETHODIMP GetChannelColor(LONG i, OLE_COLOR* c) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].colour, c) : E_INVALIDARG;
  }
  STDMETHODIMP GetChannelCount(LONG* n) override { return Out(static_cast<LONG>(m_d->channels.size()), n); }
  STDMETHODIMP PutBaseFrequency(double f) override { return m_d->baseFrequency = f, S_OK; }
  STDMETHODIMP GetBaseFrequency(double* f) override { return Out(m_d->baseFrequency, f); }
  STDMETHODIMP AddChannel(BSTR e1, BSTR e2, LONG type, LONG unit, double frequency, OLE_COLOR colour) override {
    m_d->channels.push_back({In(e1), In(e2), type, unit, frequency, colour});
    return S_OK;
  }
  STDMETHODIMP GetChannelElectrode1(LONG i, BSTR* t) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].electrode1, t) : E_INVALIDARG;
  }
  STDMETHODIMP GetChannelElectrode2(LONG i, BSTR* t) override {
    return InRange(m_d->channels, i) ? Out(m_d->channels[static_cast<size_t>(i)].electrode2, t) : E_INVALIDARG;
  }
  // Adds data alone. The client gets the object through GetReformattedMontage, at the index that
  // equalled the count before this call.
  STDMETHODIMP AddReformattedMontage(BSTR name) override {
    auto ref = std::make_shared<ReformattedMontageData>();
    ref->name = In(name);
    m_d->reformatted.push_back(std::move(ref));
    return S_OK;
  }
  STDMETHODIMP GetReformattedMontageCount(LONG* n) override {
    return Out(static_cast<LONG>(m_d->reformatted.size()), n);
  }
  STDMETHODIMP GetReformattedMontage(LONG i, ILogicalMontage** m) override {
    if (!m) return E_POINTER;
    *m = nullptr;
    if (!InRange(m_d->reformatted, i)) return E_INVALIDARG;
    // Goes through HandMontage so that asking twice while the first object lives gives the same
    // pointer.
    return HandMontage<ReformattedObject>(m_d->reformatted[static_cast<size_t>(i)], m);
  }

 private:
  std::shared_ptr<RecordingMontageData> m_d;
};

class MontageObject final : public Object<IPhysicalMontageInfo> {
 public:
  // Works on the shared montage data. Its recording montages are handed out through the
  // live-object map, while its electrode groups are copied in and out.
  explicit MontageObject(std::shared_ptr<MontageData> d) : m_d(std::move(d)) {}
  RESERVED_3_TO_6 RESERVED(13) RESERVED(14) RESERVED(15) RESERVED(17) RESERVED(18) RESERVED(20) RESERVED(23)
  RESERVED(24) RESERVED(26) RESERVED(29)
  STDMETHODIMP PutName(BSTR t) override { return m_d->name = In(t), S_OK; }
  STDMETHODIMP GetName(BSTR* t) override { return Out(m_d->name, t); }
  STDMETHODIMP PutMapType(LONG v) override { return m_d->mapType = v, S_OK; }
  STDMETHODIMP GetMapType(LONG* v) override { return Out(m_d->mapType, v); }
  STDMETHODIMP AddElectrode(BSTR name, double r, double t, double p) override {
    ElectrodeData e;
    e.name = In(name);
    e.radius = r;
    e.theta = t;
    e.phi = p;
    m_d->electrodes.push_back(std::move(e));
    return S_OK;
  }
  // Stores a copy of the group as one more electrode entry, under the group's name at this moment.
  // Later changes to the client's group object do not reach the montage; a changed group has to be
  // added again.
  STDMETHODIMP AddElectrodeGroup(IElectrodeGroup* group) override {
    const auto* part = PartOf<ElectrodeGroupData>(group, Kind::kElectrodeGroup);
    if (!part) return E_INVALIDARG;
    ElectrodeData e;
    e.isGroup = true;
    e.name = part->name;
    e.group = *part;
    m_d->electrodes.push_back(std::move(e));
    return S_OK;
  }
  STDMETHODIMP GetElectrodeCount(LONG* n) override { return Out(static_cast<LONG>(m_d->electrodes.size()), n); }
  STDMETHODIMP GetElectrodeName(LONG i, BSTR* t) override {
    return InRange(m_d->electrodes, i) ? Out(m_d->electrodes[static_cast<size_t>(i)].name, t) : E_INVALIDARG;
  }
  STDMETHODIMP GetElectrodePosition(LONG i, double* r, double* t, double* p) override {
    if (!InRange(m_d->electrodes, i)) return E_INVALIDARG;
    // All three pointers are checked before anything is written, so a refused call does not leave
    // some of the values filled in.
    if (!r || !t || !p) return E_POINTER;
    const ElectrodeData& e = m_d->electrodes[static_cast<size_t>(i)];
    *r = e.radius;
    *t = e.theta;
    *p = e.phi;
    return S_OK;
  }
  STDMETHODIMP AddRecordingMontage(BSTR name) override {
    auto rec = std::make_shared<RecordingMontageData>();
    rec->name = In(name);
    m_d->recordings.push_back(std::move(rec));
    return S_OK;
  }
  STDMETHODIMP GetRecordingMontageCount(LONG* n) override {
    return Out(static_cast<LONG>(m_d->recordings.size()), n);
  }
  STDMETHODIMP GetRecordingMontage(LONG i, ILogicalMontage** m) override {
    if (!m) return E_POINTER;
    *m = nullptr;
    if (!InRange(m_d->recordings, i)) return E_INVALIDARG;
    return HandMontage<RecordingObject>(m_d->recordings[static_cast<size_t>(i)], m);
  }
  STDMETHODIMP IsElectrodeGroup(LONG i, LONG* v) override {
    return InRange(m_d->electrodes, i) ? Out(static_cast<LONG>(m_d->electrodes[static_cast<size_t>(i)].isGroup), v)
                                       : E_INVALIDARG;
  }
  // Answers E_INVALIDARG for a plain electrode as well as for a bad index, so a client tells them
  // apart with IsElectrodeGroup first.
  STDMETHODIMP GetElectrodeGroup(LONG i, IElectrodeGroup** g) override {
    if (!g) return E_POINTER;
    *g = nullptr;
    if (!InRange(m_d->electrodes, i) || !m_d->electrodes[static_cast<size_t>(i)].isGroup) return E_INVALIDARG;
    // The client receives a copy, so edits to it leave the montage unchanged. This differs from
    // event groups, whose objects share the stored data.
    auto copy = std::make_shared<ElectrodeGroupData>(m_d->electrodes[static_cast<size_t>(i)].group);
    return Hand(new (std::nothrow) ElectrodeGroupObject(std::move(copy)), g);
  }

 private:
  std::shared_ptr<MontageData> m_d;
};

// ---- Calibration ----------------------------------------------------------------------------------

class CalibrationObject final : public Object<ICalibrationInfo> {
 public:
  explicit CalibrationObject(std::shared_ptr<CalibrationData> d) : m_d(std::move(d)) {}
  RESERVED_3_TO_6 RESERVED(7) RESERVED(8) RESERVED(14) RESERVED(15)
  STDMETHODIMP PutTrueFrequency(double f) override { return m_d->trueFrequency = f, S_OK; }
  STDMETHODIMP GetTrueFrequency(double* f) override { return Out(m_d->trueFrequency, f); }
  STDMETHODIMP PutRange(double low, double high, LONG kind) override {
    double *l, *h;
    // Range sets both pointers when it returns true and leaves them unset otherwise, so they may
    // be used only after this check.
    if (!Range(kind, l, h)) return E_INVALIDARG;
    *l = low;
    *h = high;
    return S_OK;
  }
  STDMETHODIMP GetRange(double* low, double* high, LONG kind) override {
    double *l, *h;
    if (!Range(kind, l, h)) return E_INVALIDARG;
    if (!low || !high) return E_POINTER;
    *low = *l;
    *high = *h;
    return S_OK;
  }
  // Goes to the `added` list, which is separate from `points`: it does not change GetChannelCount,
  // and GetChannelCalibration does not read it. The last argument is ignored.
  STDMETHODIMP AddChannel(double a, double b, double c, double d, LONG) override {
    m_d->added.push_back({a, b, c, d});
    return S_OK;
  }
  STDMETHODIMP GetChannelCount(LONG* n) override { return Out(static_cast<LONG>(m_d->points.size()), n); }
  STDMETHODIMP PutChannelCalibration(LONG i, double a, double b, double c, double d, LONG kind) override {
    // An index equal to the count is allowed and appends, so entries are filled in order without
    // gaps. With 2 entries, index 0 or 1 replaces, 2 adds a third, and 3 is refused.
    if (kind != kSigCalibChannel || i < 0 || i > static_cast<LONG>(m_d->points.size())) return E_INVALIDARG;
    if (static_cast<size_t>(i) == m_d->points.size()) m_d->points.push_back({});
    m_d->points[static_cast<size_t>(i)] = {a, b, c, d};
    return S_OK;
  }
  STDMETHODIMP GetChannelCalibration(LONG i, double* a, double* b, double* c, double* d, LONG kind) override {
    if (kind != kSigCalibChannel || !InRange(m_d->points, i)) return E_INVALIDARG;
    if (!a || !b || !c || !d) return E_POINTER;
    const auto& q = m_d->points[static_cast<size_t>(i)];
    *a = q[0];
    *b = q[1];
    *c = q[2];
    *d = q[3];
    return S_OK;
  }

 private:
  // Picks the pair of limits for a range kind as pointers, so PutRange and GetRange share one
  // choice. A kind other than the two known ones gives false.
  bool Range(LONG kind, double*& low, double*& high) {
    if (kind == kSigRangeAd) {
      low = &m_d->adLow;
      high = &m_d->adHigh;
      return true;
    }
    if (kind == kSigRangeWorld) {
      low = &m_d->worldLow;
      high = &m_d->worldHigh;
      return true;
    }
    return false;
  }
  std::shared_ptr<CalibrationData> m_d;
};

// ---- Event groups and events -----------------------------------------------------------------------

class EventGroupObject final : public OwnObject<IEventGroup, Kind::kEventGroup, GroupData> {
 public:
  using OwnObject::OwnObject;
  // The object shares its GroupData, so additions made through it show in every other object for
  // the same group, including those from EventObject::GetGroup.
  RESERVED_3_TO_6 RESERVED(7) RESERVED(9) RESERVED(11) RESERVED(13) RESERVED(15) RESERVED(17) RESERVED(19)
  RESERVED(21) RESERVED(23) RESERVED(26) RESERVED(31) RESERVED(32) RESERVED(34) RESERVED(36) RESERVED(38)
  RESERVED(40) RESERVED(42) RESERVED(45) RESERVED(47) RESERVED(49)
  STDMETHODIMP GetId(BSTR* t) override { return Out(m_part->id, t); }
  STDMETHODIMP GetName(BSTR* t) override { return Out(m_part->name, t); }
  STDMETHODIMP GetDescription(BSTR* t) override { return Out(m_part->description, t); }
  STDMETHODIMP GetType(LONG* v) override { return Out(m_part->type, v); }
  STDMETHODIMP GetFlags(LONG* v) override { return Out(m_part->flags, v); }
  STDMETHODIMP GetExtent(LONG* v) override { return Out(m_part->extent, v); }
  STDMETHODIMP GetAccess(LONG* v) override { return Out(m_part->access, v); }
  STDMETHODIMP GetColor(OLE_COLOR* c) override { return Out(m_part->colour, c); }
  STDMETHODIMP GetChannelType(LONG* v) override { return Out(m_part->channelType, v); }
  STDMETHODIMP GetChannel(BSTR* t) override { return Out(m_part->channel, t); }
  STDMETHODIMP GetVisibility(LONG* v) override { return Out(m_part->visibility, v); }
  STDMETHODIMP GetDefaultEventCount(LONG* n) override { return Out(static_cast<LONG>(m_part->defaults.size()), n); }
  STDMETHODIMP GetDefaultEventName(LONG i, BSTR* t) override {
    return InRange(m_part->defaults, i) ? Out(m_part->defaults[static_cast<size_t>(i)].first, t) : E_INVALIDARG;
  }
  STDMETHODIMP GetDefaultEventColor(LONG i, OLE_COLOR* c) override {
    return InRange(m_part->defaults, i) ? Out(m_part->defaults[static_cast<size_t>(i)].second, c) : E_INVALIDARG;
  }
  STDMETHODIMP AddDefaultEvent(BSTR name, OLE_COLOR colour) override {
    m_part->defaults.emplace_back(In(name), colour);
    return S_OK;
  }
  // Keys are not checked for duplicates. A second entry with the same key raises the count and is
  // reachable by index, but lookups by key stop at the first one.
  STDMETHODIMP AddGroupProperty(BSTR key, BSTR description, BSTR value) override {
    m_part->groupProperties.push_back({In(key), In(description), In(value)});
    return S_OK;
  }
  STDMETHODIMP GetGroupPropertyCount(LONG* n) override {
    return Out(static_cast<LONG>(m_part->groupProperties.size()), n);
  }
  STDMETHODIMP GetGroupPropertyKey(LONG i, BSTR* t) override {
    return InRange(m_part->groupProperties, i) ? Out(m_part->groupProperties[static_cast<size_t>(i)][0], t)
                                               : E_INVALIDARG;
  }
  // The column numbers follow the order in GroupData::groupProperties: 0 is the key, 1 the
  // description, 2 the value.
  STDMETHODIMP GetGroupPropertyValue(BSTR key, BSTR* t) override { return GroupProperty(key, 2, t); }
  STDMETHODIMP GetGroupPropertyDescription(BSTR key, BSTR* t) override { return GroupProperty(key, 1, t); }
  STDMETHODIMP AddEventProperty(BSTR key, BSTR description) override {
    m_part->eventProperties.emplace_back(In(key), In(description));
    return S_OK;
  }
  STDMETHODIMP GetEventPropertyCount(LONG* n) override {
    return Out(static_cast<LONG>(m_part->eventProperties.size()), n);
  }
  STDMETHODIMP GetEventPropertyKey(LONG i, BSTR* t) override {
    return InRange(m_part->eventProperties, i) ? Out(m_part->eventProperties[static_cast<size_t>(i)].first, t)
                                               : E_INVALIDARG;
  }
  STDMETHODIMP GetEventPropertyDescription(BSTR key, BSTR* t) override {
    const Text k = In(key);
    for (const auto& p : m_part->eventProperties)
      if (p.first == k) return Out(p.second, t);
    // An unknown key is no error: the caller gets S_OK and an empty text, the same as for a
    // property whose description is empty.
    return Out(Text(), t);
  }

 private:
  // Searches from the front for an exact, case-sensitive match of the key and gives the requested
  // column. No match gives an empty text with S_OK.
  HRESULT GroupProperty(BSTR key, size_t column, BSTR* t) {
    const Text k = In(key);
    for (const auto& p : m_part->groupProperties)
      if (p[0] == k) return Out(p[column], t);
    return Out(Text(), t);
  }
};

class EventObject final : public Object<IEvent> {
 public:
  // Most of an event is fixed by SignalInfoObject::AddEvent; its property values can still be set
  // through this object, and they land in the shared event data.
  explicit EventObject(std::shared_ptr<EventData> d) : m_d(std::move(d)) {}
  RESERVED_3_TO_6 RESERVED(7) RESERVED(9) RESERVED(11) RESERVED(13) RESERVED(15) RESERVED(17) RESERVED(19)
  RESERVED(21) RESERVED(23) RESERVED(25)
  STDMETHODIMP GetName(BSTR* t) override { return Out(m_d->name, t); }
  STDMETHODIMP GetComments(BSTR* t) override { return Out(m_d->comments, t); }
  STDMETHODIMP GetBeginDate(DATE* d) override { return Out(m_d->begin, d); }
  STDMETHODIMP GetBeginSample(LONG* v) override { return Out(m_d->beginSample, v); }
  STDMETHODIMP GetDuration(double* v) override { return Out(m_d->duration, v); }
  STDMETHODIMP GetSampleCount(LONG* v) override { return Out(m_d->sampleCount, v); }
  STDMETHODIMP GetGroup(IEventGroup** g) override {
    if (!g) return E_POINTER;
    *g = nullptr;
    // An event without a group is a success with a null pointer, so callers must test the pointer
    // as well as the result.
    if (!m_d->group) return S_OK;
    // Makes a new object each time, so two calls give different pointers for one group. AddEvent
    // still accepts any of them, since it compares the data behind the object.
    return Hand(new (std::nothrow) EventGroupObject(m_d->group), g);
  }
  STDMETHODIMP GetChannel(BSTR* t) override { return Out(m_d->channel, t); }
  STDMETHODIMP GetColor(OLE_COLOR* c) override { return Out(m_d->colour, c); }
  STDMETHODIMP GetVisibility(LONG* v) override { return Out(m_d->visibility, v); }
  // Keeps at most one value per key by replacing an existing one. The key is not compared with the
  // properties the event's group declares.
  STDMETHODIMP PutPropertyValue(BSTR key, BSTR value) override {
    const Text k = In(key);
    for (auto& p : m_d->values)
      if (p.first == k) return p.second = In(value), S_OK;
    m_d->values.emplace_back(k, In(value));
    return S_OK;
  }
  STDMETHODIMP GetPropertyValue(BSTR key, BSTR* t) override {
    const Text k = In(key);
    for (const auto& p : m_d->values)
      if (p.first == k) return Out(p.second, t);
    return Out(Text(), t);
  }

 private:
  std::shared_ptr<EventData> m_d;
};

// ---- Signal information ------------------------------------------------------------------------------

class SignalInfoObject final : public OwnObject<ISignalInfo, Kind::kSignalInfo, SignalData> {
 public:
  // Starts with data of its own. The header, patient, montage and calibration objects handed out
  // below share its parts, so filling them in fills this object.
  SignalInfoObject() : OwnObject(std::make_shared<SignalData>()) {}
  RESERVED_3_TO_6 RESERVED(12) RESERVED(13) RESERVED(14) RESERVED(16) RESERVED(17) RESERVED(20) RESERVED(21)
  RESERVED(23) RESERVED(25)
  STDMETHODIMP GetHeaderInfo(IHeaderInfo** h) override {
    // Stands before the `new` below, so a scripted failure returns without an object to release.
    ENTER(u"GetHeaderInfo");
    return Give(new (std::nothrow) HeaderObject(m_part->header), h);
  }
  STDMETHODIMP GetPatientInfo(IPatientInfo** p) override {
    ENTER(u"GetPatientInfo");
    return Give(new (std::nothrow) PatientObject(m_part->patient), p);
  }
  STDMETHODIMP GetPhysicalMontageInfo(IPhysicalMontageInfo** m) override {
    ENTER(u"GetPhysicalMontageInfo");
    return Give(new (std::nothrow) MontageObject(m_part->montage), m);
  }
  STDMETHODIMP GetCalibrationInfo(ICalibrationInfo** c) override {
    ENTER(u"GetCalibrationInfo");
    return Give(new (std::nothrow) CalibrationObject(m_part->calibration), c);
  }
  STDMETHODIMP AddEventGroup(BSTR id, BSTR name, BSTR description, LONG type, LONG flags, LONG extent, LONG access,
                             OLE_COLOR colour, BSTR channel, LONG channelType, LONG visibility) override {
    ENTER(u"AddEventGroup");
    auto g = std::make_shared<GroupData>();
    g->id = In(id);
    g->name = In(name);
    g->description = In(description);
    g->type = type;
    g->flags = flags;
    g->extent = extent;
    g->access = access;
    g->colour = colour;
    g->channel = In(channel);
    g->channelType = channelType;
    g->visibility = visibility;
    // The group's index is its place in this list, so the first one added is group 0. Ids are not
    // checked for duplicates.
    m_part->groups.push_back(std::move(g));
    return S_OK;
  }
  STDMETHODIMP GetEventGroupCount(LONG* n) override {
    ENTER(u"GetEventGroupCount");
    return Out(static_cast<LONG>(m_part->groups.size()), n);
  }
  STDMETHODIMP GetEventGroup(LONG i, IEventGroup** g) override {
    ENTER(u"GetEventGroup");
    if (!g) return E_POINTER;
    *g = nullptr;
    if (!InRange(m_part->groups, i)) return E_INVALIDARG;
    return Hand(new (std::nothrow) EventGroupObject(m_part->groups[static_cast<size_t>(i)]), g);
  }
  STDMETHODIMP AddEvent(BSTR name, BSTR comments, DATE begin, LONG beginSample, double duration, LONG sampleCount,
                        IEventGroup* group, BSTR channel, OLE_COLOR colour, LONG visibility) override {
    ENTER(u"AddEvent");
    // Null when the client passes no group or an object of another kind; the check on `owner`
    // below turns that into E_INVALIDARG.
    auto* part = PartOf<GroupData>(group, Kind::kEventGroup);
    std::shared_ptr<GroupData> owner;
    // Finds the shared pointer that owns the group's data. Comparing addresses accepts only groups
    // held by this very signal information: one from another object is refused even if its
    // contents are equal.
    for (const auto& g : m_part->groups)
      if (g.get() == part) owner = g;
    if (!owner) return E_INVALIDARG;
    auto e = std::make_shared<EventData>();
    e->name = In(name);
    e->comments = In(comments);
    e->begin = begin;
    e->beginSample = beginSample;
    e->duration = duration;
    e->sampleCount = sampleCount;
    // The event shares ownership of the group, so the group's data lives as long as the event
    // does.
    e->group = owner;
    e->channel = In(channel);
    e->colour = colour;
    e->visibility = visibility;
    m_part->events.push_back(std::move(e));
    return S_OK;
  }
  STDMETHODIMP GetEventCount(LONG* n) override {
    ENTER(u"GetEventCount");
    return Out(static_cast<LONG>(m_part->events.size()), n);
  }
  STDMETHODIMP GetEvent(LONG i, IEvent** e) override {
    ENTER(u"GetEvent");
    if (!e) return E_POINTER;
    *e = nullptr;
    if (!InRange(m_part->events, i)) return E_INVALIDARG;
    return Hand(new (std::nothrow) EventObject(m_part->events[static_cast<size_t>(i)]), e);
  }
  STDMETHODIMP Clear() override {
    ENTER(u"Clear");
    m_part->Clear();
    return S_OK;
  }

 private:
  // Hand for callers that have not yet checked `out`. The object has been made by the time this
  // runs, so on a null `out` it must be released here or it would leak.
  template <class Result, class Made>
  static HRESULT Give(Made* made, Result** out) {
    if (!out) {
      if (made) made->Release();
      return E_POINTER;
    }
    *out = nullptr;
    return Hand(made, out);
  }
};

// ---- Records and server files ---------------------------------------------------------------------

struct RecordState {
  // The sampling length of the record, fixed when it is created. ServerFile compares it with the
  // file's before it moves any data.
  LONG samplesPerRecord = 0;
  DATE start = 0;
  LONG startSample = 0;
  // The channels' samples one after another, each channel taking as many values as its AddChannel
  // call asked for.
  std::vector<double> values;
};

// A buffer that the client shapes with AddChannel, fills or reads through GetBuffer, and passes to
// ServerFile's ExportRecord or ImportRecord. Its start sample selects the record in the file.
class RecordObject final : public OwnObject<ISignalRecord, Kind::kRecord, RecordState> {
 public:
  explicit RecordObject(LONG samplesPerRecord) : OwnObject(std::make_shared<RecordState>()) {
    m_part->samplesPerRecord = samplesPerRecord;
  }
  RESERVED_3_TO_6 RESERVED(8) RESERVED(10) RESERVED(11) RESERVED(12) RESERVED(13) RESERVED(14) RESERVED(15)
  RESERVED(17) RESERVED(18)
  STDMETHODIMP SetStartTime(DATE d) override {
    ENTER(u"SetStartTime");
    return m_part->start = d, S_OK;
  }
  STDMETHODIMP SetStartSample(LONG s) override {
    ENTER(u"SetStartSample");
    // Refusing negative values here lets ServerFile divide the start sample into a record index
    // without a sign check of its own.
    if (s < 0) return E_INVALIDARG;
    return m_part->startSample = s, S_OK;
  }
  // Gives direct access to the stored values, not a copy, so what the client writes there is what
  // ExportRecord takes. The record keeps ownership, and AddChannel can move the storage, so the
  // pointer has to be fetched again after adding a channel.
  STDMETHODIMP GetBuffer(double** values, LONG* count) override {
    ENTER(u"GetBuffer");
    if (!values || !count) return E_POINTER;
    *values = m_part->values.data();
    *count = static_cast<LONG>(m_part->values.size());
    return S_OK;
  }
  STDMETHODIMP AddChannel(LONG samples) override {
    ENTER(u"AddChannel");
    // A channel may have fewer samples than the record when it is sampled more slowly, but not
    // more. With 200 samples per record, channels of 200 and 100 give 300 values, the second
    // starting at place 200.
    if (samples < 0 || samples > m_part->samplesPerRecord) return E_INVALIDARG;
    m_part->values.resize(m_part->values.size() + static_cast<size_t>(samples), 0.0);
    return S_OK;
  }
};

// A null path becomes an empty string. The cast reads the BSTR as a plain zero-terminated text, so
// the path ends at the first zero unit.
CString PathOf(BSTR path) { return path ? CString(static_cast<const char16_t*>(path)) : CString(); }

// Must run directly after the failed call, since other calls may overwrite the thread's last
// error. A code of 0 becomes E_FAIL because HRESULT_FROM_WIN32(0) is S_OK, which would report
// success; code 2, file not found, becomes 0x80070002.
HRESULT LastFailure() {
  const DWORD code = GetLastError();
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

// Reads the file in one piece. The result is S_OK only if all bytes arrived; after a failure
// `bytes` may already have been resized and must not be used.
HRESULT ReadWholeFile(const CString& path, Bytes& bytes) {
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
    return error.m_lOsError ? HRESULT_FROM_WIN32(static_cast<DWORD>(error.m_lOsError)) : E_FAIL;
  try {
    const ULONGLONG length = file.GetLength();
    // Refuses lengths of 2 GB and more before any memory is taken, which also keeps the casts to
    // size_t and UINT below from cutting the number short.
    if (length > 0x7FFFFFFF) return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    bytes.resize(static_cast<size_t>(length));
    // Read returns fewer bytes than asked for at the end of the file, so a file that shrank since
    // GetLength is caught here.
    if (file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
      return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
  } catch (CException* e) {
    // MFC-style exceptions are thrown as pointers and must be freed with Delete by whoever catches
    // them. None may leave this function, since its callers are COM methods that report by
    // HRESULT.
    e->Delete();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT WriteWholeFile(const CString& path, const Bytes& bytes) {
  CFile file;
  CFileException error;
  // modeCreate empties an existing file, so the bytes passed in must be the whole new contents,
  // not an addition.
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &error))
    return error.m_lOsError ? HRESULT_FROM_WIN32(static_cast<DWORD>(error.m_lOsError)) : E_FAIL;
  try {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Inside the try, so that an error which first shows when the data is flushed is still
    // reported to the caller.
    file.Flush();
  } catch (CException* e) {
    e->Delete();
    return E_FAIL;
  }
  return S_OK;
}

// Works on a copy of the whole recording in memory: Open loads it, the Import methods copy from
// it, the Export methods copy into it. The disk is written by Create, by Commit, and by Close when
// exports are pending.
class ServerFile final : public Object<IIESignalFile> {
 public:
  RESERVED_3_TO_6 RESERVED(11) RESERVED(12) RESERVED(13) RESERVED(22)
  STDMETHODIMP Create(BSTR path, LONG mode, ISignalInfo* info) override {
    ENTER(u"Create");
    RememberMode(mode);
    // The signal information must be one of this server's own objects, as the data is taken
    // straight from it.
    auto* data = PartOf<SignalData>(info, Kind::kSignalInfo);
    if (!data || !path) return E_INVALIDARG;
    m_path = PathOf(path);
    m_mode = mode;
    m_file = RecordingFile();
    // A deep copy, so later edits to the client's object reach this file only through
    // ExportSignalInfo.
    CopySignalData(*data, m_file.info);
    m_open = true;
    return Save();
  }
  STDMETHODIMP Open(BSTR path, LONG mode) override {
    ENTER(u"Open");
    RememberMode(mode);
    if (!path) return E_INVALIDARG;
    Bytes bytes;
    HRESULT hr = ReadWholeFile(PathOf(path), bytes);
    if (FAILED(hr)) return hr;
    // Parsed into a local file first. If reading or parsing fails, the path, mode and contents
    // this object held before are untouched.
    RecordingFile file;
    if (!ParseRecordingFile(bytes.data(), bytes.size(), file)) return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    m_path = PathOf(path);
    m_mode = mode;
    m_file = std::move(file);
    m_open = true;
    return S_OK;
  }
  STDMETHODIMP Close() override {
    // A failure scripted for Close returns here, before the save, so the file stays open with its
    // pending changes and a later Close can still write them.
    ENTER(u"Close");
    if (!m_open) return E_UNEXPECTED;
    HRESULT hr = m_dirty ? Save() : S_OK;
    // The file counts as closed whether or not the save worked, so the returned result is the
    // caller's one sign of a failed write.
    m_open = false;
    return hr;
  }
  STDMETHODIMP Commit() override {
    ENTER(u"Commit");
    // A mode with its lowest bit set, such as 1 or 3, refuses all writing; the two Export methods
    // make the same test. A file that is not open gets the same answer.
    if (!m_open || (m_mode & 1)) return E_ACCESSDENIED;
    return Save();
  }
  STDMETHODIMP Copy(BSTR source, BSTR destination) override {
    ENTER(u"Copy");
    // Works on the paths given and not on the file this object has open. TRUE makes CopyFile fail
    // if the destination exists, so nothing is overwritten.
    return ::CopyFile(PathOf(source), PathOf(destination), TRUE) ? S_OK : LastFailure();
  }
  STDMETHODIMP Rename(BSTR oldPath, BSTR newPath) override {
    ENTER(u"Rename");
    return ::MoveFile(PathOf(oldPath), PathOf(newPath)) ? S_OK : LastFailure();
  }
  STDMETHODIMP Delete(BSTR path) override {
    ENTER(u"Delete");
    return ::DeleteFile(PathOf(path)) ? S_OK : LastFailure();
  }
  // Fills the client's record from the file. The record must already have the file's shape, with
  // the same samples per record and the same total of values, so its channels are added before
  // this call.
  STDMETHODIMP ImportRecord(ISignalRecord* record, ISignalInfo*, LONG) override {
    ENTER(u"ImportRecord");
    auto* r = PartOf<RecordState>(record, Kind::kRecord);
    // The order matters: the null test guards the later reads, and the test for a positive sample
    // count comes before the division by it. The start sample must lie on a record boundary.
    if (!r || !m_open || r->samplesPerRecord != m_file.samplesPerRecord ||
        static_cast<LONG>(r->values.size()) != m_file.valuesPerRecord || r->samplesPerRecord <= 0 ||
        r->startSample % r->samplesPerRecord != 0)
      return E_INVALIDARG;
    // With 200 samples per record, start sample 400 is record 2, the third one.
    const size_t index = static_cast<size_t>(r->startSample / r->samplesPerRecord);
    // Past the last record the answer is an end-of-file error and not E_INVALIDARG, so a client
    // reading forward can tell the end from a misuse.
    if (index >= m_file.records.size()) return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    r->values = m_file.records[index].values;
    r->start = m_file.records[index].start;
    return S_OK;
  }
  STDMETHODIMP ExportRecord(ISignalRecord* record, LONG) override {
    ENTER(u"ExportRecord");
    auto* r = PartOf<RecordState>(record, Kind::kRecord);
    if (!m_open || (m_mode & 1)) return E_ACCESSDENIED;
    if (!r || r->samplesPerRecord <= 0 || r->startSample % r->samplesPerRecord != 0) return E_INVALIDARG;
    // The first record exported into an empty file sets the shape for the whole file: samples per
    // record and the total of values. Every later one has to match it or is refused below.
    if (m_file.records.empty() && m_file.samplesPerRecord == 0) {
      m_file.samplesPerRecord = r->samplesPerRecord;
      m_file.valuesPerRecord = static_cast<LONG>(r->values.size());
    }
    if (r->samplesPerRecord != m_file.samplesPerRecord ||
        static_cast<LONG>(r->values.size()) != m_file.valuesPerRecord)
      return E_INVALIDARG;
    const size_t index = static_cast<size_t>(r->startSample / r->samplesPerRecord);
    // A record past the end grows the list; an index already in the list overwrites that record.
    if (index >= m_file.records.size()) m_file.records.resize(index + 1);
    m_file.records[index].start = r->start;
    m_file.records[index].values = r->values;
    // Only the copy in memory has changed so far. The flag makes Close write it if no Commit comes
    // first.
    m_dirty = true;
    return S_OK;
  }
  STDMETHODIMP ImportSignalInfo(ISignalInfo* info, LONG) override {
    ENTER(u"ImportSignalInfo");
    auto* data = PartOf<SignalData>(info, Kind::kSignalInfo);
    if (!data || !m_open) return E_INVALIDARG;
    // Copies from the file into the client's object, replacing what it held. Parts that object has
    // already handed out see the new values.
    CopySignalData(m_file.info, *data);
    return S_OK;
  }
  STDMETHODIMP ExportSignalInfo(ISignalInfo* info, LONG) override {
    ENTER(u"ExportSignalInfo");
    auto* data = PartOf<SignalData>(info, Kind::kSignalInfo);
    if (!m_open || (m_mode & 1)) return E_ACCESSDENIED;
    if (!data) return E_INVALIDARG;
    // Replaces the file's status data as a whole; the records are left alone.
    CopySignalData(*data, m_file.info);
    m_dirty = true;
    return S_OK;
  }
  STDMETHODIMP CreateRecord(LONG samplesPerRecord, ISignalRecord** record) override {
    ENTER(u"CreateRecord");
    if (!record) return E_POINTER;
    *record = nullptr;
    if (samplesPerRecord <= 0) return E_INVALIDARG;
    // The record is not tied to this file. It keeps its own samples per record, which may differ
    // from the file's, and it is checked when it is imported or exported.
    return Hand(new (std::nothrow) RecordObject(samplesPerRecord), record);
  }
  STDMETHODIMP GetNumRecords(LONG samplesPerRecord, LONG* count) override {
    ENTER(u"GetNumRecords");
    if (!count) return E_POINTER;
    if (samplesPerRecord <= 0 || !m_open) return E_INVALIDARG;
    // Counts in records of the length the caller asks for: 10 stored records of 200 samples are
    // 2000 samples, which is 4 records of 500. A remainder too short for a full record would be
    // dropped. The wide type keeps the product from overflowing a LONG.
    const long long samples = static_cast<long long>(m_file.records.size()) * m_file.samplesPerRecord;
    *count = static_cast<LONG>(samples / samplesPerRecord);
    return S_OK;
  }

 private:
  // Called before the arguments are checked, so GetLastMode shows what the client asked for even
  // if the call then fails.
  static void RememberMode(LONG mode) {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_lastMode = mode;
  }
  HRESULT Save() {
    HRESULT hr = WriteWholeFile(m_path, SerializeRecordingFile(m_file));
    // Cleared only after a successful write, so that after a failed Commit, Close tries to save
    // again.
    if (SUCCEEDED(hr)) m_dirty = false;
    return hr;
  }

  CString m_path;
  LONG m_mode = 0;
  bool m_open = false;
  // True while exports wait to be written. ExportRecord and ExportSignalInfo set it, and Save
  // clears it.
  bool m_dirty = false;
  RecordingFile m_file;
};

// ---- The locator ------------------------------------------------------------------------------------

bool IsSigPath(const CString& path) {
  CString upper = path;
  upper.MakeUpper();
  // Compares an upper-case copy, so "a.sig" and "A.SIG" both match. The length test keeps a path
  // shorter than the extension from being compared.
  return upper.GetLength() >= 4 && upper.Right(4) == ".SIG";
}

// Looks at the contents and ignores the name. A file that cannot be opened or read, or is shorter
// than the signature, counts as not ours rather than as an error.
bool BeginsWithSignature(const CString& path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  char head[sizeof kSignature] = {};
  try {
    if (file.Read(head, sizeof head) != sizeof head) return false;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  // Compared by length, because the signature is 8 characters without a terminating zero.
  return std::memcmp(head, kSignature, sizeof head) == 0;
}

// One object with two faces: the client finds a server file through ISignalFileLocator, and a test
// steers the answers through ISigServerScript, reached by QueryInterface on the same object.
class Locator final : public Object<ISignalFileLocator>, public ISigServerScript {
 public:
  RESERVED_3_TO_6
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return Object<ISignalFileLocator>::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return Object<ISignalFileLocator>::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Object<ISignalFileLocator>::Release(); }

  // `flags` goes both ways: on entry it chooses how the file is recognised, and on S_OK it
  // receives the scripted locator flags. On any other result it is left as it was.
  STDMETHODIMP FindSignalFileServer(BSTR path, LONG* flags, IIESignalFile** server) override {
    if (!flags || !server) return E_POINTER;
    *server = nullptr;
    // Comes after the pointer check, so a call with a null pointer is not counted, and after the
    // server pointer is cleared, so a scripted failure still leaves null there.
    ENTER(u"FindSignalFileServer");
    HRESULT answer;
    LONG outFlags;
    {
      // The script values are copied under the lock, which is released before the file is touched,
      // so slow file access does not hold up other scripted calls.
      std::lock_guard<std::mutex> lock(g_scriptMutex);
      outFlags = g_locatorFlags;
      answer = g_answerScripted ? g_answer : S_OK;
    }
    // A scripted answer skips the look at the file altogether: a scripted S_OK yields a server for
    // any path, even one that does not exist.
    if (answer == S_OK && !g_answerScripted) {
      const CString file = PathOf(path);
      // Flags of 0 go by the extension alone, so the file need not exist. Any other value opens
      // the file and checks its signature, whatever its name.
      const bool served = *flags == 0 ? IsSigPath(file) : BeginsWithSignature(file);
      answer = served ? S_OK : S_FALSE;
    }
    // S_FALSE means that the file is not one for this server. It is a success code, so a FAILED
    // test would let it through and hand out a server.
    if (answer != S_OK) return answer;
    *server = new (std::nothrow) ServerFile;
    if (!*server) return E_OUTOFMEMORY;
    *flags = outFlags;
    return S_OK;
  }

  STDMETHODIMP SetLocatorFlags(LONG flags) override {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_locatorFlags = flags;
    return S_OK;
  }
  STDMETHODIMP SetLocatorAnswer(BOOL scripted, HRESULT answer) override {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_answerScripted = scripted != FALSE;
    g_answer = answer;
    return S_OK;
  }
  // Scripting S_OK removes the entry, which lets the operation act again. The name has to match
  // the text given to ENTER exactly; an unknown name is accepted and has no effect.
  STDMETHODIMP FailCall(BSTR operation, HRESULT result) override {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    if (result == S_OK)
      g_failures.erase(In(operation));
    else
      g_failures[In(operation)] = result;
    return S_OK;
  }
  STDMETHODIMP GetCallCount(BSTR operation, LONG* count) override {
    if (!count) return E_POINTER;
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    auto it = g_counts.find(In(operation));
    *count = it == g_counts.end() ? 0 : it->second;
    return S_OK;
  }
  STDMETHODIMP GetLastMode(LONG* mode) override { return Out(g_lastMode, mode); }
  // Returns the script to its starting state, call counts included. Objects already handed out are
  // not touched, and neither are their data or open files.
  STDMETHODIMP Reset() override {
    std::lock_guard<std::mutex> lock(g_scriptMutex);
    g_locatorFlags = 0;
    g_answerScripted = false;
    g_answer = S_OK;
    g_lastMode = 0;
    g_failures.clear();
    g_counts.clear();
    return S_OK;
  }

 protected:
  // Hands out the second interface. The cast is needed to get the address of that base, which
  // differs from the start of the object.
  void* Other(REFIID riid) override {
    return riid == __uuidof(ISigServerScript) ? static_cast<ISigServerScript*>(this) : nullptr;
  }
};

}  // namespace

// Makes one of the three classes a client can create directly; the other objects come from methods
// of these or of the server file. `object` must not be null, as it is cleared without a check.
HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** object) {
  *object = nullptr;
  // Each branch casts to a named interface first, because a class with two interface bases has two
  // IUnknown bases and the direct conversion would be ambiguous. A failed `new` stays null through
  // the cast.
  IUnknown* made = nullptr;
  if (clsid == CLSID_SignalFileLocator)
    made = static_cast<ISignalFileLocator*>(new (std::nothrow) Locator);
  else if (clsid == CLSID_SignalInfo)
    made = static_cast<ISignalInfo*>(new (std::nothrow) SignalInfoObject);
  else if (clsid == CLSID_ElectrodeGroup)
    made = static_cast<IElectrodeGroup*>(
        new (std::nothrow) ElectrodeGroupObject(std::make_shared<ElectrodeGroupData>()));
  else
    return CLASS_E_CLASSNOTAVAILABLE;
  if (!made) return E_OUTOFMEMORY;
  // QueryInterface adds the caller's reference and the Release below drops the one from creation.
  // If the interface is not supported, that Release is the last one and destroys the object, so
  // nothing leaks.
  HRESULT hr = made->QueryInterface(riid, object);
  made->Release();
  return hr;
}

}  // namespace sigserver
