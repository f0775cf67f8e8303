// A set of worker threads that runs the iterations of a loop in parallel, for computations that split into
// independent pieces (the channels of a montage, the blocks of a conversion).
//
// The workers start with the first loop that can use them; between loops the first looks for the next one
// for a millisecond and the others for 50 microseconds, and then they sleep. A loop's iterations are split into a contiguous range per thread that
// each thread works through first before it helps with the ends of the others', so that a loop run again
// and again over the same data gives each thread the same iterations but for a few, and their data stay in
// its caches; a worker that has not joined a loop within a few microseconds leaves its range to the others.
// A pool runs one loop at a time: a loop asked for while another runs (from another thread, or from inside
// an iteration) runs on its caller's thread alone, so loops never wait for each other and nesting cannot
// deadlock. In a child forked after the workers started, loops run on the caller's thread alone.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace platform {

class WorkPool {
 public:
  // threads: how many threads a loop may use, the caller's included; 0 takes the processor count.
  explicit WorkPool(unsigned threads = 0);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  unsigned GetThreads() const;
  // Calls body(i) once for every i in [0, count) and returns when every call has returned. The calls run on
  // the caller's thread and on up to maxThreads - 1 workers (0: as many as the pool has), at the same time
  // and in any order. When a call throws, the loop's remaining iterations are skipped and the first
  // exception is thrown to the caller once every running call has returned.
  // The loop allocates nothing.
  template <class Body>
  void For(size_t count, Body&& body, unsigned maxThreads = 0) {
    using Callable = std::remove_reference_t<Body>;
    Run(count, [](void* context, size_t i) { (*static_cast<Callable*>(context))(i); },
        const_cast<void*>(static_cast<const void*>(&body)), maxThreads);
  }

  // The process's shared pool, with a thread per processor.
  static WorkPool& Shared();
  // The processors this process may run on (at least 1).
  static unsigned ProcessorCount();

 private:
  void Run(size_t count, void (*call)(void* context, size_t i), void* context, unsigned maxThreads);

  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace platform
