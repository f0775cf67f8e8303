// Fuzz target of the annotation set-up on the lists of a recording template file. The input is a command
// count byte, the commands (two bytes each: what, and a list, line or answer), a zero, and the ".TEM" text
// the template is loaded from; a template that loads is set up, the commands run on it with questions
// answered as the bytes say, and OK stores it. Whatever the lists hold, no command may read beyond a list,
// the user texts and keys stay parallel, and a stored template loads back with what was stored.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bedrock/assertion.h"
#include "grouptest.h"
#include "testroot.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "workbench/recording/annotationkeys.h"
#include "workbench/recording/rectemplate.h"

namespace {

int Quiet(const char*, LONG, BOOL) { return 0; }

testsupport::TempFolder* g_folder = nullptr;
// Made once: a load reads every list anew.
CRecordingTemplate* g_template = nullptr;
CRecordingTemplate* g_back = nullptr;

void Check(const CAnnotationKeys& keys) {
  if (keys.UserTexts().GetSize() != keys.UserKeys().GetSize()) __builtin_trap();
  if (keys.Lines().GetSize() > keys.UserTexts().GetSize()) __builtin_trap();
}

CString Key(uint8_t byte) {
  static const char kKeys[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-s";
  if (byte % 41 == 38) return CAnnotationKeys::kNone;
  if (byte % 41 > 38) return CString();
  return CString(kKeys[byte % 41]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&Quiet);
  wbtest::Templates();
  g_folder = new testsupport::TempFolder("annotationkeys-fuzz");  // these live as long as the process
  g_template = new CRecordingTemplate("FUZZ");
  g_back = new CRecordingTemplate("FUZZ");
  const std::string golden = testsupport::ReadBytes(testsupport::SourcePath("workbench/tests/files/golden.TEM"));
  const std::string commands("\x06\x00\x05\x01\x29\x02\x09\x03\x14\x04\x02\x05\x00\x00", 14);
  grouptest::SeedCorpus(
      *argc, *argv,
      {{"golden", commands + golden},
       {"short-lists", commands + "[Version]\nMajor=2\nMinor=2\n[Base Parameters]\nQuilmara Mode=3\n"
                                  "Number of Annotations=3\nNumber of PD Annotations=1\nNumber of Pap Annotations=1\n"
                                  "Number of BP Annotations=2\n[Annotation Strings]\nS1=a\nS2=b\n"
                                  "[Annotation Accels]\nA1=1\n[Pap Annotation Accels]\nPAPA2=B\n"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t count = data[0];
  const size_t textAt = 1 + 2 * count + 1;
  if (size < textAt) return 0;
  const std::string path = *g_folder / "FUZZ.TEM";
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data) + textAt, size - textAt));
  CRecordingTemplate& t = *g_template;
  t.SetTemplateFullPath(path.c_str());
  if (!t.LoadFromDisk()) return 0;

  CAnnotationKeys keys(t);
  size_t answer = 0;
  keys.SetPrompts([](const CString&) {}, [&](const CString&) { return (data[1 + (answer++ % (2 * count + 1))] & 1) != 0; });
  keys.Start();
  Check(keys);
  for (size_t c = 0; c < count; ++c) {
    const uint8_t what = data[1 + 2 * c];
    const uint8_t arg = data[2 + 2 * c];
    const int list = arg % CAnnotationKeys::kLists;
    const int line = arg % 40;
    switch (what % 14) {
      case 0: keys.PickKey(list, Key(arg / 9)); break;
      case 1: keys.EditKey(list, Key(arg / 9)); break;
      case 2: keys.ToggleBposDisable(); break;
      case 3: keys.TogglePreDefinedDisable(); break;
      case 4: keys.DefaultBodyPosition(); break;
      case 5: keys.DefaultPreDefined(); break;
      case 6: keys.DefaultAnnotations(); break;
      case 7:
        if (keys.AddRefusal(static_cast<int>(keys.Lines().GetSize())) == 0)
          keys.AddAnnotation("Neu,", Key(arg), arg % 4, arg / 4 % 8);
        break;
      case 8: keys.EditAnnotation(line, "Anders", Key(arg), arg % 4, arg / 4 % 8); break;
      case 9: {
        CUIntArray lines;
        lines.Add(static_cast<UINT>(line));
        lines.Add(static_cast<UINT>(arg / 3));
        keys.DeleteAnnotations(lines);
        break;
      }
      case 10: keys.DeleteAll(); break;
      case 11: keys.SetText(list, Key(arg / 9)); break;
      case 12: keys.SetBodyPositionText(arg % 7 - 1, "Seite,links"); break;
      default: {
        CStringArray free;
        keys.FreeKeys(free);
        break;
      }
    }
    Check(keys);
  }
  if (!keys.Store()) return 0;
  // What was stored loads back.
  if (!t.SaveToDisk()) return 0;
  CRecordingTemplate& back = *g_back;
  back.SetTemplateFullPath(path.c_str());
  if (!back.LoadFromDisk()) __builtin_trap();
  if (back.GetAnnotationsAccelArray().GetSize() != t.GetAnnotationsAccelArray().GetSize()) __builtin_trap();
  return 0;
}
