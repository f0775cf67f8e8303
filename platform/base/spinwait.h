// Waiting a moment for another thread by looking, before sleeping: for waits that usually end within
// microseconds (a work pool's next loop, a reader's next record), where going to sleep and being woken
// would cost more than the wait itself (a system call on each side, tens of microseconds on a virtual
// machine).
#pragma once

#include <chrono>
#include <thread>

namespace platform {

// How long a thread looks for what it waits for before it sleeps.
constexpr std::chrono::microseconds kSpinBeforeSleep{50};

// Tells the processor that the thread waits in a loop.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Calls waiting() until it returns false or `spin` has passed.
template <class Predicate>
void SpinWhile(Predicate waiting, std::chrono::microseconds spin = kSpinBeforeSleep) {
  const auto until = std::chrono::steady_clock::now() + spin;
  for (unsigned k = 1; waiting(); ++k) {
    SpinPause();
    if (k % 64 == 0 && std::chrono::steady_clock::now() > until) return;
  }
}

// Calls waiting() until it returns false or `span` has passed, handing the processor to any other thread
// that wants it between the looks (a system call each, about a microsecond when none does): for a longer
// look that must not keep the process's other threads from a processor.
template <class Predicate>
void YieldWhile(Predicate waiting, std::chrono::microseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  for (unsigned k = 1; waiting(); ++k) {
    SpinPause();
    if (k % 64 == 0) {
      if (std::chrono::steady_clock::now() > until) return;
      std::this_thread::yield();
    }
  }
}

}  // namespace platform
