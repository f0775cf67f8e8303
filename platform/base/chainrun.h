// Chains of steps on the work pool: each chain's steps run in order, one at a time, while the chains run at
// once; step k of every chain waits until a producer has made it available, and once every chain has run
// step k a finishing call for k runs. For a montage in parts formatting a run of records: the producer reads
// the records, each part is a chain whose step k formats record k of its channels, and the finishing call of
// record k takes the whole record on.
//
// The run is one loop of the pool with a task a thread. The first task runs the producer and then joins the
// others. The chains start shared out among the other tasks; each task works through its own chains a few
// steps at a time, the chain furthest behind first, then takes on the finishing calls that are due, and
// only then takes over a chain that is not running from a task that holds two or more unfinished chains (or
// that has not joined the run yet): so a task that ran out of work helps where work is left, while a chain
// mostly stays on one thread and its data in that processor's caches.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <type_traits>

#include "platform/base/workpool.h"

namespace platform {

class ChainRun {
 public:
  explicit ChainRun(WorkPool& pool = WorkPool::Shared());
  ~ChainRun();
  ChainRun(const ChainRun&) = delete;
  ChainRun& operator=(const ChainRun&) = delete;

  // Runs produce() on the first task, step(chain, k) for every chain below `chains` and every step k below
  // the steps made available, and finish(k) once every chain has run step k. A step runs only after the
  // producer made it available (Publish) and after the chain's step before it returned, on whichever thread;
  // finish(k) runs after every chain's step k returned. Returns the number of steps that ran (those the
  // producer made available, at most `steps`) once every call has returned. When a call throws, no further
  // call starts and the first exception is thrown to the caller once the running calls have returned.
  // One run at a time; a run from inside a call of another runs on its caller's thread alone.
  // window (0: none): step k of a chain runs only after finish(k - window) returned, so that what the
  // steps k hand to finish(k) may live in a ring of `window` slots (slot k % window) that the run keeps
  // in the processors' caches, instead of one slot a step.
  template <class Produce, class Step, class Finish>
  size_t Run(size_t chains, size_t steps, Produce&& produce, Step&& step, Finish&& finish, size_t window = 0) {
    struct Calls {
      std::remove_reference_t<Produce>& produce;
      std::remove_reference_t<Step>& step;
      std::remove_reference_t<Finish>& finish;
    } calls{produce, step, finish};
    return Run(chains, steps,
               {[](void* c) { static_cast<Calls*>(c)->produce(); },
                [](void* c, size_t chain, size_t k) { static_cast<Calls*>(c)->step(chain, k); },
                [](void* c, size_t k) { static_cast<Calls*>(c)->finish(k); }, &calls},
               window);
  }

  // Makes steps [0, count) available; the producer's call while it runs (a smaller count than one given
  // before is ignored).
  void Publish(size_t count);

 private:
  struct Callbacks {
    void (*produce)(void*);
    void (*step)(void*, size_t, size_t);
    void (*finish)(void*, size_t);
    void* context;
  };
  size_t Run(size_t chains, size_t steps, const Callbacks& calls, size_t window);

  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace platform
