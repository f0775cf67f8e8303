/*
 * Looks up a spectral file in the catalogue by file type and logical name. The filter is built
 * apart from the query and carries its values beside the text, so characters in a file name cannot
 * change the condition.
 */
#include "workbench/csa/csacatalog.h"

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"

namespace csasetup {

namespace {
// The type of spectral files among the catalogue's file types.
constexpr UINT kSpectralFileType = 2;
}  // namespace

FileNameFilter SpectralFileFilter(LPCSTR path) {
  char logical[MAX_PATH] = {};
  ExtractLogicalFName(path, logical, sizeof logical);
  FileNameFilter filter;
  filter.text.Format("%s AND %s", static_cast<LPCSTR>(CString("[") + CFileInfoSet::GetFieldNameFileType() + "] = ?"),
                     static_cast<LPCSTR>(CString("[") + CFileInfoSet::GetFieldNameFileDescription() + "] = ?"));
  // The values fill the question marks by position: type first, then name. Changing the order of
  // the conditions above means changing it here too.
  filter.values = {Ado::Value(KvtGetFileTypeName(kSpectralFileType)), Ado::Value(logical)};
  return filter;
}

int CheckFileNameRegisteredInDB(LPCSTR path) {
  const FileNameFilter filter = SpectralFileFilter(path);
  CKorvantaDatabase database;
  if (!database.OpenDb(nullptr, 0, 1, 1)) return 0;
  CFileInfoSet set(&database);
  set.SetFilter(filter.text, filter.values);
  int registered = 0;
  if (set.OpenSet()) {
    registered = set.IsEmpty(0) ? 0 : 1;
    set.Close();
  }
  database.Close();
  return registered;
}

}  // namespace csasetup
