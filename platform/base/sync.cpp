#include "platform/base/sync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/base/kernel.h"
#include "platform/base/runtimefolder.h"

namespace platform {

namespace {

// One sleeping wait; the objects it waits for notify its condition when their state changes.
struct Waiter {
  std::condition_variable cv;
};

// How often a waiter looks again at a named mutex that another process holds: flock offers no
// notification that could wake a condition variable.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// Byte of a named mutex's lock file on which every process that has the mutex open holds a read lock
// (an open-file-description lock, dropped by the system with the process); a write lock on it succeeds
// only when no other process has the mutex open. Far beyond the file's contents.
constexpr off_t kSyncPresenceOffset = off_t(1) << 40;

struct KernelState {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> handles;
  uintptr_t nextHandle = 0x1000;
  std::unordered_map<std::string, std::weak_ptr<HandleObject>> names;
  std::atomic<DWORD> nextThreadId{0x100};
};

KernelState& State() {
  // Never destroyed: threads may still end (and abandon their mutexes) while the process exits.
  static KernelState* state = [] {
    auto* s = new KernelState;
    // A child made by fork gets the lock in a usable state and opens named objects anew: the objects
    // copied from the parent share the parent's open files, and so its locks.
    ::pthread_atfork([] { State().lock.lock(); }, [] { State().lock.unlock(); },
                     [] {
                       State().lock.unlock();
                       State().names.clear();
                     });
    return s;
  }();
  return *state;
}

thread_local DWORD t_threadId = 0;

class MutexObject;

// Mutexes the thread owns, so that they can be abandoned when it ends.
struct ThreadOwnership {
  std::vector<std::shared_ptr<MutexObject>> owned;
  ~ThreadOwnership() { Kernel::ThreadEnding(); }
};
thread_local ThreadOwnership t_ownership;

class EventObject : public HandleObject {
 public:
  EventObject(bool manual, bool initial) : m_manual(manual) { m_signalled = initial; }
  void Set() {
    m_signalled = true;
    WakeWaiters();
  }
  void Reset() { m_signalled = false; }

 protected:
  bool TakeWait(const std::shared_ptr<HandleObject>&, DWORD) override {
    if (!m_manual) m_signalled = false;
    return false;
  }

 private:
  bool m_manual;
};

class SemaphoreObject : public HandleObject {
 public:
  SemaphoreObject(LONG initial, LONG maximum) : m_count(initial), m_maximum(maximum) {}
  BOOL Release(LONG count, LPLONG previous) {
    if (count > m_maximum - m_count) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
    if (previous) *previous = m_count;
    m_count += count;
    WakeWaiters();
    return TRUE;
  }

 protected:
  Probe ProbeWait(DWORD) override { return m_count > 0 ? kReady : kNotReady; }
  bool TakeWait(const std::shared_ptr<HandleObject>&, DWORD) override {
    --m_count;
    return false;
  }

 private:
  LONG m_count;
  LONG m_maximum;
};

class MutexObject : public HandleObject {
 public:
  // fd: the lock file of a named mutex, or -1.
  explicit MutexObject(int fd) : m_fd(fd) {}
  ~MutexObject() override {
    if (m_fd >= 0) ::close(m_fd);
  }

  DWORD Owner() const { return m_owner; }

  void Release() {
    if (--m_recursion > 0) return;
    m_owner = 0;
    auto& owned = t_ownership.owned;
    auto it = std::find_if(owned.begin(), owned.end(), [this](const auto& m) { return m.get() == this; });
    if (it != owned.end()) owned.erase(it);
    if (m_fd >= 0) {
      WriteMarker('0');
      UnlockFile();
    }
    WakeWaiters();
  }

  // The owner thread ended. A named mutex keeps the held marker in its file, so that the next owner in
  // any process learns of it.
  void Abandon() {
    m_owner = 0;
    m_recursion = 0;
    if (m_fd >= 0)
      UnlockFile();
    else
      m_abandoned = true;
    WakeWaiters();
  }

 protected:
  Probe ProbeWait(DWORD thread) override {
    if (m_owner == thread) return kReady;
    if (m_owner != 0) return kNotReady;
    if (m_fd < 0 || m_fileLocked) return kReady;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
      m_fileLocked = true;
      return kReady;
    }
    return kPoll;
  }

  bool TakeWait(const std::shared_ptr<HandleObject>& self, DWORD thread) override {
    if (m_owner == thread) {
      ++m_recursion;
      return false;
    }
    m_owner = thread;
    m_recursion = 1;
    t_ownership.owned.push_back(std::static_pointer_cast<MutexObject>(self));
    bool abandoned = m_abandoned;
    m_abandoned = false;
    if (m_fd >= 0) {
      char marker = 0;
      if (::pread(m_fd, &marker, 1, 0) == 1 && marker == '1') abandoned = true;
      WriteMarker('1');
    }
    return abandoned;
  }

  void UndoProbe() override {
    if (m_owner == 0 && m_fileLocked) UnlockFile();
  }

 private:
  void WriteMarker(char marker) {
    // A failed write leaves a stale marker at worst: the next owner is told of an abandonment.
    (void)!::pwrite(m_fd, &marker, 1, 0);
  }
  void UnlockFile() {
    ::flock(m_fd, LOCK_UN);
    m_fileLocked = false;
  }

  int m_fd;
  DWORD m_owner = 0;
  LONG m_recursion = 0;
  bool m_abandoned = false;
  bool m_fileLocked = false;  // this process holds the lock file
};

// The named object of that kind, or a new one made by `make`; sets the last error to 183 for an object
// that existed and to 0 for a new one. Under the kernel's lock.
template <class T, class Make>
HANDLE CreateNamed(LPCSTR name, Make make) {
  KernelState& k = State();
  if (name && *name) {
    auto it = k.names.find(name);
    if (it != k.names.end()) {
      if (auto existing = it->second.lock()) {
        if (!dynamic_cast<T*>(existing.get())) {
          SetLastError(ERROR_INVALID_HANDLE);
          return nullptr;
        }
        HANDLE h = Kernel::Insert(existing);
        if (!h) return nullptr;
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
      }
      k.names.erase(it);
    }
  }
  bool existed = false;
  std::shared_ptr<T> object = make(&existed);
  if (!object) return nullptr;
  if (name && *name) k.names[name] = object;
  HANDLE h = Kernel::Insert(object);
  if (!h) return nullptr;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Opens the lock file of a named mutex and registers this process as one that has it open. `existed`
// tells whether another process had it open already. -1 with the last error set on failure; with
// `create` false a mutex that no other process has open fails with 2.
int OpenMutexFile(LPCSTR name, bool create, bool* existed) {
  int fd = -1;
  std::string path;
  constexpr char kGlobal[] = "Global\\";
  if (std::strncmp(name, kGlobal, sizeof kGlobal - 1) == 0) {
    // Machine-wide: the lock file is shared by every user of the computer. It is made even when only opening,
    // since another user's process may hold the mutex without its file being ours to see first.
    fd = OpenMachineRuntimeFile(RuntimeObjectFileName("mutex", name + sizeof kGlobal - 1));
    if (fd < 0) return -1;
  } else {
    std::string folder;
    if (!UserRuntimeFolder(&folder)) return -1;
    path = folder + "/" + RuntimeObjectFileName("mutex", name);
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
      SetLastErrorFromErrno(errno, path.c_str());
      return -1;
    }
  }
  struct flock presence = {};
  presence.l_type = F_WRLCK;
  presence.l_whence = SEEK_SET;
  presence.l_start = kSyncPresenceOffset;
  presence.l_len = 1;
  bool alone = ::fcntl(fd, F_OFD_SETLK, &presence) == 0;
  if (alone && !create) {
    ::close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (alone) {
    // Whatever an earlier generation of the mutex left in the file is gone with it. Written before
    // others can see the mutex open, so that no owner's marker is overwritten.
    char free = '0';
    (void)!::pwrite(fd, &free, 1, 0);
  }
  // Turns the write lock into a read lock in one step, or waits out another process's brief write lock.
  presence.l_type = F_RDLCK;
  if (::fcntl(fd, F_OFD_SETLKW, &presence) != 0) {
    SetLastErrorFromErrno(errno, path.c_str());
    ::close(fd);
    return -1;
  }
  *existed = !alone;
  return fd;
}

}  // namespace

std::mutex& Kernel::Lock() { return State().lock; }

HANDLE Kernel::Insert(std::shared_ptr<HandleObject> object) {
  KernelState& k = State();
  // Handle values stay below 2^32, so that records of 32-bit fields can carry them (a device driver's data
  // event). Past that the table refuses: a billion handles later, some eighteen minutes of doing nothing
  // else at a million handles a second.
  uintptr_t value = k.nextHandle;
  if (value > 0xFFFFFFFCu) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  k.nextHandle += 4;
  k.handles.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleObject> Kernel::Lookup(HANDLE handle) {
  KernelState& k = State();
  auto it = k.handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == k.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

void Kernel::Wake(HandleObject& object) {
  for (void* w : object.m_waiters) static_cast<Waiter*>(w)->cv.notify_one();
}

DWORD Kernel::NewThreadId() { return State().nextThreadId.fetch_add(1); }

DWORD Kernel::CurrentThreadId() {
  if (t_threadId == 0) t_threadId = NewThreadId();
  return t_threadId;
}

void Kernel::AdoptThreadId(DWORD id) { t_threadId = id; }

void Kernel::ThreadEnding() {
  std::lock_guard<std::mutex> guard(Lock());
  std::vector<std::shared_ptr<MutexObject>> owned;
  owned.swap(t_ownership.owned);
  for (auto& m : owned) m->Abandon();
}

DWORD Kernel::TryTake(const std::vector<std::shared_ptr<HandleObject>>& objects, bool waitAll, DWORD thread,
                      bool* poll) {
  if (!waitAll) {
    for (size_t i = 0; i < objects.size(); ++i) {
      HandleObject::Probe p = objects[i]->ProbeWait(thread);
      if (p == HandleObject::kReady) {
        bool abandoned = objects[i]->TakeWait(objects[i], thread);
        return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
      }
      if (p == HandleObject::kPoll) *poll = true;
    }
    return WAIT_TIMEOUT;
  }
  bool all = true;
  for (const auto& o : objects) {
    HandleObject::Probe p = o->ProbeWait(thread);
    if (p == HandleObject::kPoll) *poll = true;
    if (p != HandleObject::kReady) all = false;
  }
  if (!all) {
    for (const auto& o : objects) o->UndoProbe();
    return WAIT_TIMEOUT;
  }
  DWORD result = WAIT_OBJECT_0;
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i]->TakeWait(objects[i], thread)) result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
  return result;
}

DWORD Kernel::Wait(const HANDLE* handles, DWORD count, bool waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  DWORD thread = CurrentThreadId();
  std::unique_lock<std::mutex> lock(Lock());
  std::vector<std::shared_ptr<HandleObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto o = Lookup(handles[i]);
    if (!o) return WAIT_FAILED;
    if (waitAll && std::find(objects.begin(), objects.end(), o) != objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  Waiter waiter;
  bool registered = false;
  DWORD result;
  for (;;) {
    bool poll = false;
    result = TryTake(objects, waitAll, thread, &poll);
    if (result != WAIT_TIMEOUT || milliseconds == 0) break;
    auto now = std::chrono::steady_clock::now();
    if (milliseconds != INFINITE && now >= deadline) break;
    if (!registered) {
      for (auto& o : objects) o->m_waiters.push_back(&waiter);
      registered = true;
    }
    if (poll) {
      auto wake = now + kPollInterval;
      if (milliseconds != INFINITE && deadline < wake) wake = deadline;
      waiter.cv.wait_until(lock, wake);
    } else if (milliseconds == INFINITE) {
      waiter.cv.wait(lock);
    } else {
      waiter.cv.wait_until(lock, deadline);
    }
  }
  if (registered) {
    for (auto& o : objects) {
      auto& ws = o->m_waiters;
      ws.erase(std::find(ws.begin(), ws.end(), &waiter));
    }
  }
  return result;
}

void HandleObject::MarkSignalled() {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  m_signalled = true;
  Kernel::Wake(*this);
}

void HandleObject::WakeWaiters() { Kernel::Wake(*this); }

HANDLE NewHandle(std::shared_ptr<HandleObject> object) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  return Kernel::Insert(std::move(object));
}

std::shared_ptr<HandleObject> ObjectFromHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  return Kernel::Lookup(handle);
}

}  // namespace platform

using platform::Kernel;

namespace {

template <class T>
std::shared_ptr<T> Find(HANDLE handle) {
  auto o = Kernel::Lookup(handle);
  auto t = std::dynamic_pointer_cast<T>(o);
  if (o && !t) SetLastError(ERROR_INVALID_HANDLE);
  return t;
}

}  // namespace

BOOL CloseHandle(HANDLE object) {
  // Declared before the guard: an object whose last handle this was is destroyed after the lock is left.
  std::shared_ptr<platform::HandleObject> last;
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto& handles = platform::State().handles;
  auto it = handles.find(reinterpret_cast<uintptr_t>(object));
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  last = std::move(it->second);
  handles.erase(it);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) { return Kernel::Wait(&object, 1, false, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  return Kernel::Wait(handles, count, waitAll != FALSE, milliseconds);
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  return platform::CreateNamed<platform::EventObject>(name, [&](bool*) {
    return std::make_shared<platform::EventObject>(manualReset != FALSE, initialState != FALSE);
  });
}

BOOL SetEvent(HANDLE event) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto e = Find<platform::EventObject>(event);
  if (!e) return FALSE;
  e->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto e = Find<platform::EventObject>(event);
  if (!e) return FALSE;
  e->Reset();
  return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  HANDLE h;
  {
    std::lock_guard<std::mutex> guard(Kernel::Lock());
    h = platform::CreateNamed<platform::MutexObject>(name, [&](bool* existed) -> std::shared_ptr<platform::MutexObject> {
      if (!name || !*name) return std::make_shared<platform::MutexObject>(-1);
      int fd = platform::OpenMutexFile(name, true, existed);
      if (fd < 0) return nullptr;
      return std::make_shared<platform::MutexObject>(fd);
    });
  }
  if (h && initialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
    // Taken through the wait, so that ownership is recorded as for any other; a new mutex is free.
    WaitForSingleObject(h, INFINITE);
    SetLastError(ERROR_SUCCESS);
  }
  return h;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto& names = platform::State().names;
  auto it = names.find(name);
  if (it != names.end()) {
    if (auto existing = it->second.lock()) {
      if (!std::dynamic_pointer_cast<platform::MutexObject>(existing)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      return Kernel::Insert(existing);
    }
    names.erase(it);
  }
  bool existed = false;
  int fd = platform::OpenMutexFile(name, false, &existed);
  if (fd < 0) return nullptr;
  auto m = std::make_shared<platform::MutexObject>(fd);
  names[name] = m;
  return Kernel::Insert(m);
}

BOOL ReleaseMutex(HANDLE mutex) {
  DWORD thread = Kernel::CurrentThreadId();
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto m = Find<platform::MutexObject>(mutex);
  if (!m) return FALSE;
  if (m->Owner() != thread) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  m->Release();
  return TRUE;
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  return platform::CreateNamed<platform::SemaphoreObject>(name, [&](bool*) {
    return std::make_shared<platform::SemaphoreObject>(initialCount, maximumCount);
  });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto s = Find<platform::SemaphoreObject>(semaphore);
  if (!s) return FALSE;
  return s->Release(releaseCount, previousCount);
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  section->impl = new std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  section->impl = new (std::nothrow) std::recursive_mutex;
  if (!section->impl) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->impl)->lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return static_cast<std::recursive_mutex*>(section->impl)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->impl)->unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<std::recursive_mutex*>(section->impl);
  section->impl = nullptr;
}
