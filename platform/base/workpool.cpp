#include "platform/base/workpool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/spinwait.h"

namespace platform {

namespace {

// How long a helper's range is left to it after a loop is published before the others take it (waking a
// sleeping worker takes from microseconds to, on a busy machine, milliseconds).
constexpr std::chrono::microseconds kGrace{10};

// Counted up in the child of every fork, which has none of the workers that ran before it (a loop asks
// this instead of the process id, which costs a system call).
std::atomic<unsigned> g_forks{0};
[[maybe_unused]] const int g_forkWatch = pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });

// How long the first worker looks for the next loop before it sleeps. The loops of one piece of work (a
// page move: the records formatted, the trace points, the lines of each view) follow each other after the
// caller's own work between them, which mostly takes from 50 microseconds to a millisecond; a worker
// asleep by then is woken by the next loop, which on a virtual machine takes it about as long again to
// join (a loop on two processors then ran on one for that long, some fifteen times a page move). One
// worker looking that long keeps the next loop on two threads from its start, at the cost of at most one
// processor looking, which it yields to any other thread that wants it; the others sleep after
// kSpinBeforeSleep, as their looks would cost as many processors.
constexpr std::chrono::microseconds kFirstWorkerLook{1000};

// A pool has at most this many threads, the caller's included.
constexpr unsigned kMaxThreads = 256;

// A loop's iterations go in pieces; a piece number and a range's end take kPieceBits bits each, one bit
// tells whether the range's owner has joined, and the loop's sequence number takes the rest of a range's
// word (wrapping round after 2^37 loops).
constexpr unsigned kPieceBits = 13;
constexpr std::uint64_t kMaxPieces = (1u << kPieceBits) - 1;  // also the mask of a piece number
constexpr unsigned kTagShift = 2 * kPieceBits + 1;
constexpr std::uint64_t kJoined = std::uint64_t{1} << (2 * kPieceBits);
constexpr std::uint64_t kTagMask = (std::uint64_t{1} << (64 - kTagShift)) - 1;
// A worker's report: the loop's sequence number above the pieces it ran.
constexpr unsigned kDoneBits = 16;

}  // namespace

// A loop costs a few transfers of cache lines between processors, each a good part of a microsecond on a
// virtual machine: the caller writes the loop on one line that the waiting workers read; each thread claims
// pieces on a line of its own; each helper reports the pieces it ran on a line of its own, which the caller
// reads. Nothing else is written by more than one thread, and no thread waits for another's fence.
struct WorkPool::State {
  unsigned threads = 1;
  std::vector<std::thread> workers;
  unsigned forks = 0;  // the forks counted when the workers started (a forked child has none of them)
  std::mutex loopLock;  // held by the caller of the loop that runs
  std::mutex mutex;     // the worker list and the loop's error

  // The current loop. The caller marks its stamp as changing, writes the fields, stamps them with the
  // loop's sequence number, and writes the low half of that number into the generation word, on which the
  // workers wait (a sleeping worker is woken through it, one system call for all workers, and none while
  // they still look). A worker reads the fields between two equal stamps. One that reads a loop late only
  // ever runs a piece it claimed under that loop's number, and once the loop's pieces have all been claimed
  // no claim under its number succeeds.
  struct alignas(64) Loop {
    std::atomic<unsigned> generation{0};
    std::atomic<unsigned> ranges{1};  // the caller's and the helpers' ranges; a worker helps when it has one
    std::atomic<std::uint64_t> stamp{0};  // twice the sequence number, plus one while the fields change
    std::atomic<void (*)(void*, size_t)> call{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<size_t> count{0};
    std::atomic<size_t> chunk{1};   // iterations per piece
    std::atomic<std::uint64_t> pieces{0};
    std::atomic<std::int64_t> published{0};  // steady clock ticks
  };
  Loop loop;
  std::atomic<bool> stopping{false};

  // What a thread read of the loop.
  struct View {
    std::uint64_t tag;
    unsigned ranges;
    void (*call)(void*, size_t);
    void* context;
    size_t count;
    size_t chunk;
    std::uint64_t pieces;
    std::chrono::steady_clock::time_point published;
  };
  View Read(std::uint64_t sequence) const {
    View v;
    v.tag = sequence & kTagMask;
    v.ranges = loop.ranges.load(std::memory_order_relaxed);
    v.call = loop.call.load(std::memory_order_relaxed);
    v.context = loop.context.load(std::memory_order_relaxed);
    v.count = loop.count.load(std::memory_order_relaxed);
    v.chunk = loop.chunk.load(std::memory_order_relaxed);
    v.pieces = loop.pieces.load(std::memory_order_relaxed);
    v.published = std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(loop.published.load(std::memory_order_relaxed)));
    return v;
  }

  // The pieces go in one contiguous range per thread of the loop (the caller's first, then the helpers' by
  // their index). Each thread takes the pieces of its own range from the front, then helps with the others'
  // from their back: a loop run again and again (a montage record after record) so gives each thread the
  // same iterations but for a few at the end, and their data stay in its caches. A range's word holds the
  // sequence number of the loop it was last set up for: the first thread to touch it in a loop, its owner or
  // another, sets it up from the loop. A helper that has not joined yet keeps its range for a moment
  // (kGrace) before the others take it: a worker that is asleep or was put off by the system leaves its
  // range to the others and nobody waits for it.
  struct alignas(64) Range {
    std::atomic<std::uint64_t> span{0};  // tag, owner joined, next piece, end
  };
  Range range[kMaxThreads];
  // Each helper reports the pieces it ran in a loop on a line of its own: sequence number and count.
  struct alignas(64) Report {
    std::atomic<std::uint64_t> done{0};
  };
  Report report[kMaxThreads];
  // The caller that has looked for the reports for a while sleeps on wake; a helper that reports bumps it.
  alignas(64) std::atomic<bool> callerAsleep{false};
  std::atomic<unsigned> wake{0};

  std::atomic<bool> failed{false};
  std::exception_ptr error;

  static std::uint64_t Span(std::uint64_t tag, std::uint64_t joined, std::uint64_t next, std::uint64_t end) {
    return tag << kTagShift | joined | next << kPieceBits | end;
  }

  enum class Claimed { Piece, None, NotJoined };
  // Takes the first piece of the range (own) or its last; a range not yet set up in this loop is set up,
  // by another thread only once graceOver. Another thread leaves a joined owner its last piece: the owner
  // gets to it soon, and the piece's data are in the owner's caches (a piece run elsewhere was seen to take
  // twice as long).
  static Claimed Claim(Range& r, unsigned index, bool own, bool graceOver, const View& v, std::uint64_t& piece) {
    std::uint64_t span = r.span.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint64_t tag = span >> kTagShift;
      std::uint64_t joined = span & kJoined;
      std::uint64_t next = span >> kPieceBits & kMaxPieces, end = span & kMaxPieces;
      if (tag != v.tag) {
        // A later loop's range: the loop this thread read is over.
        if (((tag - v.tag) & kTagMask) < (kTagMask >> 1)) return Claimed::None;
        if (!own && !graceOver) return Claimed::NotJoined;
        joined = 0;
        next = v.pieces * index / v.ranges;
        end = v.pieces * (index + 1) / v.ranges;
      }
      if (next >= end || (!own && joined && end - next < 2)) return Claimed::None;
      piece = own ? next : end - 1;
      const std::uint64_t taken = own ? Span(v.tag, kJoined, next + 1, end) : Span(v.tag, joined, next, end - 1);
      if (r.span.compare_exchange_weak(span, taken, std::memory_order_relaxed)) return Claimed::Piece;
    }
  }

  // Runs the piece's iterations, or skips them once the loop has failed.
  void RunPiece(const View& v, std::uint64_t piece) {
    if (failed.load(std::memory_order_relaxed)) return;
    const size_t begin = static_cast<size_t>(piece) * v.chunk;
    const size_t end = std::min(v.count, begin + v.chunk);
    try {
      for (size_t i = begin; i < end; ++i) v.call(v.context, i);
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex);
      if (!error) error = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
    }
  }

  // Runs pieces until every piece of the loop has been claimed; returns how many this thread ran.
  // participant: 0 for the caller, the worker's index + 1 for a helper.
  std::uint64_t RunChunks(unsigned participant, const View& v) {
    std::uint64_t piece = 0;
    std::uint64_t done = 0;
    while (Claim(range[participant], participant, true, true, v, piece) == Claimed::Piece) {
      RunPiece(v, piece);
      ++done;
    }
    bool graceOver = false;
    for (unsigned spins = 1;; ++spins) {
      bool waiting = false;
      bool helped = false;
      for (unsigned k = 1; k < v.ranges && !helped; ++k) {
        const unsigned index = (participant + k) % v.ranges;
        switch (Claim(range[index], index, false, graceOver, v, piece)) {
          case Claimed::Piece:
            RunPiece(v, piece);
            ++done;
            helped = true;
            break;
          case Claimed::NotJoined:
            waiting = true;
            break;
          case Claimed::None:
            break;
        }
      }
      if (helped) continue;
      if (!waiting) return done;
      SpinPause();
      if (spins % 64 == 0) graceOver = std::chrono::steady_clock::now() > v.published + kGrace;
    }
  }

  // seen: the generation before the worker was started.
  void Work(unsigned index, unsigned seen) {
    std::uint64_t joined = 0;
    for (;;) {
      // Loops often follow each other closely (a montage evaluates record after record): look for the
      // next one for a moment before sleeping.
      const auto waiting = [&] { return loop.generation.load(std::memory_order_relaxed) == seen; };
      SpinWhile(waiting);
      if (index == 0) YieldWhile(waiting, kFirstWorkerLook);
      unsigned now = loop.generation.load(std::memory_order_relaxed);
      while (now == seen) {
        loop.generation.wait(seen, std::memory_order_relaxed);
        now = loop.generation.load(std::memory_order_relaxed);
      }
      if (stopping.load(std::memory_order_acquire)) return;
      seen = now;
      // The loop's fields as one whole: a worker that comes late may find the caller writing the next
      // loop's, and must not mix them (it would set up a range of the next loop under this one's number).
      const std::uint64_t stamp = loop.stamp.load(std::memory_order_acquire);
      if (stamp & 1) continue;
      const std::uint64_t sequence = stamp / 2;
      const View v = Read(sequence);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (loop.stamp.load(std::memory_order_relaxed) != stamp) continue;
      // A worker that came late may have joined this loop already, on the generation before.
      if (sequence == joined || index + 1 >= v.ranges) continue;
      joined = sequence;
      const std::uint64_t done = RunChunks(index + 1, v);
      if (done == 0) continue;
      // The report and the caller's going to sleep are ordered against each other (sequentially
      // consistent): either the caller sees the report or this helper sees the caller asleep.
      report[index].done.store(sequence << kDoneBits | done, std::memory_order_seq_cst);
      if (callerAsleep.load(std::memory_order_seq_cst)) {
        wake.fetch_add(1, std::memory_order_release);
        wake.notify_one();
      }
    }
  }

  // Whether the helpers' reports and the caller's own pieces make up the loop.
  bool Finished(std::uint64_t sequence, unsigned helpers, std::uint64_t done, std::uint64_t pieces) const {
    const std::uint64_t tag = sequence & (~std::uint64_t{0} >> kDoneBits);
    for (unsigned w = 0; w < helpers; ++w) {
      const std::uint64_t r = report[w].done.load(std::memory_order_acquire);
      if ((r >> kDoneBits) == tag) done += r & ((1u << kDoneBits) - 1);
    }
    return done >= pieces;
  }
};

WorkPool::WorkPool(unsigned threads) : m_state(std::make_unique<State>()) {
  m_state->threads = std::min(threads == 0 ? ProcessorCount() : threads, kMaxThreads);
}

WorkPool::~WorkPool() {
  m_state->stopping.store(true, std::memory_order_release);
  m_state->loop.generation.fetch_add(1, std::memory_order_release);
  m_state->loop.generation.notify_all();
  for (std::thread& worker : m_state->workers) worker.join();
}

unsigned WorkPool::GetThreads() const { return m_state->threads; }

void WorkPool::Run(size_t count, void (*call)(void*, size_t), void* context, unsigned maxThreads) {
  State& s = *m_state;
  const unsigned wanted = maxThreads == 0 ? s.threads : std::min(maxThreads, s.threads);
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(wanted, count));
  const auto alone = [&] {
    for (size_t i = 0; i < count; ++i) call(context, i);
  };
  // A loop for one thread leaves the lock alone: loops nested in the iterations of another (a montage's
  // parts) would otherwise all write its line, from every thread, many times a record.
  if (threads <= 1) return alone();
  std::unique_lock<std::mutex> loop(s.loopLock, std::try_to_lock);
  if (!loop.owns_lock() || (!s.workers.empty() && s.forks != g_forks.load(std::memory_order_relaxed))) return alone();
  unsigned helpers = 0;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    // Workers start on the first loop that needs them; one that cannot be started leaves the loop to the
    // others and the caller.
    if (s.workers.empty()) s.forks = g_forks.load(std::memory_order_relaxed);
    while (s.workers.size() < threads - 1) {
      try {
        const unsigned index = static_cast<unsigned>(s.workers.size());
        const unsigned before = s.loop.generation.load(std::memory_order_relaxed);
        s.workers.emplace_back([&s, index, before] { s.Work(index, before); });
      } catch (const std::system_error&) {
        break;
      }
    }
    helpers = std::min(threads - 1, static_cast<unsigned>(s.workers.size()));
  }
  // Many pieces per thread, so that uneven iterations still spread: a thread claims the pieces of its own
  // range on a line that no other thread writes until it helps there, so small pieces cost little.
  State::Loop& l = s.loop;
  const unsigned ranges = helpers + 1;
  const size_t chunk = std::max<size_t>({1, count / (static_cast<size_t>(ranges) * 32), (count + kMaxPieces - 1) / kMaxPieces});
  const std::uint64_t pieces = (count + chunk - 1) / chunk;
  const std::uint64_t sequence = l.stamp.load(std::memory_order_relaxed) / 2 + 1;
  s.failed.store(false, std::memory_order_relaxed);
  s.error = nullptr;
  l.stamp.store(2 * sequence - 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  l.ranges.store(ranges, std::memory_order_relaxed);
  l.call.store(call, std::memory_order_relaxed);
  l.context.store(context, std::memory_order_relaxed);
  l.count.store(count, std::memory_order_relaxed);
  l.chunk.store(chunk, std::memory_order_relaxed);
  l.pieces.store(pieces, std::memory_order_relaxed);
  l.published.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  l.stamp.store(2 * sequence, std::memory_order_release);
  l.generation.store(static_cast<unsigned>(sequence), std::memory_order_release);
  l.generation.notify_all();
  const std::uint64_t done = s.RunChunks(0, s.Read(sequence));
  // Every piece is claimed: wait for the helpers to report the ones they ran.
  if (!s.Finished(sequence, helpers, done, pieces)) {
    SpinWhile([&] { return !s.Finished(sequence, helpers, done, pieces); });
    for (;;) {
      s.callerAsleep.store(true, std::memory_order_seq_cst);
      const unsigned ticket = s.wake.load(std::memory_order_acquire);
      if (s.Finished(sequence, helpers, done, pieces)) break;
      s.wake.wait(ticket, std::memory_order_acquire);
    }
    s.callerAsleep.store(false, std::memory_order_relaxed);
  }
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    error = s.error;
    s.error = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

WorkPool& WorkPool::Shared() {
  // Never destroyed: its workers end with the process, and a child forked from it must not join them.
  static WorkPool* pool = new WorkPool;
  return *pool;
}

unsigned WorkPool::ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform
