#include "workbench/calibration/bposcalib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "commons/commonsutil.h"
#include "platform/base/crtfile.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "wavestore/model/calib.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr int kPositions = 5;

// The positions in the order supine, right, left, prone, upright: the string ids of their names (a letter)
// and keys (a word); their identifiers are 1 to 5 in this order.
constexpr UINT kName[kPositions] = {29036, 29037, 29038, 29039, 29040};
constexpr UINT kKey[kPositions] = {22196, 22197, 22199, 22200, 22201};

struct Entry {
  WORD threshold;
  CString name;
  CString key;
  WORD id;
};

}  // namespace

void bposcalib::StoreThresholds(CCalibration& calibration, const CStringArray& texts) {
  if (texts.GetSize() < kPositions) return;
  Entry entry[kPositions];
  for (int i = 0; i < kPositions; ++i) {
    // A number beyond 16 bits keeps its low bits, as the stored WORD would.
    entry[i].threshold = static_cast<WORD>(std::strtol(texts[i].GetString(), nullptr, 10));
    entry[i].name = KvtLoadString(kName[i]);
    entry[i].key = KvtLoadString(kKey[i]);
    entry[i].id = static_cast<WORD>(i + 1);
  }
  for (int i = 0; i < kPositions; ++i) {
    for (int j = i + 1; j < kPositions; ++j) {
      if (entry[j].threshold < entry[i].threshold) std::swap(entry[i], entry[j]);
    }
  }
  calibration.SetBposArrSize(kPositions);
  calibration.SetNumBpos(kPositions);
  for (int i = 0; i < kPositions; ++i) {
    calibration.SetBposThresAt(i, entry[i].threshold);
    calibration.SetBposNamesAt(i, entry[i].name);
    calibration.SetBposKeysAt(i, entry[i].key);
    calibration.SetBposUidAt(i, entry[i].id);
  }
}

CString bposcalib::SettingsFolder(int offline) {
  CString folder;
  folder.Format("%s%s", KvtGetProcSettingsPath(), offline ? "Staging Epoch Refresher" : "Stage Epoch Marking");
  return folder;
}

int bposcalib::WriteThresholdFile(const CCalibration& calibration, const CString& folder, CString& path) {
  path.Format("%s\\bposthres.txt", folder.GetString());
  const DWORD attributes = GetFileAttributes(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    CreateDirectory(folder, nullptr);
  FILE* file = platform::OpenCrtFile(path, "w+");
  if (!file) return 0;
  bool written = true;
  // The count may promise more entries than the calibration's arrays hold (a damaged stored calibration):
  // the file then ends with the last entry there is.
  const UINT entries = std::min<UINT>(calibration.GetNumBpos(), kPositions);
  try {
    for (UINT i = 0; i < entries; ++i) {
      written = std::fprintf(file, "%s %s %d %d\n", calibration.GetBposKeysAt(i).GetString(),
                             calibration.GetBposNamesAt(i).GetString(), static_cast<int>(calibration.GetBposThresAt(i)),
                             static_cast<int>(calibration.GetBposUidAt(i))) >= 0 &&
                written;
    }
  } catch (CInvalidArgException* e) {
    e->Delete();
  }
  return std::fclose(file) == 0 && written ? 1 : 0;
}
