// Fuzz target of the patient editor's reader of user-field titles ("DbLess_UserFields.txt"): the input is
// the file's text, read as the editor reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archivist/patient/editpatientdlg.h"
#include "bedrock/assertion.h"
#include "testsupport/tempfolder.h"

namespace {
testsupport::TempFolder* g_folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  g_folder = new testsupport::TempFolder("patientfields_fuzzer");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = *g_folder / "DbLess_UserFields.txt";
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  CString titles[patientdlg::kUserFields];
  if (!patientdlg::ReadUserFieldTitles(path.c_str(), titles, patientdlg::kUserFields)) __builtin_trap();
  size_t total = 0;
  for (const CString& title : titles) {
    if (title.Find('\n') >= 0) __builtin_trap();
    total += static_cast<size_t>(title.GetLength());
  }
  if (total > size) __builtin_trap();
  return 0;
}
