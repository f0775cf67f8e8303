// The objects behind a kind of handle that are alive, for turning a handle back into its object: a set
// shared by the threads under a mutex, with a few handles each thread found last kept beside it, so that
// a context or an object used call after call is found without taking the mutex. Each removal ends every
// thread's kept handles. Internal to platform/ui.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace platform::ui::detail {

template <class T>
class LiveHandles {
 public:
  void Add(T* object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.insert(object);
  }
  // Before the object is deleted.
  void Remove(T* object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.erase(object);
    m_removals.fetch_add(1, std::memory_order_release);
  }
  // The live object of the handle, or null.
  T* Find(const void* handle) {
    if (!handle) return nullptr;
    struct Kept {
      const LiveHandles* set = nullptr;
      uint64_t removals = 0;
      const void* handles[4] = {};
      unsigned next = 0;
    };
    thread_local Kept t_kept;
    const uint64_t removals = m_removals.load(std::memory_order_acquire);
    if (t_kept.set != this || t_kept.removals != removals) t_kept = Kept{this, removals, {}, 0};
    for (const void* kept : t_kept.handles)
      if (kept == handle) return static_cast<T*>(const_cast<void*>(handle));
    T* object = static_cast<T*>(const_cast<void*>(handle));
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_live.count(object)) return nullptr;
    }
    t_kept.handles[t_kept.next++ % 4] = handle;
    return object;
  }

 private:
  std::mutex m_mutex;
  std::unordered_set<T*> m_live;
  std::atomic<uint64_t> m_removals{0};
};

}  // namespace platform::ui::detail
