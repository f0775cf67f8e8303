// Fuzz target of the review workspace's reader: the input is the text of a ".rwk" file, read by
// CWorkspace::Load (seeded with what CWorkspace::Save writes, unsplit and split, with bars). Whatever the
// text, the lists hold no more entries than the text names, the channel count stays within the per-channel
// arrays, and what was read can be written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "commons/profile.h"
#include "testsupport/tempfolder.h"
#include "tracescope/shell/workspace.h"

namespace {

testsupport::TempFolder* g_folder = nullptr;

std::string Seed(bool split) {
  CWorkspace ws;
  auto* bar = new CControlBarInfo;
  bar->m_nBarID = 59392;
  bar->m_bFloating = TRUE;
  bar->m_pointPos = CPoint(300, 200);
  bar->m_bDocking = TRUE;
  bar->m_rectMRUDockPos = CRect(0, 0, 500, 28);
  ws.m_dockState.m_arrBarInfo.Add(bar);
  auto* dock = new CControlBarInfo;
  dock->m_nBarID = AFX_IDW_DOCKBAR_TOP;
  dock->m_bDockBar = TRUE;
  for (DWORD id : {0u, 59392u, 0u}) dock->m_arrBarID.Add(id);
  ws.m_dockState.m_arrBarInfo.Add(dock);
  ws.Reset();
  ws.m_bSplitted = split ? 1 : 0;
  ws.m_dlgBarsSettings.m_nGroupsNum = 1;
  ws.m_dlgBarsSettings.m_groupNames.Add("Arousal");
  ws.m_dlgBarsSettings.m_groupFlags.Add(0);
  for (int pane = 1; pane <= 2; ++pane) {
    CTraceViewSettings& s = ws.GetTraceViewSettings(pane);
    s.m_strMontageName = "Quer";
    s.m_nNumChannels = 3;
    for (const char* formula : {"Fp1-F3", "F3-C3", "EKG"}) s.m_arrChannelFormulas.Add(formula);
    s.SetDefaults();
    s.m_arrFilterPerCh.Add({"EKG", "Tief 20", "<NONE>", 1});
    s.m_arrReBarBands.Add("12,0,300");
  }
  CProfile profile(1 << 20);
  CString error;
  ws.Save(profile, error);
  return profile.GetContents();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  g_folder = new testsupport::TempFolder("workspace-fuzz");
  bedrock::SetModuleFolder(g_folder->path() + "/");
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    std::ofstream(folder + "/seed-unsplit", std::ios::binary) << Seed(false);
    std::ofstream(folder + "/seed-split", std::ios::binary) << Seed(true);
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile profile(static_cast<UINT>(size) + 16);
  profile.SetContents(std::string(text.c_str()).c_str());
  CWorkspace ws;
  CString error;
  ws.Load(profile, error);
  // Every entry of a list is named by a line of its own in the text.
  const INT_PTR lines = static_cast<INT_PTR>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (ws.m_dockState.m_arrBarInfo.GetSize() > lines || ws.m_arrMMSecScales.GetSize() > lines ||
      ws.m_arrSecPgScales.GetSize() > lines || ws.m_dlgBarsSettings.m_groupNames.GetSize() > lines) {
    std::abort();
  }
  for (INT_PTR i = 0; i < ws.m_dockState.m_arrBarInfo.GetSize(); ++i) {
    if (static_cast<const CControlBarInfo*>(ws.m_dockState.m_arrBarInfo[i])->m_arrBarID.GetSize() > lines) std::abort();
  }
  for (int pane = 1; pane <= 2; ++pane) {
    const CTraceViewSettings& s = ws.GetTraceViewSettings(pane);
    if (s.m_nNumChannels > CTraceViewSettings::kMaxChannels ||
        s.m_arrChannelFormulas.GetSize() != static_cast<INT_PTR>(s.m_nNumChannels) ||
        s.m_arrFilterPerCh.GetSize() > lines || s.m_arrReBarBands.GetSize() != s.m_nReBarNbBands) {
      std::abort();
    }
  }
  // What was read is written again whole.
  CProfile again(1 << 22);
  ws.Save(again, error);
  CWorkspace copy;
  copy.Copy(ws);
  return 0;
}
