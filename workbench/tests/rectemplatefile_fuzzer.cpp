// Fuzz target of the readers of recording template files and of the recorder's list of stored template
// copies. The first input byte chooses: even, the rest is the text of a ".TEM" file loaded into a template;
// odd, the text of a recording configuration whose "Transcient Template Information" is browsed. A refused
// file and a read list are both fine; a refused template must be left as it was, and the list never holds
// more entries than the profile has lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "auxio/recconfig.h"
#include "bedrock/assertion.h"
#include "grouptest.h"
#include "testroot.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/trasrectemplatemgr.h"

namespace {

// Precondition reports are expected for damaged input (a step frequency out of range); they go nowhere.
int Quiet(const char*, LONG, BOOL) { return 0; }

testsupport::TempFolder* g_folder = nullptr;

// What a load may change, as text.
std::string State(CRecordingTemplate& t) {
  std::string s = std::string(t.GetMajorVersion()) + "|" + t.GetStudyType().GetString() + "|" +
                  std::to_string(t.GetQuilmaraMode()) + "|" + std::to_string(t.GetFilterKey()) + "|" +
                  std::to_string(t.GetNumProcessors()) + "|" + std::to_string(t.GetAnnotationsArray().GetSize());
  CStimuliProtocolArray protocols;
  t.GetStimuliProtocols(protocols);
  return s + "|" + std::to_string(protocols.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&Quiet);
  wbtest::Templates();
  g_folder = new testsupport::TempFolder("rectemplatefile-fuzz");  // lives as long as the process
  const std::string golden = testsupport::ReadBytes(testsupport::SourcePath("workbench/tests/files/golden.TEM"));
  grouptest::SeedCorpus(
      *argc, *argv,
      {{"golden", std::string(1, '\0') + golden},
       {"version", std::string(1, '\0') + "[Version]\r\nMajor=2\r\nMinor=2\r\n"},
       {"annotations", std::string(1, '\0') + "[Version]\nMajor=2\nMinor=2\n[Base Parameters]\nNumber of Annotations=3\n"
                                              "Number of PD Annotations=1\nNumber of Pap Annotations=1\n"
                                              "[Annotation Strings]\nS1=a\nS2=b\n[Annotation Accels]\nA1=1\n"
                                              "[Pap Annotation Accels]\nPAPA2=B\n"},
       {"step", std::string(1, '\0') + "[Version]\nMajor=2\nMinor=2\n[Base Parameters]\nNumber of Photic Stimulators=1\n"
                                       "[Protocol0]\nName=P\nNumber of Steps=1\nStep0=3.0\n"},
       {"list", "\x01[Transcient Template Information]\nNumber of Templates=3\n1=A.SIG(Nacht),saved01\n2=B.SIG\n"
                "3=C.SIG,saved03\n"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The profiles hold a zero-terminated text: they see the input up to its first zero.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string path = *g_folder / "FUZZ.TEM";
  testsupport::WriteBytes(path, text);
  if (data[0] % 2 == 0) {
    CRecordingTemplate t("FUZZ");
    t.SetTemplateFullPath(path.c_str());
    const std::string before = State(t);
    if (!t.LoadFromDisk() && State(t) != before) __builtin_trap();
  } else {
    CRecordConfiguration configuration;
    if (!configuration.Open(path.c_str(), 1)) return 0;
    CTranscientRecTemplateManager list(&configuration);
    list.BrowseInfo();
    const char* contents = configuration.GetContents();
    const size_t lines = static_cast<size_t>(std::count(contents, contents + std::strlen(contents), '\n')) + 1;
    if (list.GetNumTemplates() > lines) __builtin_trap();
    for (UINT i = 0; i < list.GetNumTemplates(); ++i) list.GetTemplateFileFullPathAt(i);
    configuration.Close();
  }
  return 0;
}
