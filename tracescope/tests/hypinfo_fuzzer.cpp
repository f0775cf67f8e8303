// Recordings whose stage group and stage events carry properties from the fuzzer's bytes, opened as a
// review document's file set; the hypnogram information is built and rebuilt over them, for both
// hypnograms.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "filesettest.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/hypno/hypinfo.h"

namespace {

// Made for the first input and kept for the later ones; each input writes its recording under the
// same name in it.
testsupport::TempFolder* g_folder = nullptr;

// Lets the fuzzer set the file set and the hypnogram directly, so that no document has to be
// opened the usual way.
class FuzzDoc : public CSigDoc {
 public:
  void Attach(CVSigFile* set) { m_pVSigFile = set; }
  void SetSecond(int second) { m_bSecondHypnogram = second; }
};

// A short text from the bytes (up to 12 characters, printable or not).
CString Take(const uint8_t*& data, size_t& size) {
  // The first byte gives the length modulo 13: the bytes 15, 'A', 'B', 'C' give 15 % 13 = 2, so
  // "AB" is returned and 'C' is left for the next call. A zero byte becomes a space because it
  // would end the text early in c_str().
  if (size == 0) return CString();
  const size_t length = data[0] % 13;
  ++data;
  --size;
  std::string text;
  for (size_t i = 0; i < length && size > 0; ++i, ++data, --size) text += static_cast<char>(*data ? *data : ' ');
  return CString(text.c_str());
}

int Assert(const char*, LONG, BOOL) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_folder) {
    g_folder = new testsupport::TempFolder("hypinfo_fuzzer");
    KvtSetAssertHook(&Assert);
  }
  static const char* const kItemKeys[] = {"Stage", "Stage1", "SaO2Min", "SaO2Max", "BPos", "PAP"};
  filesettest::GroupSpec stages{StsGroupId::kSleepStages, "Stad.", 4, 0, 7, 0};
  stages.properties = {{"EpochLength", Take(data, size)}, {"Type", Take(data, size)}};
  std::vector<filesettest::ItemSpec> items;
  for (int n = 0; n < 6 && size > 0; ++n) {
    // 0 to 39 seconds, at 256 a second at most sample 9984, inside the section that ends at 40 *
    // 256 - 1 = 10239. The events may coincide or run backwards.
    const double seconds = data[0] % 40;
    ++data;
    --size;
    filesettest::ItemSpec item{0, static_cast<LONG>(seconds * 256), static_cast<LONG>(seconds * 256), "S"};
    item.beginSeconds = seconds;
    for (const char* key : kItemKeys) item.properties.emplace_back(key, Take(data, size));
    items.push_back(item);
  }
  items.push_back({1, 0, 40 * 256 - 1, "Abschnitt"});
  const std::string path = *g_folder / "rec.sig";
  if (!filesettest::MakeRecording(path, 160, {stages, filesettest::SectionGroup()}, items)) return 0;
  FuzzDoc doc;
  // The document lies on the stack, so the framework must not delete it.
  doc.m_bAutoDelete = FALSE;
  LONG error = 0;
  CVSigFile* set = CVSigFile::Open(&doc, path.c_str(), 0, &error);
  if (!set) return 0;
  doc.Attach(set);
  doc.BuildHypInfo();
  doc.SetSecond(1);
  if (CHypInfo* hyp = doc.RebuildHypInfo()) hyp->GetHypStgAt(0u);
  doc.DeleteContents();
  return 0;
}
