// The stand-in file-type server through the platform's COM: registered in the test's hives, created by
// class id, its lists read from a test profile, its failing calls, and texts freed by the caller through the
// task allocator.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/com.h"
#include "standins/filetypes/registration.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "tracescope/shell/filetypeserver.h"

namespace {

// The second EDF type has flags 2, so a flag that was dropped or left at 0 would show.
constexpr const char* kProfile =
    "[Formats]\n"
    "1=EDF|{A0BF55CD-E97E-11D1-BB8F-00001B4E6868}\n"
    "2=Nihon|second\n"
    "[EDF]\n"
    "1=European Data Format|*.edf|0\n"
    "2=Annotations only|*.edf|2\n"
    "[Nihon]\n"
    "1=Nihon EEG|*.eeg|0\n";

struct TypeEntry {
  std::string description;
  std::string pattern;
  ULONG flags;
  bool operator==(const TypeEntry&) const = default;
};

class FileTypeServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &m_malloc), S_OK);
  }
  // The interfaces are released here because the fixture's members are destroyed only after
  // TearDown, when COM is already shut down. Releasing them first also brings the server's object
  // count down before CoFreeUnusedLibraries asks whether it can unload.
  void TearDown() override {
    m_formats.Release();
    m_types.Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  // The order matters: each server object reads the profile in its constructor, so the file must
  // be written and its path registered before the objects are created. The temporary stream closes
  // at the end of its statement, which flushes the text. A test that registers again releases both
  // pointers first.
  void Register(const std::string& profileText) {
    const std::string profile = m_folder / "types.ini";
    std::ofstream(profile) << profileText;
    ASSERT_TRUE(filetypes::RegisterServer(profile));
    ASSERT_EQ(m_formats.CoCreateInstance(CLSID_KvtFileFormatList), S_OK);
    ASSERT_EQ(m_types.CoCreateInstance(CLSID_KvtFileTypeList), S_OK);
  }

  // Takes a text handed out by the server and frees it as a caller does, through the task allocator.
  std::string Take(char* text) {
    if (!text) return "<null>";
    // The block must hold the text and its terminator: "EDF" has length 3 and needs at least 4
    // bytes.
    EXPECT_GT(m_malloc->GetSize(text), std::strlen(text));
    std::string copy = text;
    m_malloc->Free(text);
    return copy;
  }

  // Every format as "name|second", the last result in *last.
  std::vector<std::string> Formats(HRESULT* last) {
    std::vector<std::string> found;
    char* name = nullptr;
    char* second = nullptr;
    // A value the server does not write, so the checks for 1 and 0 prove that Next set it.
    ULONG fetched = 7;
    while ((*last = m_formats->Next(&name, &second, &fetched)) == S_OK) {
      EXPECT_EQ(fetched, 1u);
      found.push_back(Take(name) + "|" + Take(second));
    }
    // The call that ended the loop must have cleared its outputs, whether it answered S_FALSE or
    // E_FAIL. The texts of earlier rounds were already freed by Take.
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(fetched, 0u);
    return found;
  }

  std::vector<TypeEntry> Types(HRESULT* last) {
    std::vector<TypeEntry> found;
    char* description = nullptr;
    char* pattern = nullptr;
    ULONG flags = 0;
    // Passing null for the count also covers that it is optional.
    while ((*last = m_types->Next(&description, &pattern, &flags, nullptr)) == S_OK) {
      found.push_back({Take(description), Take(pattern), flags});
    }
    return found;
  }

  // Declared before the two variables because their values are built from it, and members are
  // initialised in declaration order. All three are in place before SetUp starts COM.
  testsupport::TempFolder m_folder{"filetypes"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_folder / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_folder / "config"};
  IMalloc* m_malloc = nullptr;
  CComPtr<IKvtFileFormatList> m_formats;
  CComPtr<IKvtFileTypeList> m_types;
};

TEST_F(FileTypeServer, ListsTheFormatsAndTypesOfItsProfile) {
  Register(kProfile);
  HRESULT last = S_OK;
  ASSERT_EQ(m_formats->Reset(), S_OK);
  // The order is compared too: formats come in profile order.
  EXPECT_EQ(Formats(&last), (std::vector<std::string>{"EDF|{A0BF55CD-E97E-11D1-BB8F-00001B4E6868}", "Nihon|second"}));
  EXPECT_EQ(last, S_FALSE);
  // A reset starts the list again.
  ASSERT_EQ(m_formats->Reset(), S_OK);
  EXPECT_EQ(Formats(&last).size(), 2u);

  ASSERT_EQ(m_types->Reset("EDF"), S_OK);
  EXPECT_EQ(Types(&last), (std::vector<TypeEntry>{{"European Data Format", "*.edf", 0}, {"Annotations only", "*.edf", 2}}));
  EXPECT_EQ(last, S_FALSE);
  ASSERT_EQ(m_types->Reset("Nihon"), S_OK);
  EXPECT_EQ(Types(&last), (std::vector<TypeEntry>{{"Nihon EEG", "*.eeg", 0}}));
  // An unknown format has no list: its next fails as well.
  EXPECT_EQ(m_types->Reset("Unknown"), E_INVALIDARG);
  // The failed reset dropped the Nihon list, so nothing of it may appear here.
  EXPECT_TRUE(Types(&last).empty());
  EXPECT_EQ(last, E_FAIL);
  EXPECT_EQ(m_types->Reset(nullptr), E_POINTER);
}

TEST_F(FileTypeServer, TheNamedCallFailsAfterItsSuccessfulCalls) {
  struct Case {
    const char* call;
    int after;
  };
  // TypeNext runs twice: After=1 lets one entry through, After=0 fails on the very first call.
  for (const Case& c : {Case{"FormatReset", 1}, Case{"FormatNext", 1}, Case{"TypeReset", 1}, Case{"TypeNext", 1},
                        Case{"TypeNext", 0}}) {
    SCOPED_TRACE(std::string(c.call) + " after " + std::to_string(c.after));
    Register(std::string(kProfile) + "[Fail]\nCall=" + c.call + "\nAfter=" + std::to_string(c.after) + "\n");
    HRESULT last = S_OK;
    const std::string call = c.call;
    if (call == "FormatReset") {
      EXPECT_EQ(m_formats->Reset(), S_OK);
      EXPECT_EQ(m_formats->Reset(), E_FAIL);
    } else if (call == "FormatNext") {
      ASSERT_EQ(m_formats->Reset(), S_OK);
      // The profile has two formats; the first Next succeeds and the second fails. The E_FAIL
      // below tells this from a list that simply ended, which would give S_FALSE.
      EXPECT_EQ(Formats(&last).size(), 1u);
      EXPECT_EQ(last, E_FAIL);
    } else if (call == "TypeReset") {
      EXPECT_EQ(m_types->Reset("EDF"), S_OK);
      EXPECT_EQ(m_types->Reset("Nihon"), E_FAIL);
    } else {
      ASSERT_EQ(m_types->Reset("EDF"), S_OK);
      EXPECT_EQ(Types(&last).size(), static_cast<size_t>(c.after));
      EXPECT_EQ(last, E_FAIL);
    }
    // The other lists are untouched.
    if (call.rfind("Format", 0) == 0) {
      // The format list and the type list each hold their own catalogue and call counter, and the
      // failing kind belongs to just one of them.
      ASSERT_EQ(m_types->Reset("EDF"), S_OK);
      EXPECT_EQ(Types(&last).size(), 2u);
    } else {
      ASSERT_EQ(m_formats->Reset(), S_OK);
      EXPECT_EQ(Formats(&last).size(), 2u);
    }
    // The next case needs new objects, which read the new profile and start counting from zero.
    m_formats.Release();
    m_types.Release();
  }
}

TEST_F(FileTypeServer, AMissingOrDamagedProfileMakesEveryResetFail) {
  // In turn: a format without its second field, a flag that is no number, a flag too large for a
  // 32-bit ULONG, and an unknown call name.
  for (const char* profile : {"[Formats]\n1=NoSecondText\n", "[Formats]\n1=EDF|x\n[EDF]\n1=Desc|*.edf|two\n",
                              "[Formats]\n1=EDF|x\n[EDF]\n1=Desc|*.edf|99999999999\n",
                              "[Formats]\n1=EDF|x\n[Fail]\nCall=Everything\n"}) {
    SCOPED_TRACE(profile);
    // Creating the objects still succeeds with a damaged profile; the fault shows only at the
    // reset.
    Register(profile);
    EXPECT_EQ(m_formats->Reset(), E_FAIL);
    EXPECT_EQ(m_types->Reset("EDF"), E_FAIL);
    m_formats.Release();
    m_types.Release();
  }
  // A profile that is not there.
  ASSERT_TRUE(filetypes::RegisterServer(m_folder / "missing.ini"));
  ASSERT_EQ(m_formats.CoCreateInstance(CLSID_KvtFileFormatList), S_OK);
  EXPECT_EQ(m_formats->Reset(), E_FAIL);
  m_formats.Release();
  // A registered class without a profile value.
  ASSERT_EQ(filetypes::CallServerExport("DllUnregisterServer"), S_OK);
  ASSERT_EQ(filetypes::CallServerExport("DllRegisterServer"), S_OK);
  ASSERT_EQ(m_formats.CoCreateInstance(CLSID_KvtFileFormatList), S_OK);
  EXPECT_EQ(m_formats->Reset(), E_FAIL);
}

TEST_F(FileTypeServer, AnEmptyProfileListsNothing) {
  // An empty file is a readable profile without formats, so the reset succeeds and the list ends
  // at once with S_FALSE, unlike the E_FAIL of a damaged one.
  Register("");
  HRESULT last = S_OK;
  ASSERT_EQ(m_formats->Reset(), S_OK);
  EXPECT_TRUE(Formats(&last).empty());
  EXPECT_EQ(last, S_FALSE);
}

TEST_F(FileTypeServer, UnregisteringRemovesBothClasses) {
  Register(kProfile);
  // The pointers are emptied so that they can be used again for the creations below, which must
  // now fail.
  m_formats.Release();
  m_types.Release();
  ASSERT_EQ(filetypes::CallServerExport("DllUnregisterServer"), S_OK);
  EXPECT_EQ(m_formats.CoCreateInstance(CLSID_KvtFileFormatList), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(m_types.CoCreateInstance(CLSID_KvtFileTypeList), REGDB_E_CLASSNOTREG);
}

}  // namespace
