// What the build-time writers of the user folder's default files share: one object stored as a bare
// object stream, written into each folder named on the command line.
#pragma once

#include <cstdio>

#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/file.h"

namespace defaultfiles {

// Writes <folder>/<name> (created or truncated) with what `store` puts into the archive; false when the
// file or the stream fails.
template <class Store>
bool Write(const char* folder, const char* name, const Store& store) {
  CString path;
  path.Format("%s/%s", folder, name);
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
  try {
    CArchive archive(&file, CArchive::store);
    store(archive);
    archive.Close();
    file.Close();
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

// The tool's main: the file into every folder of the command line; 2 without one, 1 when one fails.
template <class Store>
int WriteIntoFolders(int argc, char** argv, const char* tool, const char* name, const Store& store) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER...\n", tool);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (!Write(argv[i], name, store)) {
      std::fprintf(stderr, "%s: cannot write %s/%s\n", tool, argv[i], name);
      return 1;
    }
  }
  return 0;
}

}  // namespace defaultfiles
