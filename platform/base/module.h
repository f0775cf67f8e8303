// Loaded libraries ("modules") and the program's own file.
//
// An HMODULE (HINSTANCE) is the loader's handle of a loaded shared library or of the program itself; it stays
// valid while the library stays loaded. Libraries load by path (dlopen); a name without a folder names the
// suite's own library of that name, in the folder of the suite's libraries (where this library lies). Paths handed out are local (UTF-8) paths in the platform:: functions
// and Windows-1252 text in the framework-shaped ones; they keep the local '/' separators.
//
// A library runs its per-process start-up and clean-up through an entry function registered with
// DECLARE_LIBRARY_ENTRY, called as the system called a library's entry point: with DLL_PROCESS_ATTACH when
// the library is loaded and DLL_PROCESS_DETACH when it is unloaded or the process ends normally. Thread
// attach and detach are never sent. For a library loaded with LoadLibrary the entry runs after the library's
// static objects are all constructed; a FALSE answer makes LoadLibrary unload the library again (after the
// detach call) and fail with ERROR_DLL_INIT_FAILED. A library loaded otherwise (with the program, or by a
// plain dlopen elsewhere) runs its entry during its static initialisation, in the order of its object files,
// so such an entry must not rely on statics of the library's other source files; refusing there ends the
// process at once with exit code 1, as the system refused to start a program whose library would not
// initialise.
//
// The executable's file name for the registry and path helpers lives here too: GetModuleFileName with a null
// module is the program's path.
#pragma once

#include <string>

#include "platform/base/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193
#endif
#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114
#endif

// LoadLibraryEx flags. With a full path the library's dependencies are found through the library's own
// run path, which is what LOAD_WITH_ALTERED_SEARCH_PATH asked for; other flags are not supported.
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// Callers cast the result to the function's real type. void (*)() is the one function pointer type that
// converts to every other without a cast-function-type warning, which the suite's builds treat as an error.
typedef void (*FARPROC)();

// Loads the library (a Windows-shaped or local path; see paths.h) or adds a reference to it when it is
// loaded already. A name without a folder is looked for in the folder of the suite's libraries only, never
// along the loader's search path (the environment's folders, the current folder). A path ending in ".dll"
// that does not exist names the shared library "lib<name>.so" or "<name>.so" in the same folder. Null with
// ERROR_MOD_NOT_FOUND when the file is missing, ERROR_BAD_EXE_FORMAT when it is not a loadable library (or a
// library it needs is missing), ERROR_DLL_INIT_FAILED when its entry refused. A library that
// platform::CheckCodeFile refuses is not loaded: ERROR_ACCESS_DENIED, with a report on the standard error
// stream naming the reason.
HMODULE LoadLibrary(LPCSTR fileName);
HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE reserved, DWORD flags);
inline HMODULE LoadLibraryA(LPCSTR fileName) { return LoadLibrary(fileName); }
// The exported function or variable of that name; null with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Drops one reference; the library is unloaded (detach entry, destructors) when the last one goes.
BOOL FreeLibrary(HMODULE module);
// The handle of a loaded library without adding a reference; null for a library that is not loaded
// (ERROR_MOD_NOT_FOUND). Null names the program. A name without a folder is compared without case against
// the file name of each loaded library and of the program, ignoring a "lib" prefix, a ".so" suffix (with any
// version after it) and ".dll"/".exe" in the given name: "ARCHIVIST" finds ".../libArchivist.so". A name with
// a folder must be the library's path.
HMODULE GetModuleHandle(LPCSTR moduleName);
inline HMODULE GetModuleHandleA(LPCSTR moduleName) { return GetModuleHandle(moduleName); }
// The path of the library (null: of the program) in the buffer. Returns its length; a path that does not fit
// is cut to size-1 characters, size is returned and the last error is ERROR_INSUFFICIENT_BUFFER. 0 with
// ERROR_MOD_NOT_FOUND for a handle that is not a loaded library.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);
inline DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  return GetModuleFileName(module, fileName, size);
}

namespace platform {

// The program's full path and its file name (without folder), local paths.
std::string ExecutablePath();
std::string ExecutableName();

// The module that holds the code or data at the address (the program or a shared library), null when none
// does; and that module's full path (empty when none). A library finds the files beside itself with it:
//   platform::ModulePath(reinterpret_cast<const void*>(&SomeFunctionOfTheLibrary))
HMODULE ModuleOf(const void* address);
std::string ModulePath(const void* address);

// Reports a fault in how the program is put together (a library that fails to initialise, two classes under
// one name) on the standard error stream as "<program>: <text>", in every build: such a fault is the
// developer's, not the user's, and must not pass unseen. Safe during static initialisation.
void ReportFault(const std::string& text);
// Tests only: the reports go to `sink` instead of the stream (null: back to the stream).
typedef void (*FaultReportSink)(const std::string& text);
void SetFaultReportSinkForTesting(FaultReportSink sink);

// The module's name as the suite writes it in help keys and messages: the file name of the library (null: of
// the program) without its folder, the loader's "lib" prefix and ".so" with any version after it, or the
// program's file name without its extension; Windows-1252 text, as GetModuleFileName gives it. Empty for a
// handle that is not a loaded module.
std::string ModuleName(HMODULE module);

// Whether code in the file (a suite path: a library to load, a script or program to start) may run with this
// user's rights: not when the file, or a folder on its path (as given and with every link resolved), belongs
// to a user other than root and the running one or may be written by other users (a sticky folder, where
// nobody replaces another's file, excepted). LoadLibrary applies it to every library; whoever starts a script
// or program from a folder that settings name applies it first. FALSE, with ERROR_ACCESS_DENIED and a report
// "<kind> <path> is not <refused>: <reason>" (ReportFault), when it may not; FALSE with the last error of
// the path when the path has no local form. A missing file is no reason to refuse: TRUE.
BOOL CheckCodeFile(LPCSTR path, const char* kind, const char* refused);

// Whether a library of that name is loaded (the names GetModuleHandle accepts).
bool IsLibraryLoaded(LPCSTR moduleName);

typedef BOOL (*LibraryEntry)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Calls a library's entry function at load and unload (see above). Use DECLARE_LIBRARY_ENTRY, once per
// library, at namespace scope in one of its source files.
class LibraryEntryRegistration {
 public:
  explicit LibraryEntryRegistration(LibraryEntry entry);
  ~LibraryEntryRegistration();
  LibraryEntryRegistration(const LibraryEntryRegistration&) = delete;
  LibraryEntryRegistration& operator=(const LibraryEntryRegistration&) = delete;

  // For LoadLibrary: runs the attach call; on refusal runs the detach call as well.
  bool Attach();

 private:
  LibraryEntry m_entry;
  HINSTANCE m_instance;
  bool m_attached = false;
};

}  // namespace platform

#define DECLARE_LIBRARY_ENTRY(entry) \
  static platform::LibraryEntryRegistration qmLibraryEntryRegistration_(entry)
