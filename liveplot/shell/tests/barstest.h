// What the tests of the main frame's bars and of the child frame share: the program started in this process
// over a recording of the module test kit, with a workspace of digital and trend graphs of the kit, and the
// main frame's graph and CDS tool bars made as the main frame makes them when it has not made them.
#pragma once

#include <memory>
#include <vector>

#include "kitmodule.h"
#include "shelltest.h"

namespace barstest {

class BarsTest : public shelltest::ShellTest {
 protected:
  // The workspace file `name` in the independent folder: `digital` digital read-outs ("Digital 1" ...), then
  // a trend graph of each kind given ("Trend 1" ...), the trends with the Y range 0 to 250; a kind of -1 is
  // a colour density spectral array of kind 6.
  void PutGraphs(const CString& name, int digital, const std::vector<int>& trendKinds);
  // The program started on a recording of the kit, with the workspace of that name as its last one; the
  // document it made.
  CLivePlotDoc* StartWith(const CString& workspace);
  // The main frame's graph and CDS tool bars, made and docked at the top when the frame has not made them,
  // then filled by the active child frame.
  void MakeBars();

  std::vector<std::unique_ptr<CKitModule>> modules;
};

}  // namespace barstest
