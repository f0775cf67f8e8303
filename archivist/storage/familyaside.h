// A recording's files moved aside within their folder while the catalogued delete runs, so that the delete
// can still be undone until the catalogue has committed: the files keep their folder and extension and get
// "~deleting" (and a number when that name is taken) after their name; a folder-based recording's folder is
// renamed alike. A folder that is a symbolic link, or lies outside its volume's folder, is not moved (a
// delete through it would reach files that are not the recording's).
#pragma once

#include "platform/base/cstring.h"

namespace storage {

class FamilyAside {
 public:
  // Moves the family of the suite path aside, by the catalogue file type as CTools::DeleteFileA takes it;
  // false when it could not be moved (what was moved is moved back).
  bool MoveAside(const char* path, unsigned fileType);
  // Gives the files their names back; false when not all of them could be moved back.
  bool Restore();
  // Deletes what was moved aside; false when not all of it went.
  bool Remove();

 private:
  bool Rename(const CString& from, const CString& to) const;

  CString m_path;
  CString m_aside;
  unsigned m_type = 0;
  bool m_folder = false;
  bool m_moved = false;
};

}  // namespace storage
