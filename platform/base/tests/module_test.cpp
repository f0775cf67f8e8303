/*
 * Exercises the platform's Windows-style module calls on Linux shared libraries, mostly with one
 * helper library that reports on itself through its exported functions and through marker files.
 * The tests share process-wide state: the set of loaded libraries, the environment variables that
 * steer the helper, the current folder and the fault report sink. Each test therefore has to give
 * back what it takes. A handle that is not freed would keep the helper loaded and break the tests
 * that expect to start or end without it.
 */
#include "platform/base/module.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"

namespace {

// Must stay above kLibrary, which points into this string's buffer: objects of one source file are
// initialised in the order of their definitions.
const std::string kLibraryPath = testsupport::BuildLibrary("platform_base_modulelib_helper");
const char* const kLibrary = kLibraryPath.c_str();

// The cast checks nothing, so the caller must name the function's exact type. A missing name gives
// a null pointer, which must not be called.
template <typename Function>
Function Lookup(HMODULE module, LPCSTR name) {
  return reinterpret_cast<Function>(GetProcAddress(module, name));
}

// The string is built from the returned length, so a call that fails with 0 gives an empty string.
// Its address also serves below as a piece of code known to lie in the test program itself.
std::string FileNameOf(HMODULE module) {
  char buffer[4096];
  DWORD n = GetModuleFileName(module, buffer, sizeof buffer);
  return std::string(buffer, n);
}

// m_folder is initialised from m_temp and so has to be declared after it.
class Modules : public ::testing::Test {
 protected:
  testsupport::TempFolder m_temp{"modules"};
  std::string m_folder = m_temp.path();
};

TEST_F(Modules, LibraryLoadedByPathRunsItsEntryAndExposesItsFunctions) {
  // Holds only if no earlier test has left the helper loaded; otherwise the count of entry calls
  // below would prove nothing.
  ASSERT_FALSE(platform::IsLibraryLoaded("platform_base_modulelib_helper"));
  HMODULE module = LoadLibrary(kLibrary);
  ASSERT_NE(module, nullptr);
  auto add = Lookup<int (*)(int, int)>(module, "HelperAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // The entry ran once, with the same handle that LoadLibrary returned.
  EXPECT_EQ(Lookup<HINSTANCE (*)()>(module, "HelperInstance")(), module);
  // The second load gives the same handle but takes another reference. There are now two, so two
  // FreeLibrary calls are needed below, while the entry's call count stays at 1.
  EXPECT_EQ(LoadLibrary(kLibrary), module);
  EXPECT_EQ(Lookup<int (*)()>(module, "HelperAttachCalls")(), 1);

  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  // Unloaded (and detached) only when the last reference goes.
  std::string marker = m_folder + "/detached";
  // Once the library is unloaded it can no longer be asked anything, so it is given a path
  // beforehand, and the file appearing there shows that the detach ran.
  Lookup<void (*)(const char*)>(module, "HelperSetDetachMarker")(marker.c_str());
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(platform::IsLibraryLoaded("platform_base_modulelib_helper"));
  EXPECT_FALSE(std::filesystem::exists(marker));
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(platform::IsLibraryLoaded("platform_base_modulelib_helper"));
  EXPECT_TRUE(std::filesystem::exists(marker));
  // Both references are gone, so the old handle no longer names a module and a third call must
  // report failure.
  EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(Modules, PathsAndHandlesOfLoadedModules) {
  HMODULE module = LoadLibrary(kLibrary);
  ASSERT_NE(module, nullptr);
  char own[4096];
  Lookup<void (*)(char*, size_t)>(module, "HelperOwnPath")(own, sizeof own);
  EXPECT_EQ(std::string(own), kLibrary);
  EXPECT_EQ(FileNameOf(module), kLibrary);
  // One module answers to its bare name, to a Windows file name in another case, to its Linux file
  // name and to its full path.
  for (LPCSTR name : {"platform_base_modulelib_helper", "PLATFORM_BASE_MODULELIB_HELPER.DLL",
                      "libplatform_base_modulelib_helper.so", kLibrary})
    EXPECT_EQ(GetModuleHandle(name), module) << name;

  std::string platformPath = platform::ModulePath(reinterpret_cast<const void*>(&platform::NativePath));
  EXPECT_EQ(std::filesystem::path(platformPath).filename(), "libplatform_base.so");
  EXPECT_EQ(GetModuleHandle("platform_base"), platform::ModuleOf(reinterpret_cast<const void*>(&platform::NativePath)));

  // The program itself.
  HMODULE program = GetModuleHandle(nullptr);
  EXPECT_EQ(platform::ModuleOf(reinterpret_cast<const void*>(&FileNameOf)), program);
  EXPECT_EQ(GetModuleHandle("platform_base_tests.exe"), program);
  EXPECT_EQ(FileNameOf(nullptr), platform::ExecutablePath());
  EXPECT_EQ(platform::ExecutableName(), "platform_base_tests");
  EXPECT_EQ(platform::ModuleName(nullptr), "platform_base_tests");
  EXPECT_EQ(platform::ModuleName(module), "platform_base_modulelib_helper");
  EXPECT_TRUE(std::filesystem::equivalent(platform::ExecutablePath(), "/proc/self/exe"));

  // A name that does not fit is cut; the result is the buffer's size.
  char small[5] = "####";
  // Five bytes hold four characters of the path and the terminating null. The result 5, equal to
  // the buffer's size, tells a cut name from one that fits, whose length would be at most 4.
  EXPECT_EQ(GetModuleFileName(module, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), std::string(kLibrary).substr(0, 4));

  // The address of a local variable lies in no module, so it stands for an invalid handle.
  int notAModule = 0;
  EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(&notAModule), small, sizeof small), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(GetModuleHandle("no_such_library"), nullptr);
  FreeLibrary(module);
}

TEST_F(Modules, WindowsLibraryNamesFindTheSharedLibrary) {
  struct Case {
    const char* link;
    const char* asked;
    const char* name;
  } cases[] = {{"libModHelper.so", "ModHelper.dll", "ModHelper"}, {"Other.so", "Other.DLL", "Other"}};
  // The first case needs both "lib" put in front and the ending replaced, the second only the
  // ending, here in capitals.
  for (const Case& c : cases) {
    std::filesystem::create_symlink(kLibrary, m_folder + "/" + c.link);
    HMODULE module = LoadLibrary((m_folder + "/" + c.asked).c_str());
    ASSERT_NE(module, nullptr) << c.asked;
    EXPECT_EQ(Lookup<int (*)(int, int)>(module, "HelperAdd")(1, 1), 2);
    // The name the suite gives the module: without "lib" and ".so".
    EXPECT_EQ(platform::ModuleName(module), c.name);
    // Both links lead to the same file, which the dynamic loader treats as one library while it is
    // loaded. Without this call the second round could get the first round's module.
    FreeLibrary(module);
  }
}

TEST_F(Modules, LoadFailures) {
  std::string text = m_folder + "/notalibrary.so";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // it is loaded.
  std::ofstream(text) << "plain text";
  struct Case {
    std::string path;
    const char* refuse;
    DWORD error;
  } cases[] = {
      {m_folder + "/missing.so", nullptr, ERROR_MOD_NOT_FOUND},
      {m_folder + "/missing.dll", nullptr, ERROR_MOD_NOT_FOUND},
      {"no_such_library_anywhere.so", nullptr, ERROR_MOD_NOT_FOUND},
      {text, nullptr, ERROR_BAD_EXE_FORMAT},
      {kLibrary, "1", ERROR_DLL_INIT_FAILED},  // the entry refuses: the library is unloaded again
  };
  for (const Case& c : cases) {
    if (c.refuse) setenv("MODULE_HELPER_REFUSE", c.refuse, 1);
    // Cleared so that an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
    // Unset within the round, or every later load of the helper in this process would be refused
    // too.
    unsetenv("MODULE_HELPER_REFUSE");
  }
  EXPECT_FALSE(platform::IsLibraryLoaded("platform_base_modulelib_helper"));
}

// A name without a folder names the suite's own library: one of the suite's library folder loads by it; one
// that another user put into the shared current folder is not loaded (nothing of it runs), nor is a
// system library, which the loader's search would have found.
TEST_F(Modules, NamesWithoutAFolderAreTheSuitesLibrariesOnly) {
  const std::string shared = m_folder + "/shared";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms(0777));
  // A copy of a working library: the refusal cannot come from a file that would not load anyway.
  std::filesystem::copy_file(kLibrary, shared + "/libplanted.so");
  const std::string mark = m_folder + "/loaded";
  ASSERT_EQ(setenv("MODULE_HELPER_LOAD_MARK", mark.c_str(), 1), 0);
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process. The loop below uses EXPECT, not ASSERT, so a
  // failure there still reaches the line that restores it.
  std::filesystem::current_path(shared);
  for (LPCSTR name : {"libplanted.so", "planted.dll", "PLANTED", "libm.so.6"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(mark));
  std::filesystem::current_path(before);

  HMODULE byPath = LoadLibrary(kLibrary);
  ASSERT_NE(byPath, nullptr);
  // The same variable does produce the mark when the helper loads, which gives the mark's absence
  // above its meaning.
  EXPECT_TRUE(std::filesystem::exists(mark));
  unsetenv("MODULE_HELPER_LOAD_MARK");
  for (LPCSTR name : {"platform_base_modulelib_helper.dll", "libplatform_base_modulelib_helper.so"}) {
    HMODULE byName = LoadLibrary(name);
    EXPECT_EQ(byName, byPath) << name;
    // Gives back only the reference taken by name; byPath keeps the library loaded for the next
    // round.
    if (byName) FreeLibrary(byName);
  }
  FreeLibrary(byPath);
}

// Collects the reports where a lambda without captures can reach them.
std::string& FaultReports() {
  static std::string reports;
  return reports;
}

// A library that others may change, or that lies in a folder others may write, is refused with a report; a
// private copy loads. A sticky folder (as /tmp) is no reason to refuse.
TEST_F(Modules, LibrariesOthersMayChangeAreRefused) {
  std::filesystem::create_directory(m_folder + "/shared");
  std::filesystem::create_directory(m_folder + "/sticky");
  const std::string privateCopy = m_folder + "/private.so", shared = m_folder + "/shared/lib.so",
                    writable = m_folder + "/writable.so", sticky = m_folder + "/sticky/lib.so";
  for (const std::string& copy : {privateCopy, shared, writable, sticky}) std::filesystem::copy_file(kLibrary, copy);
  std::filesystem::permissions(m_folder + "/shared", std::filesystem::perms(0775));
  std::filesystem::permissions(m_folder + "/sticky", std::filesystem::perms(01777));
  // Each case has a single reason: this file is writable by others (the last 7 of 0757) in a
  // private folder, while the shared folder is writable by its group (the middle 7 of 0775).
  std::filesystem::permissions(writable, std::filesystem::perms(0757));
  // The sink stays in place for the whole process until it is reset at the end of the test.
  platform::SetFaultReportSinkForTesting([](const std::string& text) { FaultReports() += text + "\n"; });
  struct Case {
    std::string path;
    const char* reason;  // null: loads
  } cases[] = {
      {privateCopy, nullptr},
      {sticky, nullptr},
      {shared, "the folder "},
      {writable, "the file "},
  };
  for (const Case& c : cases) {
    FaultReports().clear();
    SetLastError(0);
    HMODULE module = LoadLibrary(c.path.c_str());
    if (c.reason == nullptr) {
      EXPECT_NE(module, nullptr) << c.path;
      EXPECT_EQ(FaultReports(), "") << c.path;
      if (module) FreeLibrary(module);
      continue;
    }
    EXPECT_EQ(module, nullptr) << c.path;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.path;
    EXPECT_NE(FaultReports().find(c.reason), std::string::npos) << FaultReports();
    EXPECT_NE(FaultReports().find("may be changed by other users"), std::string::npos) << FaultReports();
  }
  // A link in a private folder to a library in a shared one is judged by where it leads.
  std::filesystem::create_symlink(shared, m_folder + "/link.so");
  EXPECT_EQ(LoadLibrary((m_folder + "/link.so").c_str()), nullptr);

  // Scripts and programs that the suite starts from such folders pass the same check first.
  const std::string script = m_folder + "/shared/Load.bat", own = m_folder + "/Load.bat";
  for (const std::string& path : {script, own}) std::ofstream(path) << "#!/bin/sh\n";
  FaultReports().clear();
  SetLastError(0);
  // The second and third arguments become part of the report: "the script", the path, "is not
  // started", then the reason.
  EXPECT_FALSE(platform::CheckCodeFile(script.c_str(), "the script", "started"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_NE(FaultReports().find("the script " + script + " is not started: the folder "), std::string::npos)
      << FaultReports();
  EXPECT_TRUE(platform::CheckCodeFile(own.c_str(), "the script", "started"));
  // A missing file passes, so a true result does not mean that the file exists; the caller still
  // has to handle a failed start.
  EXPECT_TRUE(platform::CheckCodeFile((m_folder + "/missing.bat").c_str(), "the script", "started"));
  platform::SetFaultReportSinkForTesting(nullptr);
}

}  // namespace
