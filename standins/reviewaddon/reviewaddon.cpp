// The review add-on stand-in: three add-on classes (see addonrecord.h), their class factories, and the exports
// of a server library, with a record of every call the suite makes for its tests.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/inprocserver.h"
#include "standins/reviewaddon/addonrecord.h"
#include "workbench/framework/revieweraddon.h"

namespace {

// Answers COM's requests for the three classes from a fixed table and counts what clients do with
// the objects. A request enters at DllGetClassObject, which picks a factory; the factory calls
// CreateAddOn, and the new AddOn reports its life and its calls to the record of its class. One
// index ties together the table, the records and the factories, so their order must agree. The
// records share one lock, while the server lock count and the probe are atomics outside it.
struct ClassAnswers {
  const CLSID& clsid;
  DWORD flags;
  const char* texts[3];  // null: GetID fails without texts
  BOOL mayUnload;
};

const ClassAnswers kClasses[kAddOnClasses] = {
    {CLSID_SpikeAddOn, 2, {"Spike-Erkennung", "Spitzen", "1.0"}, TRUE},
    {CLSID_SpindleAddOn, 4, {"Spindel-Analyse", "Spindeln", "2.1"}, FALSE},
    {CLSID_PlainAddOn, 0, {nullptr, nullptr, nullptr}, TRUE},
};

// The records, under one lock: the counters are read and written together.
std::mutex g_lock;
AddOnRecord g_records[kAddOnClasses];
// Counts over all classes and is changed only under the lock. If the spindle class gets Init first
// and the spike class next, their sequences are 1 and 2.
LONG g_initsSoFar = 0;
std::atomic<LONG> g_locks{0};
std::atomic<AddOnActivationProbe> g_probe{nullptr};

template <class Change>
void Record(int index, Change change) {
  // The mutex is not recursive: a change must not call Record or anything that records, AddRef for
  // instance, or the thread would block on itself.
  std::lock_guard<std::mutex> guard(g_lock);
  change(g_records[index]);
}

class AddOn final : public IReviewerAddOn {
 public:
  // Without references: the first comes with the interface the creator asks for.
  explicit AddOn(int index) : m_index(index) {
    Record(m_index, [](AddOnRecord& r) { ++r.objects; });
  }

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IReviewerAddOn)) {
      *object = static_cast<IReviewerAddOn*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    Record(m_index, [](AddOnRecord& r) { ++r.references; });
    return ++m_refs;
  }
  // The count left is kept in a local, because the object and its members are gone once it is
  // deleted.
  STDMETHODIMP_(ULONG) Release() override {
    Record(m_index, [](AddOnRecord& r) {
      --r.references;
      ++r.releases;
    });
    const ULONG left = --m_refs;
    if (left == 0) {
      Record(m_index, [](AddOnRecord& r) { --r.objects; });
      delete this;
    }
    return left;
  }

  // An object that was never handed out.
  void Discard() {
    // Release would not do here: with no reference taken, the unsigned count would wrap from 0 to
    // its maximum, the object would never be deleted, and the record would show a client's release
    // that did not happen.
    Record(m_index, [](AddOnRecord& r) { --r.objects; });
    delete this;
  }

  STDMETHODIMP GetCategoryFlags(DWORD* flags) override {
    if (!flags) return E_POINTER;
    *flags = kClasses[m_index].flags;
    return S_OK;
  }
  STDMETHODIMP Reserved() override { return E_NOTIMPL; }
  STDMETHODIMP GetID(char** first, char** second, char** third) override {
    if (!first || !second || !third) return E_POINTER;
    const ClassAnswers& answers = kClasses[m_index];
    // The first text decides for all three, and the caller's pointers are left untouched on this
    // path.
    if (!answers.texts[0]) return E_FAIL;
    *first = platform::TaskMemText(answers.texts[0]);
    *second = platform::TaskMemText(answers.texts[1]);
    *third = platform::TaskMemText(answers.texts[2]);
    return *first && *second && *third ? S_OK : E_OUTOFMEMORY;
  }
  STDMETHODIMP Init(HWND mainWindow) override {
    // Held over both the common counter and the record, so two Init calls on different threads
    // cannot get the same sequence number.
    std::lock_guard<std::mutex> guard(g_lock);
    AddOnRecord& r = g_records[m_index];
    ++r.inits;
    r.initWindow = mainWindow;
    r.initSequence = ++g_initsSoFar;
    return S_OK;
  }
  STDMETHODIMP ActivateUI(ITraceScopeServices* services, HWND view) override {
    Record(m_index, [&](AddOnRecord& r) {
      ++r.activations;
      // Kept as a bare pointer without AddRef, for comparison; the record does not keep the
      // services alive.
      r.services = services;
      r.activationView = view;
    });
    // Called after the lock is given back, so a probe may read the records or take references. The
    // local copy keeps the tested pointer and the called one the same if the probe is changed
    // meanwhile.
    if (const AddOnActivationProbe probe = g_probe) probe(services, view);
    return S_OK;
  }
  STDMETHODIMP CanUnload(BOOL* mayUnload) override {
    if (!mayUnload) return E_POINTER;
    Record(m_index, [](AddOnRecord& r) { ++r.unloadQuestions; });
    *mayUnload = kClasses[m_index].mayUnload;
    return S_OK;
  }

 private:
  // Private, so that objects end only through Release or Discard, which adjust the count of living
  // objects first.
  ~AddOn() = default;
  const int m_index;
  std::atomic<ULONG> m_refs{0};
};

template <int Index>
HRESULT CreateAddOn(REFIID riid, void** object) {
  // Noted before anything can fail, so a refused interface is recorded as well.
  Record(Index, [&](AddOnRecord& r) { r.createdFor = riid; });
  auto* addOn = new (std::nothrow) AddOn(Index);
  if (!addOn) return E_OUTOFMEMORY;
  // On success this takes the first reference, from 0 to 1.
  HRESULT hr = addOn->QueryInterface(riid, object);
  if (FAILED(hr)) addOn->Discard();
  return hr;
}

// The factories' references count as server locks, so the library stays while a client holds a factory.
platform::StaticClassFactory g_factories[kAddOnClasses] = {
    {CreateAddOn<0>, g_locks}, {CreateAddOn<1>, g_locks}, {CreateAddOn<2>, g_locks}};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (int i = 0; i < kAddOnClasses; ++i)
    if (clsid == kClasses[i].clsid) return g_factories[i].QueryInterface(riid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNow() {
  // Any living object or any server lock keeps the library loaded.
  std::lock_guard<std::mutex> guard(g_lock);
  for (const AddOnRecord& r : g_records)
    if (r.objects != 0) return S_FALSE;
  return g_locks == 0 ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer() {
  for (const ClassAnswers& answers : kClasses) {
    // The plain class has no texts and is registered under the substitute name. A failure ends the
    // loop, with the classes before it already registered.
    HRESULT hr = platform::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), answers.clsid,
                                                "Apartment", answers.texts[0] ? answers.texts[0] : "Review add-on");
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT DllUnregisterServer() {
  for (const ClassAnswers& answers : kClasses) {
    HRESULT hr = platform::UnregisterInprocServer(answers.clsid);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

bool AddOnRecordOf(int index, AddOnRecord* record) {
  if (index < 0 || index >= kAddOnClasses || !record) return false;
  // Copied under the lock, so the caller gets one consistent state that later calls do not alter.
  std::lock_guard<std::mutex> guard(g_lock);
  *record = g_records[index];
  return true;
}

void SetActivationProbe(AddOnActivationProbe probe) { g_probe = probe; }

}  // extern "C"
