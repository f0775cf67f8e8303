// Fuzz target of the reading of processing templates and of the processors dialog's profile section, as the
// dialog's Load reads them: the input's first byte chooses the template file's section (bit 0 set) or the
// profile's "Processors" section, the rest is the file, read over a filtered view of the processing
// stand-in's processors ("Beta" shown, "Hidden" not).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "grouptest.h"
#include "proctest.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/processing/procmgr.h"
#include "workbench/processing/proctemplate.h"

namespace {

struct Surroundings : proctest::Hive {
  Surroundings() : Hive("proctemplate-fuzz") {}
  CSigFile* file = nullptr;
  std::unique_ptr<CProcessorManager> manager;
  CKeyBooleanFilter<IKvtProcessor> key{24 | 1, 0};
  std::unique_ptr<CProcessorManagerKeyFilteringAdapter> adapter;
  std::string path;
};
Surroundings* g_surroundings = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_surroundings = new Surroundings;
  Surroundings& s = *g_surroundings;
  if (!s.library.Ready()) return 1;
  const char* names[] = {"Beta", "Hidden"};
  for (int i = 0; i < 2; ++i) {
    ProcessorScript& script = s.library.Script(i);
    script.name = names[i];
    script.ids[0] = names[i];
    script.categories = i == 0 ? 1 : 2;
    script.quiet = true;
    if (!proctest::List(names[i], CLSID_ScriptedProcessors[i])) return 1;
  }
  s.file = proctest::MakeRecording(s.folder / "fuzz.eeg");
  if (!s.file) return 1;
  CProcessorManager::SetExporterFolderForTesting(s.folder.path().c_str());
  s.manager = std::make_unique<CProcessorManager>();
  CString error;
  if (s.manager->LoadDLLs(1, error) != 1 ||
      s.manager->InitSettings(proctest::MontageOf(s.file), "P-1", nullptr, error) != 1)
    return 1;
  s.adapter = std::make_unique<CProcessorManagerKeyFilteringAdapter>(&s.key, s.manager.get());
  s.adapter->ApplyKeyFilter(true);
  s.path = s.folder / "eingabe.proctem";
  grouptest::SeedCorpus(
      *argc, *argv,
      {{"template", "\x01[Processor]\r\nTemplateName=Nacht\r\nNumProcessors=2\r\nProc1=Beta,1,Extra,a.sng,b.sxt\r\n"
                    "Proc2=Hidden,0,,,\r\n[FilterKey]\r\nFilterKey=29\r\n\r\n\r\n"},
       {"template-lf", "\x01[processor]\ntemplatename = Abend\nnumprocessors =3\nproc3=Beta,1,Rec,,\n"},
       {"profile", std::string("\x00", 1) + "[Andere]\r\nX=1\r\n[Processors]\r\nTemplateName=Alt\r\nNumProcessors=1\r\n"
                                             "FilterKey=31\r\nProc1=Beta,1,Bi,polar,a.sng,b.sxt\r\n"},
       {"count", "\x01[Processor]\nNumProcessors=4294967295\nProc1=Beta,1\n"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Surroundings& s = *g_surroundings;
  testsupport::WriteBytes(s.path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  CString name;
  const bool read = PrcLoadSelection(s.path.c_str(), (data[0] & 1) ? kPrcTemplateSection : "Processors", *s.adapter,
                                     &name);
  // A file that was read always gives a name; the hidden processor is never reached.
  if (read && name.IsEmpty()) __builtin_trap();
  if (s.manager->GetActiveAt(1)) __builtin_trap();
  return 0;
}
