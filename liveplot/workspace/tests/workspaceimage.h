// Workspace files laid out field by field from their format (lpworkspace.h), for the tests and the seeds
// of the workspace-file fuzz target.
#pragma once

#include <utility>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/object.h"

namespace workspacetest {

// A workspace file, field by field. The current layout (marker 2) or an old one (marker 0 or 1, which is
// then the layout flag); the module list is written through one object stream, so that a module listed
// twice is a back-reference and a null entry the null object.
struct Image {
  LONG marker = 2;
  LONG version = 2;
  LONG layout = 1;
  // -1: as many as the list holds.
  LONG moduleCount = -1;
  LONG digitalCount = 0;
  LONG trendCount = 0;
  std::vector<LONG> digital = std::vector<LONG>(6, -1);
  std::vector<LONG> trend = std::vector<LONG>(24, -1);
  LONG interval = 60;
  float timeScale = 8;
  LONG timeMode = 1;
  LONG tool = 0;
  LONG copies = 0;
  float reserved = 0;
  LONG colorLower = 0;
  LONG colorUpper = 0;
  LONG colorLinear = 1;
  std::vector<const CObject*> modules;
  // The first bytes only (0: all of them).
  size_t cutAt = 0;
};

// The image's bytes.
inline std::vector<BYTE> Bytes(const Image& image) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    const bool old = image.marker == 0 || image.marker == 1;
    const LONG count = image.moduleCount >= 0 ? image.moduleCount : static_cast<LONG>(image.modules.size());
    ar << image.marker;
    if (!old) ar << image.version << image.layout;
    ar << count;
    if (old ? image.marker != 0 : image.layout != 0) {
      ar << image.digitalCount << image.trendCount;
      for (LONG place : image.digital) ar << place;
      for (size_t k = 0; k < (old ? 11u : image.trend.size()); ++k) ar << image.trend[k];
      if (old) ar << CString("Alt") << CString("Text") << LONG{0} << LONG{0};
      ar << image.interval << image.timeScale << image.timeMode << image.tool << image.copies << image.reserved;
    }
    if (!old && image.version >= 2) ar << image.colorLower << image.colorUpper << image.colorLinear;
    ar.WriteCount(image.modules.size());
    for (const CObject* module : image.modules) ar.WriteObject(module);
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  if (image.cutAt > 0 && image.cutAt < bytes.size()) bytes.resize(image.cutAt);
  return bytes;
}

// The image's places: digital, then trend module indexes; the counts follow them.
inline void Place(Image& image, const std::vector<LONG>& digital, const std::vector<LONG>& trend) {
  image.digital.assign(6, -1);
  image.trend.assign(24, -1);
  for (size_t p = 0; p < digital.size(); ++p) image.digital[p] = digital[p];
  for (size_t p = 0; p < trend.size(); ++p) image.trend[p] = trend[p];
  image.digitalCount = static_cast<LONG>(digital.size());
  image.trendCount = static_cast<LONG>(trend.size());
}

}  // namespace workspacetest
