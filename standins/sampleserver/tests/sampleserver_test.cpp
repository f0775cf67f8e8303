// The platform's COM path end to end through the sample server: self-registration into the registry store,
// creation by class id, discovery through its category, reference counts and unloading.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/base/comcat.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "standins/sampleserver/samplecounter.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

// The server library as the build made it (loaded by path, never linked).
const std::string kServerPath = testsupport::BuildLibrary("sampleserver");
// Points into kServerPath's buffer, so it must stay below that string: objects in one source file
// are initialised from top to bottom.
const char* const kServer = kServerPath.c_str();

// Each test registers into registry hives of its own.
class SampleServer : public ::testing::Test {
 protected:
  // S_OK and not S_FALSE: the thread must not be initialised already, so a test that left COM open
  // makes the next one fail here.
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override {
    // Unloads servers whose objects are gone while COM is still initialised on this thread.
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  // The folder comes first because both variables take their paths from it. They are restored
  // before it is removed.
  testsupport::TempFolder folder_{"sampleserver"};
  testsupport::ScopedVariable machine_{"QUILMARA_MACHINE_DIR", folder_ / "machine"};
  testsupport::ScopedVariable config_{"XDG_CONFIG_HOME", folder_ / "config"};

  // Calls one of the library's registration exports the way an installer does.
  static HRESULT CallExport(const char* name) {
    // The library is loaded only for the length of the call. A missing library and a missing
    // export both give E_FAIL.
    HMODULE library = LoadLibrary(kServer);
    if (!library) return E_FAIL;
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, name));
    HRESULT hr = entry ? entry() : E_FAIL;
    FreeLibrary(library);
    return hr;
  }

  // Writes the server path straight into the class's registration without running the library, so
  // a test can register paths that do not work. Repeated calls replace the value. A failed
  // assertion leaves only this helper, not the calling test.
  static void RegisterPath(const char* path) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{6C1F0E53-3B7A-4C2D-9E41-0A5B7C3D2E10}\\InprocServer32", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The null value name sets the key's default value, where COM looks for the server path. The
    // size includes the terminating null.
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                            static_cast<DWORD>(std::strlen(path) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  static std::vector<CLSID> ClassesOf(const CATID& category) {
    std::vector<CLSID> found;
    CComPtr<ICatInformation> information;
    // EXPECT is used because ASSERT cannot return from a function with a result; the null check
    // below then stops the helper instead.
    EXPECT_EQ(information.CoCreateInstance(CLSID_StdComponentCategoriesMgr), S_OK);
    if (!information) return found;
    CComPtr<IEnumCLSID> classes;
    // One implemented category is asked for. The count of -1 with a null list means that required
    // categories are not filtered on.
    EXPECT_EQ(information->EnumClassesOfCategories(1, &category, ULONG(-1), nullptr, &classes), S_OK);
    CLSID clsid;
    ULONG fetched = 0;
    while (classes->Next(1, &clsid, &fetched) == S_OK) found.push_back(clsid);
    return found;
  }
};

TEST_F(SampleServer, RegistersCreatesIsFoundByCategoryAndUnloads) {
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);

  ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
  // CallExport's FreeLibrary was the last hold, so registering leaves nothing loaded.
  EXPECT_FALSE(platform::IsLibraryLoaded(kServer));

  std::vector<CLSID> plugins = ClassesOf(CATID_SamplePlugins);
  ASSERT_EQ(plugins.size(), 1u);
  EXPECT_EQ(plugins[0], CLSID_SampleCounter);
  // A class id passed as a category finds nothing, which shows that the search matches the
  // category and does not just list registered classes.
  EXPECT_TRUE(ClassesOf(CLSID_SampleCounter).empty());

  ISampleCounter* counter = nullptr;
  ASSERT_EQ(CoCreateInstance(plugins[0], nullptr, CLSCTX_ALL, __uuidof(ISampleCounter),
                             reinterpret_cast<void**>(&counter)),
            S_OK);
  ASSERT_NE(counter, nullptr);
  LONG total = 0;
  // The total runs on between calls: 0 + 5 = 5, then 5 - 2 = 3.
  counter->Add(5, &total);
  counter->Add(-2, &total);
  EXPECT_EQ(total, 3);
  BSTR name = nullptr;
  ASSERT_EQ(counter->GetName(&name), S_OK);
  EXPECT_EQ(std::u16string(name), u"Sample counter");
  SysFreeString(name);
  IClassFactory* notServed = nullptr;
  EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&notServed)), E_NOINTERFACE);
  EXPECT_EQ(notServed, nullptr);

  // A living object keeps the library loaded; the last Release lets it go.
  EXPECT_TRUE(platform::IsLibraryLoaded(kServer));
  CoFreeUnusedLibraries();
  EXPECT_TRUE(platform::IsLibraryLoaded(kServer));
  // Goes from one reference to two, so the Releases return 1 and then 0, and only the second one
  // ends the object.
  counter->AddRef();
  EXPECT_EQ(counter->Release(), 1u);
  EXPECT_EQ(counter->Release(), 0u);
  CoFreeUnusedLibraries();
  EXPECT_FALSE(platform::IsLibraryLoaded(kServer));

  // A locked server stays loaded without objects; creating again reloads an unloaded one.
  CComPtr<IClassFactory> factory;
  // The library was unloaded just above, so this call loads it again.
  ASSERT_EQ(CoGetClassObject(CLSID_SampleCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  factory->LockServer(TRUE);
  // The factory's own reference also counts as a lock, so it has to go before the check can show
  // that LockServer alone keeps the library.
  factory.Release();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(platform::IsLibraryLoaded(kServer));
  ASSERT_EQ(CoGetClassObject(CLSID_SampleCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  CComPtr<IUnknown> outer;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&outer)), S_OK);
  void* aggregated = nullptr;
  // IID_IUnknown is the one interface that COM lets an aggregating caller ask for, so the refusal
  // can only come from the outer object.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
  // The object, the explicit lock and the factory reference each hold the library; all three must
  // go before it can unload.
  outer.Release();
  factory->LockServer(FALSE);
  factory.Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(platform::IsLibraryLoaded(kServer));

  ASSERT_EQ(CallExport("DllUnregisterServer"), S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_TRUE(ClassesOf(CATID_SamplePlugins).empty());
}

TEST_F(SampleServer, CreationFailuresReportWhy) {
  // Each row registers a path, asks for a context and names the error expected. A null path stands
  // for the platform library, which is looked up at run time.
  struct Case {
    const char* registeredPath;
    DWORD context;
    HRESULT expected;
  } cases[] = {
      {kServer, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
      {"/nonexistent/server.so", CLSCTX_INPROC_SERVER, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      // The test program's own platform library loads but exports no DllGetClassObject.
      {nullptr, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
  };
  std::string platformLibrary = platform::ModulePath(reinterpret_cast<const void*>(&CoCreateInstance));
  for (const Case& c : cases) {
    const char* path = c.registeredPath ? c.registeredPath : platformLibrary.c_str();
    SCOPED_TRACE(path);
    RegisterPath(path);
    // Reset for each row, so each failure has to clear the pointer itself.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_SampleCounter, nullptr, c.context, IID_IUnknown, &object), c.expected);
    EXPECT_EQ(object, nullptr);
  }
}

TEST_F(SampleServer, ThreadsMustInitialiseAndKeepTheirModel) {
  // SetUp already made this thread apartment-threaded. Asking for the same model again gives
  // S_FALSE and counts, while the refused change of model does not count. One CoUninitialize
  // therefore balances both lines and leaves SetUp's for TearDown.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();

  HRESULT uninitialised = S_OK, afterInit = S_OK, afterUninit = S_OK;
  // COM is initialised per thread, so this one starts without it although the fixture's thread has
  // it. The results are kept in locals and checked after the join.
  std::thread([&] {
    void* object = nullptr;
    uninitialised = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IID_ICatRegister, &object);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    afterInit = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IID_ICatRegister, &object);
    // Released before CoUninitialize, while COM is still there for the object.
    if (object) static_cast<IUnknown*>(object)->Release();
    CoUninitialize();
    object = nullptr;
    afterUninit = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_ALL, IID_ICatRegister, &object);
  }).join();
  EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);
  EXPECT_EQ(afterInit, S_OK);
  EXPECT_EQ(afterUninit, CO_E_NOTINITIALIZED);
}

}  // namespace
