// Fuzz target of the shell's profile readers: the input is the text of the program ini, read by
// CAppCfg::Load from the user folder, and by CDlgBarsSettings::Read and the file-open dialog's
// ReadSettings from a profile in memory. Whatever the text, the lists hold no more entries than the text
// names, and the file-open dialog's columns keep column 0 shown and each display place for one column.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "commons/profile.h"
#include "nativepath.h"
#include "platform/base/paths.h"
#include "testsupport/tempfolder.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/dlgbarssettings.h"
#include "tracescope/shell/fileopeninfodlg.h"

namespace {

testsupport::TempFolder* g_folder = nullptr;
std::string g_programIni;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  g_folder = new testsupport::TempFolder("shellprofiles-fuzz");
  bedrock::SetModuleFolder(g_folder->path() + "/");
  std::filesystem::create_directory(*g_folder / "TEMPLATE");
  g_programIni = shelltest::Native(CAppCfg::ProgramIniPath());

  // Seeds: what Save and Write produce.
  CAppCfg cfg;
  cfg.SetFilterPerChannel("Fp1", "0.5 Hz", "70 Hz", 1);
  cfg.SetFilterPerChannel("C3", "<NONE>", "35 Hz", 0);
  cfg.SetNumMMSecTimeScales(3);
  cfg.SetMMSecTimeScaleAt(2, 100);
  cfg.Save();
  std::ifstream in(g_programIni, std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  CDlgBarsSettings bars;
  bars.m_nGroupsNum = 2;
  bars.m_groupNames.Add("Arousal");
  bars.m_groupNames.Add("Apnoe");
  bars.m_groupFlags.Add(0);
  bars.m_groupFlags.Add(1);
  CProfile written(8192);
  bars.Write(written);
  CFileOpenInfoDlg::Settings fileOpen;
  fileOpen.window = CRect(10, 20, 900, 600);
  fileOpen.lastMedia = "E: {Studien}";
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    fileOpen.positions[i] = i == 3 ? -1 : (i > 3 ? i - 1 : i);
    fileOpen.widths[i] = 60 + i;
  }
  CFileOpenInfoDlg::WriteSettings(written, fileOpen);
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    std::ofstream(folder + "/seed-appcfg", std::ios::binary) << saved.str();
    std::ofstream(folder + "/seed-dlgbars", std::ios::binary) << written.GetContents();
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ofstream(g_programIni, std::ios::binary | std::ios::trunc) << text;
  CAppCfg cfg;
  cfg.Load();
  // Every entry of a list is named by a key of its own in the text (or is one of the default lists).
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (static_cast<size_t>(cfg.GetFilterPerChannelCount()) > lines || static_cast<size_t>(cfg.GetNumMMSecTimeScales()) > lines + 6 ||
      static_cast<size_t>(cfg.GetNumSecPgTimeScales()) > lines + 11) {
    std::abort();
  }
  for (int i = 0; i < 4; ++i) cfg.GetTimeScale(i);

  CProfile profile(static_cast<UINT>(size) + 16);
  profile.SetContents(std::string(text.c_str()).c_str());
  CDlgBarsSettings bars;
  bars.Read(profile);
  if (bars.m_nGroupsNum < 0 || bars.m_groupNames.GetSize() != bars.m_nGroupsNum ||
      bars.m_groupFlags.GetSize() != bars.m_nGroupsNum) {
    std::abort();
  }
  bars.GetGroupFlag("Arousal");

  CFileOpenInfoDlg::Settings fileOpen;
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    fileOpen.positions[i] = i;
    fileOpen.widths[i] = 80;
  }
  CFileOpenInfoDlg::ReadSettings(profile, fileOpen);
  bool taken[CFileInfoList::kColumns] = {};
  for (int i = 0; i < CFileInfoList::kColumns; ++i) {
    const int position = fileOpen.positions[i];
    if (position < -1 || position >= CFileInfoList::kColumns || (i == 0 && position == -1) || fileOpen.widths[i] < 0)
      std::abort();
    if (position >= 0 && std::exchange(taken[position], true)) std::abort();
  }
  return 0;
}
