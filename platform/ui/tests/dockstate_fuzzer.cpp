// Fuzz target of the readers of stored bar layouts: the dock state's archive form and the application
// profile's bar sections. The first byte chooses the reader; the rest is the archive's bytes (in a buffer of
// their exact length, so that a read past the end shows up under the address sanitizer) or the profile
// file's text. A layout that is read must hold no more than its limits allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/dockbar.h"

namespace {

void CheckLimits(const CDockState& state) {
  if (state.m_arrBarInfo.GetSize() > CDockState::kMaxBars) __builtin_trap();
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    const auto* info = static_cast<const CControlBarInfo*>(state.m_arrBarInfo[i]);
    if (info->m_arrBarID.GetSize() > CDockState::kMaxListEntries) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<BYTE> rest(data + 1, data + size);
  CDockState state;
  if (data[0] & 1) {
    CMemFile file(rest.data(), static_cast<UINT>(rest.size()));
    try {
      CArchive ar(&file, CArchive::load);
      state.Serialize(ar);
      CheckLimits(state);
    } catch (CException* e) {
      if (state.m_arrBarInfo.GetSize() != 0) __builtin_trap();  // a refused archive leaves no records
      e->Delete();
    }
    return 0;
  }
  // The profile is an ini file of the fuzzer's own in the temporary folder.
  static CWinApp app("DockStateFuzzer");
  // The file goes when the fuzzer ends.
  static const struct ProfileFile {
    std::string path;
    ~ProfileFile() { DeleteFile(path.c_str()); }
  } profile{[] {
    char folder[MAX_PATH] = {};
    GetTempPath(MAX_PATH, folder);
    return std::string(folder) + "/dockstate-fuzzer-" + std::to_string(GetCurrentProcessId()) + ".ini";
  }()};
  const std::string& ini = profile.path;
  {
    CFile file;
    if (!file.Open(ini.c_str(), CFile::modeCreate | CFile::modeWrite)) return 0;
    file.Write(rest.data(), static_cast<UINT>(rest.size()));
    file.Close();
  }
  app.m_pszProfileName = ini.c_str();
  CString error;
  if (state.LoadState("F", &error)) {
    CheckLimits(state);
  } else if (state.m_arrBarInfo.GetSize() != 0 || error.IsEmpty()) {
    __builtin_trap();  // a refused layout says why and leaves no records
  }
  return 0;
}
