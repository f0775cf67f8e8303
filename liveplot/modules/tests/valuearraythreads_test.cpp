// A calculation thread grows and writes a module's arrays while a window reads them through its loans, as a
// paint during a refresh pass does. Run once more under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "liveplot/modules/valuearray.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"

namespace {

// What the calculation writes at a step: step + 1 (never the zero of new storage), and the pair of it and
// its negative.
double GrownValueAt(UINT step) { return static_cast<double>(step) + 1; }

struct GrowingArrays {
  CStepArray<double> values;
  CStepArray<tagMAXMIN> pairs;
  std::atomic<int> reading{0};
  std::atomic<bool> done{false};
  static constexpr UINT kGrowths = 24;
};

// Grows both arrays step by step past their capacity and writes every new step, after the window has
// begun to read.
DWORD GrowAndWrite(LPVOID parameter) {
  auto& calc = *static_cast<GrowingArrays*>(parameter);
  calc.reading.wait(0);
  UINT filled = 0;
  for (UINT g = 0; g < GrowingArrays::kGrowths; ++g) {
    const UINT needed = filled + kGrowthSteps / 2 + 1;
    if (!calc.values.Grow(needed, filled, 0.0) || !calc.pairs.Grow(needed, filled, tagMAXMIN{0, 0})) break;
    for (; filled < needed; ++filled) {
      calc.values.Set(filled, GrownValueAt(filled));
      calc.pairs.Set(filled, {GrownValueAt(filled), -GrownValueAt(filled)});
    }
  }
  calc.done.store(true);
  return 0;
}

}  // namespace

TEST(ModuleValueArrayThreads, AWindowReadsOldOrNewValuesWhileTheArraysGrow) {
  GrowingArrays calc;
  CLentArray<double> valueLoan;
  CLentArray<tagMAXMIN> pairLoan;
  calc.values.Lend(valueLoan);
  calc.pairs.Lend(pairLoan);
  HANDLE thread = ::CreateThread(nullptr, 0, &GrowAndWrite, &calc, 0, nullptr);
  ASSERT_NE(thread, nullptr);

  // The window's paints: each takes the storage once and reads steps across it. A step holds the zero of
  // new storage or what the calculation wrote there, never anything else.
  int paints = 0, torn = 0;
  UINT largest = 0;
  while (!calc.done.load()) {
    const CStepBlock<double>* values = valueLoan.Get();
    const CStepBlock<tagMAXMIN>* pairs = pairLoan.Get();
    const UINT size = values ? values->GetSize() : 0;
    for (UINT step = 0; step < size; step += 97) {
      const double v = values->Get(step);
      if (v != 0 && v != GrownValueAt(step)) ++torn;
    }
    const UINT pairSize = pairs ? pairs->GetSize() : 0;
    for (UINT step = 0; step < pairSize; step += 89) {
      const tagMAXMIN p = pairs->Get(step);
      if ((p.dMax != 0 && p.dMax != GrownValueAt(step)) || (p.dMin != 0 && p.dMin != -GrownValueAt(step))) ++torn;
    }
    largest = std::max(largest, size);
    if (++paints == 1) {
      calc.reading.store(1);
      calc.reading.notify_one();
    }
  }
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  EXPECT_EQ(torn, 0);
  EXPECT_GT(paints, 0);

  // After the pass the main thread frees what was replaced; the loans hold the last storage, whole.
  EXPECT_GT(calc.values.GetRetiredCount(), 1u);
  calc.values.FreeRetired();
  calc.pairs.FreeRetired();
  const UINT filled = GrowingArrays::kGrowths * (kGrowthSteps / 2 + 1);
  ASSERT_EQ(valueLoan.Get(), calc.values.GetBlock());
  ASSERT_EQ(pairLoan.Get(), calc.pairs.GetBlock());
  for (UINT step = 0; step < filled; ++step) {
    ASSERT_EQ(valueLoan.GetAt(step), GrownValueAt(step)) << step;
    ASSERT_EQ(pairLoan.GetAt(step).dMin, -GrownValueAt(step)) << step;
  }
  EXPECT_EQ(valueLoan.GetAt(filled), 0.0);
}
