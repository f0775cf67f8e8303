// The registry store: two hive files, loaded whole, changed under a lock and replaced atomically (the
// file format is in registry_hive.h).
#include "platform/base/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/registry_hive.h"
#include "platform/base/userfolders.h"
#include "platform/base/systemkeys.h"
#include "platform/base/replacefile.h"

namespace {

using namespace platform::hive;

// ---- Hive files ----

std::string UserHiveFile() { return platform::Cp1252ToUtf8(platform::UserSettingsFolder()) + "user.reg"; }

std::string MachineHiveFile() { return platform::Cp1252ToUtf8(platform::MachineSettingsFolder()) + "machine.reg"; }

LONG ErrnoCode(int err) { return static_cast<LONG>(platform::Win32ErrorFromErrno(err)); }

// Creates a folder together with its missing parents, outermost first. For "/a/b/c" with just "/a"
// present, the recursion stops at "/a", then makes "/a/b" and "/a/b/c". EEXIST counts as success
// because another process may create the same folder between the stat and the mkdir.
bool MakeKeyFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeKeyFolders(folder.substr(0, slash))) return false;
  return ::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

// One hive file with its parsed tree in memory. Readers go through Current, which reloads when the
// file has changed, and writers through Modify, which reloads in any case. Both can rebuild the
// tree, so a Key pointer got from it must not be kept past the next call. The class does no
// locking between threads; its callers hold g_registryMutex.
class Hive {
 public:
  // `mode`: permissions of the hive file; the user's hive is for the user's eyes only.
  Hive(std::string file, mode_t mode) : m_file(std::move(file)), m_mode(mode) {}
  ~Hive() {
    if (m_fd >= 0) ::close(m_fd);
  }

  // The hive as on disk now (loaded again when the file was replaced since).
  LONG Current(Key** root) {
    if (!IsFresh()) {
      LONG rc = Load();
      if (rc != ERROR_SUCCESS) return rc;
    }
    *root = &m_root;
    return ERROR_SUCCESS;
  }

  // Loads the hive under the writers' lock, lets `change` work on it and writes it back when `change`
  // succeeded and set `changed`. A failure leaves the file as it was.
  LONG Modify(const std::function<LONG(Key& root, bool& changed)>& change) {
    size_t slash = m_file.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : m_file.substr(0, slash);
    if (!MakeKeyFolders(folder)) return ErrnoCode(errno);
    // The lock is a file of its own because Save puts a new file in the hive's place: flock
    // belongs to the opened file, so a lock on the hive itself would stay with the replaced one.
    // Closing the descriptor at the end releases it.
    int lock = ::open((m_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0) return ErrnoCode(errno);
    while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Loads even when the cache looks fresh, so that `change` starts from what the last writer
    // left and Save does not overwrite that writer's work.
    LONG rc = Load();
    bool changed = false;
    // `change` must set `changed` as soon as it touches the tree, even if it fails later: the flag
    // decides both whether to save and whether the cached tree is thrown away after a failure.
    if (rc == ERROR_SUCCESS) rc = change(m_root, changed);
    if (rc == ERROR_SUCCESS && changed) rc = Save();
    // A change refused half-way, or not written, must not stay in memory as if it were on disk.
    if (rc != ERROR_SUCCESS && changed) m_loaded = false;
    ::close(lock);
    return rc;
  }

  // The modification time of the hive file, so the keys of one hive share it; zero when there is
  // no file. FILETIME counts steps of 100 nanoseconds from 1601: 2 seconds and 500 nanoseconds
  // become 20000000 + 5, plus the distance from 1601 to 1970.
  FILETIME WriteTime() const {
    FILETIME ft{0, 0};
    if (m_fd < 0) return ft;
    ULONGLONG t = static_cast<ULONGLONG>(m_stat.st_mtim.tv_sec) * 10000000ULL +
                  static_cast<ULONGLONG>(m_stat.st_mtim.tv_nsec) / 100 + 116444736000000000ULL;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
  }

 private:
  // The loaded file stays open, so its inode cannot be reused by a later replacement: a different inode
  // (or size or time, for a file edited in place) at the path means the hive changed.
  bool IsFresh() const {
    if (!m_loaded) return false;
    struct stat st;
    // With no file at the path, the cache is current just when it was also loaded from no file;
    // otherwise the hive has been removed since and must be loaded again.
    if (::stat(m_file.c_str(), &st) != 0) return m_fd < 0;
    return m_fd >= 0 && st.st_dev == m_stat.st_dev && st.st_ino == m_stat.st_ino && st.st_size == m_stat.st_size &&
           st.st_mtim.tv_sec == m_stat.st_mtim.tv_sec && st.st_mtim.tv_nsec == m_stat.st_mtim.tv_nsec;
  }

  LONG Load() {
    int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      // A hive that does not exist yet is an empty one, not an error. Other failures return before
      // the cached tree or the descriptor is touched.
      if (errno != ENOENT) return ErrnoCode(errno);
      Replace(-1);
      m_root.values.clear();
      m_root.subkeys.clear();
      m_loaded = true;
      return ERROR_SUCCESS;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // errno is saved first because close may overwrite it.
        int err = errno;
        ::close(fd);
        return ErrnoCode(err);
      }
      if (n == 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    // Hands the descriptor over to the object, which keeps it open for IsFresh; from here on it
    // must not be closed in this method.
    Replace(fd);
    ParseHive(text, m_root);
    m_loaded = true;
    return ERROR_SUCCESS;
  }

  // Replaces the hive file whole. The writers' lock is held, so the file at the path afterwards is this one.
  LONG Save() {
    if (!platform::ReplaceLocalFile(m_file, FormatHive(m_root), static_cast<int>(m_mode)))
      return static_cast<LONG>(GetLastError());
    // Takes the new file's identity, so that our own write does not look like someone else's
    // change. Should the open fail, m_fd is -1 while the file exists, which makes IsFresh answer
    // false and the next read load again.
    Replace(::open(m_file.c_str(), O_RDONLY | O_CLOEXEC));
    return ERROR_SUCCESS;
  }

  // Takes ownership of `fd` and closes the one held before. With -1 the old m_stat stays behind,
  // which does no harm as its readers check m_fd first.
  void Replace(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    if (fd >= 0) ::fstat(fd, &m_stat);
  }

  std::string m_file;
  mode_t m_mode;
  Key m_root;
  bool m_loaded = false;
  int m_fd = -1;  // the file the hive was loaded from or last written to
  struct stat m_stat {};
};

// ---- Handles ----

struct OpenKey {
  // Not owned: the hive belongs to g_hives, which outlives the open keys.
  Hive* hive;
  // A handle keeps a path, not a Key pointer, because reloading rebuilds the tree. A key that is
  // deleted and created again under the same path is therefore reached again by an old handle.
  std::string path;  // below the hive's root, components as stored
  // The rights asked for when the key was opened. Opening stores them without a check; the later
  // calls test the bit they need.
  REGSAM access;
  // Set for the predefined roots and for handles opened on such a root itself. Their key may be
  // missing from the hive without counting as deleted, and it cannot be deleted.
  bool predefined;
};

// Guards the two containers below as well as the cached trees of the hives, among the threads of
// this process; other processes are kept out by the lock file in Hive::Modify. It is not
// recursive, so SystemKeyOf, which takes it, must be called before the caller locks.
std::mutex g_registryMutex;
std::map<std::string, std::unique_ptr<Hive>> g_hives;  // by file; never removed, open keys point in
// The handles now valid. Each is allocated on opening and deleted by RegCloseKey.
std::set<OpenKey*> g_open;

// Finds or creates the hive for a file. The mode counts on the first call for that file and is
// ignored afterwards. The caller holds g_registryMutex.
Hive* HiveFor(const std::string& file, mode_t mode) {
  auto& hive = g_hives[file];
  if (!hive) hive = std::make_unique<Hive>(file, mode);
  return hive.get();
}

// Turns a handle into a copy of its OpenKey; the caller holds g_registryMutex. HKEY_CLASSES_ROOT
// is no hive of its own but the Software\Classes branch of the machine hive, so a change made
// through one root shows through the other.
bool Resolve(HKEY hKey, OpenKey* out) {
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CLASSES_ROOT) {
    *out = {HiveFor(MachineHiveFile(), 0644), hKey == HKEY_CLASSES_ROOT ? "Software\\Classes" : "", KEY_ALL_ACCESS, true};
    return true;
  }
  if (hKey == HKEY_CURRENT_USER) {
    *out = {HiveFor(UserHiveFile(), 0600), "", KEY_ALL_ACCESS, true};
    return true;
  }
  OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
  // The handle is looked up by its address before it is dereferenced, so a closed or made-up value
  // is refused without reading through it.
  if (!hKey || !g_open.count(key)) return false;
  *out = *key;
  return true;
}

// The key a handle stands for, for reading. A predefined key that does not exist yet (Software\Classes in
// a new hive) reads as empty.
LONG KeyForRead(const OpenKey& handle, Key** key) {
  // Shared by the calls that find a predefined key missing, which is possible because they hold
  // g_registryMutex. It is emptied before each use and is not part of a hive, so nothing put into
  // it would be saved.
  static Key empty;
  Key* root;
  LONG rc = handle.hive->Current(&root);
  if (rc != ERROR_SUCCESS) return rc;
  *key = FindPath(*root, handle.path);
  if (*key) return ERROR_SUCCESS;
  // The path was there when the handle was opened, so the key has been deleted since, by this
  // process or another.
  if (!handle.predefined) return ERROR_KEY_DELETED;
  empty.values.clear();
  empty.subkeys.clear();
  *key = &empty;
  return ERROR_SUCCESS;
}

// The same within Hive::Modify; a predefined key is created when missing.
Key* KeyForChange(Key& root, const OpenKey& handle, bool& changed) {
  // CreatePath reports through `changed` that it added something, so the new path is saved even if
  // the caller then changes nothing else.
  return handle.predefined ? CreatePath(root, handle.path, &changed) : FindPath(root, handle.path);
}

// Copies a name with its terminator into a buffer of *size characters; false when it does not fit.
bool CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
  // On entry *size counts the terminator, on return it does not: "Font" needs room for 5 and gives
  // back 4. When the name does not fit, *size is left as it was, unlike in GiveData.
  if (name.size() + 1 > *size) return false;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return true;
}

// Gives a value's type and data as RegQueryValueEx does.
LONG GiveData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (type) *type = value.type;
  if (!dataSize) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(value.data.size());
  // Nothing is copied in part: a 10-byte value and a 4-byte buffer give ERROR_MORE_DATA with
  // *dataSize set to 10, so the caller can retry. Without a buffer the size alone is given, as a
  // success.
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, value.data.data(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

// The root's path is empty, and joining to it must not put a backslash in front.
std::string JoinKeyPath(const std::string& path, const std::string& name) { return path.empty() ? name : path + '\\' + name; }

namespace systemkeys = platform::systemkeys;

// The key of the system (systemkeys.h) that a key and subkey name, if any.
systemkeys::Kind SystemKeyOf(HKEY hKey, LPCSTR subKey) {
  // Takes the mutex itself and releases it on return. Callers use the result as a condition, which
  // relies on kNone being zero.
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return systemkeys::kNone;
  // Uses find rather than HiveFor, so asking does not create an entry. If the machine hive is not
  // in the map, the handle cannot belong to it.
  auto machine = g_hives.find(MachineHiveFile());
  if (machine == g_hives.end() || handle.hive != machine->second.get()) return systemkeys::kNone;
  std::string path = handle.path;
  for (std::string_view part : SplitPath(subKey ? subKey : "")) path = JoinKeyPath(path, std::string(part));
  return systemkeys::KindOf(path);
}

}  // namespace

LONG RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (systemkeys::Kind kind = SystemKeyOf(hKey, subKey)) return systemkeys::Open(kind, access, result);
  if (!result) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  std::string path = handle.path;
  std::vector<std::string_view> parts = SplitPath(subKey ? subKey : "");
  for (std::string_view part : parts) {
    key = key->Sub(part);
    if (!key) return ERROR_FILE_NOT_FOUND;
    // Adds the name as the hive stores it, not as the caller spelled it, so OpenKey::path keeps
    // the stored components.
    path = JoinKeyPath(path, key->name);
  }
  // A new handle to a predefined key itself behaves as that key (it cannot be deleted, for one).
  OpenKey* opened = new OpenKey{handle.hive, path, access, handle.predefined && parts.empty()};
  g_open.insert(opened);
  *result = reinterpret_cast<HKEY>(opened);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                    PHKEY result, LPDWORD disposition) {
  if (systemkeys::Kind kind = SystemKeyOf(hKey, subKey)) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return systemkeys::Open(kind, access, result);
  }
  if (!result) return ERROR_INVALID_PARAMETER;
  // A leading backslash is refused here, whereas RegOpenKeyEx has no such test.
  if (subKey && subKey[0] == '\\') return ERROR_BAD_PATHNAME;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  std::string path;
  bool created = false;
  // Opening an existing key (the common case: settings are read through "create") needs neither the
  // writers' lock nor a write.
  Key* existing = nullptr;
  LONG rc = KeyForRead(handle, &existing);
  if (rc != ERROR_SUCCESS) return rc;
  path = handle.path;
  for (std::string_view part : SplitPath(subKey ? subKey : "")) {
    existing = existing->Sub(part);
    if (!existing) break;
    path = JoinKeyPath(path, existing->name);
  }
  // A null here means some component was not found. The path gathered so far is then incomplete
  // and is built anew inside Modify.
  if (!existing) {
    rc = handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
      Key* key = KeyForChange(root, handle, changed);
      if (!key) return ERROR_KEY_DELETED;
      // The walk starts over because Modify has reloaded the tree: `existing` and the keys found
      // before are no longer usable, and another process may have created or deleted keys in
      // between.
      path = handle.path;
      for (std::string_view part : SplitPath(subKey ? subKey : "")) {
        Key* sub = key->Sub(part);
        if (!sub) {
          // The right to create is asked for just when a component is really missing, so a handle
          // without it can still open existing keys through this call.
          if (!(handle.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
          sub = key->AddSub(part);
          // One added component is enough: with A present, creating A\B\C adds B and C and reports
          // a new key. If another process has made them all meanwhile, the key counts as existing.
          created = changed = true;
        }
        key = sub;
        path = JoinKeyPath(path, key->name);
      }
      return ERROR_SUCCESS;
    });
  }
  if (rc != ERROR_SUCCESS) return rc;
  bool self = SplitPath(subKey ? subKey : "").empty();
  OpenKey* opened = new OpenKey{handle.hive, path, access, handle.predefined && self};
  g_open.insert(opened);
  *result = reinterpret_cast<HKEY>(opened);
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
  if (systemkeys::Owns(hKey)) return systemkeys::Close(hKey);
  // The predefined roots are not in g_open, so closing them succeeds and does nothing.
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey* key = reinterpret_cast<OpenKey*>(hKey);
  // The erase doubles as the validity check: a handle not in the set is refused before it could be
  // deleted.
  if (!g_open.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (systemkeys::Owns(hKey)) return systemkeys::Query(hKey, valueName, type, data, dataSize);
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  // A null name and an empty one both mean the key's default value.
  const Value* value = key->FindValue(valueName ? valueName : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  return GiveData(*value, type, data, dataSize);
}

LONG RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (systemkeys::Owns(hKey)) return systemkeys::Set(hKey, valueName, type, data, size);
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string name = valueName ? valueName : "";
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  return handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
    Key* key = KeyForChange(root, handle, changed);
    if (!key) return ERROR_KEY_DELETED;
    if (Value* value = key->FindValue(name)) {
      // Storing the same data again leaves `changed` alone, so the file is not rewritten and other
      // processes need not load it again.
      if (value->type == type && value->data == bytes) return ERROR_SUCCESS;
      value->type = type;
      value->data = bytes;
    } else {
      // New values go to the end and replaced ones keep their place, so RegEnumValue lists them in
      // the order they were added.
      key->values.push_back(Value{name, type, bytes});
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR valueName) {
  if (systemkeys::Owns(hKey)) return systemkeys::Delete(hKey, valueName);
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::string name = valueName ? valueName : "";
  return handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
    // Uses FindPath, not KeyForChange, because a deletion should not create a missing predefined
    // key just to find nothing in it.
    Key* key = FindPath(root, handle.path);
    if (!key) return handle.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
      if (SameName(it->name, name)) {
        // The erase invalidates the iterator, so the loop ends here. Later values move down by
        // one: after value 0 is deleted, the former value 1 is found at index 0.
        key->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKey(HKEY hKey, LPCSTR subKey) {
  // The system's keys are not the registry's to delete.
  if (systemkeys::Owns(hKey) || SystemKeyOf(hKey, subKey)) return ERROR_ACCESS_DENIED;
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  std::vector<std::string_view> parts = SplitPath(subKey);
  // An empty subkey name means the key of the handle itself, which is allowed for an ordinary key
  // but not for a predefined one.
  if (parts.empty() && handle.predefined) return ERROR_ACCESS_DENIED;
  std::string target = handle.path;
  for (std::string_view part : parts) target = JoinKeyPath(target, std::string(part));
  return handle.hive->Modify([&](Key& root, bool& changed) -> LONG {
    if (!FindPath(root, handle.path)) return handle.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
    // The parts are views into `target`, which must stay unchanged while they are used. The list
    // is not empty: a handle that is not predefined has a path, and a predefined one got past the
    // check above with at least one part.
    std::vector<std::string_view> all = SplitPath(target);
    Key* parent = &root;
    // Stops one short of the end to reach the parent. With the handle at Software\Tools and the
    // subkey Recent, the loop walks to Tools, and Recent is then removed from its subkeys.
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      parent = parent->Sub(all[i]);
      if (!parent) return ERROR_FILE_NOT_FOUND;
    }
    for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
      if (!SameName((*it)->name, all.back())) continue;
      // A key with subkeys is not deleted, so a caller has to remove a tree from the leaves up.
      // The key's values go with it.
      if (!(*it)->subkeys.empty()) return ERROR_ACCESS_DENIED;
      parent->subkeys.erase(it);
      changed = true;
      return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass, LPDWORD classSize,
                  LPFILETIME lastWriteTime) {
  // The system's keys are treated as having no subkeys, so an enumeration ends at once.
  if (systemkeys::Owns(hKey)) return ERROR_NO_MORE_ITEMS;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  // The index counts in the hive as it is at this call. Keys added or deleted between calls, also
  // by another process, can make an enumeration skip or repeat some.
  if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  if (!CopyName(key->subkeys[index]->name, name, nameSize)) return ERROR_MORE_DATA;
  if (keyClass && classSize && *classSize) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  if (lastWriteTime) *lastWriteTime = handle.hive->WriteTime();
  return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize) {
  if (systemkeys::Owns(hKey)) return systemkeys::Enumerate(hKey, index, valueName, valueNameSize, type, data, dataSize);
  if (!valueName || !valueNameSize) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& value = key->values[index];
  if (!CopyName(value.name, valueName, valueNameSize)) return ERROR_MORE_DATA;
  // By now the name and its length have been handed out. After ERROR_MORE_DATA for the data, a
  // caller must set the name size again before retrying: "Width" has turned it into 5, and the
  // copy needs 6.
  return GiveData(value, type, data, dataSize);
}

LONG RegQueryInfoKey(HKEY hKey, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                     LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                     LPDWORD securityDescriptorSize, LPFILETIME lastWriteTime) {
  if (systemkeys::Owns(hKey)) {
    if (keyClass && classSize && *classSize) keyClass[0] = 0;
    // Clears the counts that systemkeys::Info is not given; the three about values are passed on
    // to it.
    for (LPDWORD zero : {classSize, subKeys, maxSubKeyLength, maxClassLength, securityDescriptorSize})
      if (zero) *zero = 0;
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    return systemkeys::Info(hKey, values, maxValueNameLength, maxValueLength);
  }
  std::lock_guard<std::mutex> lock(g_registryMutex);
  OpenKey handle;
  if (!Resolve(hKey, &handle)) return ERROR_INVALID_HANDLE;
  if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  Key* key;
  LONG rc = KeyForRead(handle, &key);
  if (rc != ERROR_SUCCESS) return rc;
  if (keyClass && classSize && *classSize) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  // Name lengths are given without the terminator: with subkeys "Ab" and "Long" the result is 4,
  // and RegEnumKeyEx needs a buffer of 5. The maximum for data is in bytes. An empty key gives
  // zero for all three.
  for (const auto& sub : key->subkeys) maxSub = std::max(maxSub, static_cast<DWORD>(sub->name.size()));
  for (const Value& v : key->values) {
    maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
    maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
  }
  if (subKeys) *subKeys = static_cast<DWORD>(key->subkeys.size());
  if (maxSubKeyLength) *maxSubKeyLength = maxSub;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = static_cast<DWORD>(key->values.size());
  if (maxValueNameLength) *maxValueNameLength = maxName;
  if (maxValueLength) *maxValueLength = maxData;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  if (lastWriteTime) *lastWriteTime = handle.hive->WriteTime();
  return ERROR_SUCCESS;
}
