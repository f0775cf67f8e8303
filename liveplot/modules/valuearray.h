// The per-step value arrays of the trend modules and how a module lends them to its graph window.
//
// A module owns its arrays (CStepArray) and grows them on the calculation thread while the graph window,
// on the main thread, may be painting from them. So:
//   - the elements are written and read as relaxed atomic values (a pair member by member): a paint during
//     a pass sees, for every step, the old or the new value, never a torn one;
//   - a window holds its own pointer to the array's storage (CLentArray), stored with release and read with
//     acquire, so that it sees every element the module copied or wrote before handing the storage over;
//   - growing makes new storage, copies the filled prefix, hands the new storage to every window the array
//     is lent to, and only then retires the old storage, which stays allocated until FreeRetired, called by
//     the module's next operation on the main thread after the pass (CheckAlarm) or by its destruction.
// A window therefore never reads freed storage, whatever it loaded last.
//
// Sizes: a module's arrays cover capacity + 1 steps, the capacity growing by kGrowthSteps (four hours) at a
// time, or at once to what is needed when that is more (GrownCapacity). A kind that sizes its arrays
// otherwise (the colour density spectral array) gives its own size to Reallocate.
//
// Threads, besides the paint: Grow, Reallocate and Set run on the calculation thread or on the main thread
// while the calculation thread is not running; Lend, the loans' destruction and FreeRetired only on the
// main thread while it is not running (the document's commands wait for the calculation thread).
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "platform/base/types.h"

// The steps by which the arrays grow: four hours of seconds.
constexpr UINT kGrowthSteps = 14400;

// The capacity after growing to hold `needed` steps: the capacity itself when it already holds them, else
// capacity + kGrowthSteps, or `needed` when that is still more.
inline UINT GrownCapacity(UINT capacity, UINT needed) {
  if (needed <= capacity) return capacity;
  const UINT grown = capacity > ~0u - kGrowthSteps ? ~0u : capacity + kGrowthSteps;
  return std::max(grown, needed);
}

// A pair of values per step: maximum and minimum (the cerebral function monitor: upper and lower margin).
struct tagMAXMIN {
  double dMax;
  double dMin;
  bool operator==(const tagMAXMIN&) const = default;
};

// How an element is stored and read atomically: whole for the arithmetic types, member by member for pairs.
template <class T>
struct StepElement {
  static T Load(const T& at) { return std::atomic_ref<T>(const_cast<T&>(at)).load(std::memory_order_relaxed); }
  static void Store(T& at, T value) { std::atomic_ref<T>(at).store(value, std::memory_order_relaxed); }
};
template <>
struct StepElement<tagMAXMIN> {
  static tagMAXMIN Load(const tagMAXMIN& at) {
    return {StepElement<double>::Load(at.dMax), StepElement<double>::Load(at.dMin)};
  }
  static void Store(tagMAXMIN& at, tagMAXMIN value) {
    StepElement<double>::Store(at.dMax, value.dMax);
    StepElement<double>::Store(at.dMin, value.dMin);
  }
};

// The storage of an array: a fixed number of elements. What a window reads.
template <class T>
class CStepBlock {
 public:
  UINT GetSize() const { return m_size; }
  // Element i; an index at or beyond the size reads T{}.
  T Get(UINT i) const { return i < m_size ? StepElement<T>::Load(m_data[i]) : T{}; }
  // Element i; an index at or beyond the size writes nothing and gives false.
  bool Set(UINT i, T value) {
    if (i >= m_size) return false;
    StepElement<T>::Store(m_data[i], value);
    return true;
  }
  // Elements [from, to) below the size become `value`.
  void Fill(UINT from, UINT to, T value) {
    const UINT end = std::min(to, m_size);
    for (UINT i = from; i < end; ++i) StepElement<T>::Store(m_data[i], value);
  }

 private:
  template <class>
  friend class CStepArray;
  CStepBlock(std::unique_ptr<T[]> data, UINT size) : m_data(std::move(data)), m_size(size) {}
  std::unique_ptr<T[]> m_data;
  const UINT m_size;
};

template <class T>
class CStepArray;

// A window's pointer to an array it was lent: the array's current storage (null until lent, and after the
// array or the window's loan has gone). A loan belongs to one window; destroying it ends the loan.
template <class T>
class CLentArray {
 public:
  CLentArray() = default;
  ~CLentArray() {
    if (m_lender) m_lender->Forget(this);
  }
  CLentArray(const CLentArray&) = delete;
  CLentArray& operator=(const CLentArray&) = delete;

  // The storage to paint from, read once per paint: it stays valid until the main thread's next module
  // operation after a pass, whatever the module does meanwhile.
  const CStepBlock<T>* Get() const { return m_block.load(std::memory_order_acquire); }
  // Element i of the current storage (T{} when nothing is lent or i lies beyond it).
  T GetAt(UINT i) const {
    const CStepBlock<T>* block = Get();
    return block ? block->Get(i) : T{};
  }
  // Ends the loan: nothing is read until the window is lent an array again.
  void End() {
    if (m_lender) m_lender->Forget(this);
  }

 private:
  friend class CStepArray<T>;
  void Hand(const CStepBlock<T>* block) { m_block.store(block, std::memory_order_release); }
  std::atomic<const CStepBlock<T>*> m_block{nullptr};
  CStepArray<T>* m_lender = nullptr;
};

template <class T>
class CStepArray {
 public:
  CStepArray() = default;
  // Ends every loan (the windows then read nothing) and frees the storage.
  ~CStepArray() {
    for (CLentArray<T>* loan : m_loans) {
      loan->Hand(nullptr);
      loan->m_lender = nullptr;
    }
  }
  CStepArray(const CStepArray&) = delete;
  CStepArray& operator=(const CStepArray&) = delete;

  // The steps the array holds, less one (0 before the first growth and after ResetCapacity).
  UINT GetCapacity() const { return m_capacity; }
  // The elements of the current storage (0 before the first growth).
  UINT GetSize() const { return m_current ? m_current->GetSize() : 0; }
  // Element i; an index beyond the storage reads T{} and writes nothing (Set gives false).
  T Get(UINT i) const { return m_current ? m_current->Get(i) : T{}; }
  bool Set(UINT i, T value) { return m_current && m_current->Set(i, value); }
  // Elements [from, to) within the storage become `value`.
  void Fill(UINT from, UINT to, T value) {
    if (m_current) m_current->Fill(from, to, value);
  }
  // The current storage (null before the first growth).
  const CStepBlock<T>* GetBlock() const { return m_current.get(); }

  // Grows the capacity to hold `needed` steps (GrownCapacity) into new storage of capacity + 1 elements
  // filled with `fill`, of which the first `filled` are copied from the old storage. Nothing happens when
  // the capacity already holds them (then there may be no storage yet: a capacity of 0 holds 0 steps).
  // False, with the array unchanged, when the storage cannot be allocated.
  bool Grow(UINT needed, UINT filled, T fill) {
    const UINT capacity = GrownCapacity(m_capacity, needed);
    if (capacity == m_capacity) return true;
    if (capacity == ~0u || !Reallocate(capacity + 1, filled, fill)) return false;
    m_capacity = capacity;
    return true;
  }
  // New storage of `size` elements filled with `fill`, the first `filled` (at most the old size) copied
  // from the old storage; every window lent the array gets it before the old storage is retired. False,
  // with the array unchanged, when the storage cannot be allocated. The capacity is the caller's.
  bool Reallocate(UINT size, UINT filled, T fill) {
    std::unique_ptr<T[]> data(new (std::nothrow) T[size]);
    if (!data) return false;
    const UINT keep = std::min(filled, std::min(size, GetSize()));
    for (UINT i = 0; i < keep; ++i) data[i] = m_current->Get(i);
    std::fill(data.get() + keep, data.get() + size, fill);
    std::unique_ptr<CStepBlock<T>> block(new CStepBlock<T>(std::move(data), size));
    for (CLentArray<T>* loan : m_loans) loan->Hand(block.get());
    if (m_current) m_retired.push_back(std::move(m_current));
    m_current = std::move(block);
    return true;
  }
  // The capacity becomes 0, so that the next Grow makes new storage; the current storage stays lent until
  // then (SetCalcState(0): every value is computed anew from step 0).
  void ResetCapacity() { m_capacity = 0; }
  // Sets the capacity a kind that sizes its arrays otherwise keeps with Reallocate.
  void SetCapacity(UINT capacity) { m_capacity = capacity; }

  // Lends the array to a window's loan, which gets the current storage now and every later one.
  void Lend(CLentArray<T>& loan) {
    if (loan.m_lender && loan.m_lender != this) loan.m_lender->Forget(&loan);
    if (loan.m_lender != this) m_loans.push_back(&loan);
    loan.m_lender = this;
    loan.Hand(m_current.get());
  }
  // Whether a loan holds this array.
  bool IsLentTo(const CLentArray<T>& loan) const { return loan.m_lender == this; }
  // The storage retired by growth and not yet freed.
  size_t GetRetiredCount() const { return m_retired.size(); }
  // Frees the retired storage: main thread, no pass running.
  void FreeRetired() { m_retired.clear(); }

 private:
  friend class CLentArray<T>;
  void Forget(CLentArray<T>* loan) {
    m_loans.erase(std::remove(m_loans.begin(), m_loans.end(), loan), m_loans.end());
    loan->Hand(nullptr);
    loan->m_lender = nullptr;
  }

  std::unique_ptr<CStepBlock<T>> m_current;
  std::vector<std::unique_ptr<CStepBlock<T>>> m_retired;
  std::vector<CLentArray<T>*> m_loans;
  UINT m_capacity = 0;
};
