// Writes the review program's default bar layout "RevDockState.cfg" in the platform's archive form of a
// dock state: the nine bars of the main frame visible on the top dock bar, in their docking order, three
// to a row. Called at build time with the folders to write it into.
#include <cstdio>
#include <iterator>

#include "defaultfiles.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/frameids.h"
#include "tracescope/shell/barids.h"

namespace {

constexpr size_t kBarsPerRow = 3;

void Fill(CDockState& state) {
  state.SetScreenSize(CSize(1024, 768));
  auto* top = new CControlBarInfo;
  top->m_nBarID = AFX_IDW_DOCKBAR_TOP;
  top->m_bDockBar = TRUE;
  for (size_t i = 0; i < std::size(kBarDockOrder); ++i) {
    top->m_arrBarID.Add(kBarDockOrder[i]);
    if (i % kBarsPerRow == kBarsPerRow - 1 || i + 1 == std::size(kBarDockOrder)) top->m_arrBarID.Add(0);
  }
  for (const std::uint32_t id : kBarDockOrder) {
    auto* bar = new CControlBarInfo;
    bar->m_nBarID = id;
    bar->m_bDocking = TRUE;
    bar->m_uMRUDockID = AFX_IDW_DOCKBAR_TOP;
    state.m_arrBarInfo.Add(bar);
  }
  state.m_arrBarInfo.Add(top);
}

}  // namespace

int main(int argc, char** argv) {
  return defaultfiles::WriteIntoFolders(argc, argv, "suite_dockstate", "RevDockState.cfg", [](CArchive& archive) {
    CDockState state;
    Fill(state);
    state.Serialize(archive);
  });
}
