#include "platform/base/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"

// Handles are the loader's link maps: glibc's dlopen returns the link map of the object it loaded, dladdr1
// gives the link map of an address, and dlopen(nullptr) that of the program, so one value serves all three.

namespace {

// Entries registered while this thread's LoadLibrary is inside dlopen; they run once dlopen has returned.
thread_local std::vector<platform::LibraryEntryRegistration*>* t_pendingEntries = nullptr;

// One LoadLibrary at a time, so that a second thread never gets a library whose entry has not run yet.
// Recursive: an entry may load further libraries.
std::recursive_mutex& LoadMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

link_map* ProgramMap() {
  static link_map* const program = [] {
    link_map* map = nullptr;
    if (void* self = dlopen(nullptr, RTLD_LAZY)) dlinfo(self, RTLD_DI_LINKMAP, &map);
    return map;
  }();
  return program;
}

struct LoadedObject {
  std::string path;
  HMODULE module;
};

// The loaded objects, the program first. Walking the loader's list directly would race with libraries that
// other threads (toolkit plug-ins, media plug-ins) load and unload, so the names and an address inside each
// object are taken under the loader's lock, and each address is then asked for its object's handle (the
// loader's map of it, which is what dlopen returns). Nothing is opened: opening a library again while the
// process ends would run its initialisers a second time. An object unloaded in between is simply left out.
// The handles carry no reference, as with GetModuleHandle. The map of an address comes from the loader's
// table of object ranges (_dl_find_object), not from dladdr1, which also searches the object's symbols for
// the nearest one: with the suite's libraries loaded that search made every module path cost milliseconds.
std::vector<LoadedObject> LoadedObjects() {
  struct Seen {
    std::string name;
    const void* address;
  };
  std::vector<Seen> seen;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const void* address = nullptr;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum && !address; ++i)
          if (info->dlpi_phdr[i].p_type == PT_LOAD)
            address = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        static_cast<std::vector<Seen>*>(data)->push_back({info->dlpi_name ? info->dlpi_name : "", address});
        return 0;
      },
      &seen);
  std::vector<LoadedObject> objects;
  objects.push_back({platform::ExecutablePath(), reinterpret_cast<HMODULE>(ProgramMap())});
  for (const Seen& object : seen) {
    if (object.name.empty() || !object.address) continue;
    dl_find_object found{};
    if (_dl_find_object(const_cast<void*>(object.address), &found) != 0) continue;
    const link_map* map = found.dlfo_link_map;
    if (map && map->l_name && object.name == map->l_name)
      objects.push_back({object.name, reinterpret_cast<HMODULE>(const_cast<link_map*>(map))});
  }
  return objects;
}

// The path of a loaded module; false for a handle that is not one (a bad handle is never dereferenced).
bool PathOfModule(HMODULE module, std::string* path) {
  for (const LoadedObject& object : LoadedObjects())
    if (object.module == module) {
      *path = object.path;
      return true;
    }
  return false;
}

bool IsLoaded(HMODULE module) {
  std::string ignored;
  return PathOfModule(module, &ignored);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         platform::CompareNoCase1252(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// Whether a loaded object's path answers to a module name without a folder.
bool NameMatches(std::string_view path, std::string_view wanted) {
  std::string_view base = path.substr(path.rfind('/') + 1);
  auto same = [&](std::string_view candidate) { return platform::CompareNoCase1252(candidate, wanted) == 0; };
  if (same(base)) return true;
  size_t so = base.find(".so");
  if (so != std::string_view::npos) base = base.substr(0, so);
  if (same(base)) return true;
  return base.size() > 3 && base.substr(0, 3) == "lib" && same(base.substr(3));
}

HMODULE FindLoaded(LPCSTR moduleName) {
  std::string name = platform::Cp1252ToUtf8(moduleName);
  bool withFolder = name.find_first_of("/\\") != std::string::npos;
  std::string wanted;
  if (withFolder) {
    if (!platform::NativePath(moduleName, &wanted)) return nullptr;
  } else {
    wanted = name;
    for (std::string_view ext : {".dll", ".exe", "."})
      if (EndsWithNoCase(wanted, ext)) {
        wanted.resize(wanted.size() - ext.size());
        break;
      }
  }
  for (const LoadedObject& object : LoadedObjects())
    if (withFolder ? object.path == wanted : NameMatches(object.path, wanted)) return object.module;
  return nullptr;
}

}  // namespace

namespace {

// Why code in the file must not run: it, or a folder on its path (as given and as resolved), belongs to
// another user than root and the running one, or another user may write it (a sticky folder excepted, where
// nobody replaces what is not his). Plug-ins (drivers, repository modules, processors, add-ons) and the
// scripts beside them are named by settings and found in shared folders; code that anyone may change runs
// with the user's rights. Empty when nothing speaks against it (a missing file is the caller's to report).
std::string UnsafeToRun(const std::string& path) {
  const uid_t self = geteuid();
  auto check = [self](std::string p) -> std::string {
    while (!p.empty()) {
      struct stat st {};
      if (stat(p.c_str(), &st) != 0) return std::string();
      const bool folder = S_ISDIR(st.st_mode);
      const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(folder && (st.st_mode & S_ISVTX));
      if ((st.st_uid != 0 && st.st_uid != self) || othersWrite)
        return (folder ? "the folder " : "the file ") + p + " may be changed by other users";
      if (p == "/") break;
      const size_t slash = p.rfind('/');
      p = slash == 0 ? std::string("/") : p.substr(0, slash);
    }
    return std::string();
  };
  std::string why = check(path);
  if (why.empty()) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) why = check(resolved);
  }
  return why;
}

// TRUE when the code may run; otherwise the report, ERROR_ACCESS_DENIED and FALSE.
BOOL CheckCode(const std::string& native, const char* kind, const char* refused) {
  const std::string why = UnsafeToRun(native);
  if (why.empty()) return TRUE;
  platform::ReportFault(std::string(kind) + " " + native + " is not " + refused + ": " + why);
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// The folder of the suite's libraries (this library's own), with a trailing '/'.
std::string SuiteLibraryFolder() {
  std::string own = platform::ModulePath(reinterpret_cast<const void*>(&SuiteLibraryFolder));
  return own.substr(0, own.rfind('/') + 1);
}

// A library named the Windows way ("...\\driver.dll") that does not exist is the shared library of that name
// in the same folder ("libdriver.so", else "driver.so"); other paths stay as they are.
std::string SharedLibraryFor(const std::string& native) {
  struct stat st {};
  if (stat(native.c_str(), &st) == 0 || !EndsWithNoCase(native, ".dll")) return native;
  size_t slash = native.rfind('/');
  std::string folder = native.substr(0, slash + 1);
  std::string stem = native.substr(slash + 1, native.size() - slash - 1 - 4);
  for (const std::string& candidate : {folder + "lib" + stem + ".so", folder + stem + ".so"})
    if (stat(candidate.c_str(), &st) == 0) return candidate;
  return native;
}

}  // namespace

BOOL platform::CheckCodeFile(LPCSTR path, const char* kind, const char* refused) {
  std::string native;
  if (!path || !platform::NativePath(path, &native)) return FALSE;
  return CheckCode(native, kind, refused);
}

HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE, DWORD flags) {
  if (!fileName || !*fileName || (flags & ~DWORD{LOAD_WITH_ALTERED_SEARCH_PATH})) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string native;
  bool withFolder = std::strpbrk(fileName, "/\\") != nullptr;
  if (withFolder) {
    if (!platform::NativePath(fileName, &native)) return nullptr;
    // The loader keeps the path as given; make it absolute so that the module's path stays right after the
    // current folder changes.
    if (native[0] != '/') {
      char cwd[4096];
      if (getcwd(cwd, sizeof cwd)) native = std::string(cwd) + "/" + native;
    }
  } else {
    // A name without a folder is the suite's own library of that name: the loader's search would also look
    // in folders this program does not choose (the environment's, and the current folder, which another user
    // may share), and a library found there would run its code in this process.
    native = SuiteLibraryFolder() + platform::Cp1252ToUtf8(fileName);
  }
  native = SharedLibraryFor(native);
  struct stat st {};
  if (stat(native.c_str(), &st) != 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!CheckCode(native, "the library", "loaded")) return nullptr;

  std::lock_guard<std::recursive_mutex> lock(LoadMutex());
  std::vector<platform::LibraryEntryRegistration*> pending;
  auto* outer = t_pendingEntries;
  t_pendingEntries = &pending;
  void* handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  t_pendingEntries = outer;
  if (!handle) {
    SetLastError(stat(native.c_str(), &st) != 0 ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  for (platform::LibraryEntryRegistration* entry : pending) {
    if (!entry->Attach()) {
      dlclose(handle);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
  }
  return static_cast<HMODULE>(handle);
}

HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryEx(fileName, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!module || !procName || !IsLoaded(module)) {
    SetLastError(module ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* symbol = dlsym(module, procName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || !IsLoaded(module)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(LoadMutex());
  if (dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HMODULE GetModuleHandle(LPCSTR moduleName) {
  HMODULE module = moduleName ? FindLoaded(moduleName) : reinterpret_cast<HMODULE>(ProgramMap());
  if (!module) SetLastError(ERROR_MOD_NOT_FOUND);
  return module;
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
  std::string native = platform::ExecutablePath();
  if (module && !PathOfModule(module, &native)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::string path = platform::Utf8ToCp1252(native);
  if (path.size() >= size) {
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace platform {

std::string ExecutablePath() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  path.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return path;
}

std::string ExecutableName() {
  std::string path = ExecutablePath();
  return path.substr(path.rfind('/') + 1);
}

namespace {
std::atomic<FaultReportSink> g_faultSink{nullptr};
}

void ReportFault(const std::string& text) {
  if (FaultReportSink sink = g_faultSink.load()) {
    sink(text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", ExecutableName().c_str(), text.c_str());
}

void SetFaultReportSinkForTesting(FaultReportSink sink) { g_faultSink = sink; }

HMODULE ModuleOf(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
  return reinterpret_cast<HMODULE>(map);
}

std::string ModulePath(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return std::string();
  if (map == ProgramMap() || !info.dli_fname) return ExecutablePath();
  return info.dli_fname;
}

std::string ModuleName(HMODULE module) {
  char path[4096];
  const DWORD n = GetModuleFileName(module, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  std::string name(path, n);
  name.erase(0, name.find_last_of("/\\") + 1);
  const size_t so = name.find(".so");
  if (so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.')) {
    name.resize(so);
    if (name.size() > 3 && name.compare(0, 3, "lib") == 0) name.erase(0, 3);
  } else if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    name.resize(dot);
  }
  return name;
}

bool IsLibraryLoaded(LPCSTR moduleName) { return moduleName && FindLoaded(moduleName) != nullptr; }

LibraryEntryRegistration::LibraryEntryRegistration(LibraryEntry entry)
    : m_entry(entry), m_instance(ModuleOf(this)) {
  if (t_pendingEntries) {
    t_pendingEntries->push_back(this);
    return;
  }
  if (!Attach()) {
    ReportFault("the library " + ModulePath(this) + " failed to initialise");
    _exit(1);
  }
}

LibraryEntryRegistration::~LibraryEntryRegistration() {
  if (m_attached) m_entry(m_instance, DLL_PROCESS_DETACH, nullptr);
}

bool LibraryEntryRegistration::Attach() {
  m_attached = m_entry(m_instance, DLL_PROCESS_ATTACH, nullptr) != FALSE;
  if (!m_attached) m_entry(m_instance, DLL_PROCESS_DETACH, nullptr);
  return m_attached;
}

}  // namespace platform
