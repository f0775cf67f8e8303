// Fuzz target of the trend program's move-cursor command: the text comes from the input (cut at its first zero
// byte) and goes to the document of a small recording with one trace view, as the application's handler of
// trend commands hands it over. Whatever the text, the view's page start stays inside the recording.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "fuzzprogram.h"
#include "tracescope/document/vsigfile.h"

namespace {

CSigDoc* g_doc = nullptr;
CTraceView* g_view = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzprogram::Program& program = fuzzprogram::Start("movecursor-fuzz");
  std::tie(g_doc, g_view) =
      fuzzprogram::Open(program, "rec.sig", 40, {filesettest::SectionGroup()}, {{0, 0, 40 * 64 - 1, "Abschnitt"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  g_doc->MoveCursorToTime(text.c_str());
  const int first = g_view->GetFirstRecord();
  if (first < 0 || first >= g_doc->GetVSigFile()->GetNumRecords()) std::abort();
  g_view->SetFirstRecord(0, 0.0f);
  return 0;
}
