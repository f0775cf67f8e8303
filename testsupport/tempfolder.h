// A private temporary folder for one test, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace testsupport {

// Deletes a folder tree: files, subfolders and symbolic links (the link itself, never what it points to).
// Folders a test made unwritable or unreadable are opened up first, so a test may leave its folder in any
// state. A missing folder is not an error. true when nothing of the tree is left.
bool RemoveTree(const std::string& folder);

class TempFolder {
 public:
  // Creates a fresh folder, private to the user, under $TMPDIR (or /tmp); its name begins with `prefix`.
  // A folder that cannot be made throws std::runtime_error, so no test runs without its folder.
  explicit TempFolder(const std::string& prefix = "qm-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The full path without symbolic links and without a trailing separator.
  const std::string& path() const { return m_path; }
  const char* c_str() const { return m_path.c_str(); }
  // A name inside the folder ('/' separates; nothing is created).
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Whole files as bytes, for tests that look at what the suite wrote or lay out what it reads. Reading a
// missing file gives an empty text; a file that cannot be written throws std::runtime_error.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// true when something (a file, folder or link) has that name.
bool Exists(const std::string& path);
// The number of the file on its file system (0 when there is none): a file replaced by another under the
// same name has a new one, a file rewritten in place keeps it.
unsigned long long FileNumber(const std::string& path);
// The bytes of disk blocks the file holds (a sparse file holds fewer than its length); 0 when there is none.
unsigned long long AllocatedBytes(const std::string& path);
// Gives the file to another user (the system's "nobody", 65534), as a file some other account left there;
// false when the process may not (only an administrator may).
bool GiveToOtherUser(const std::string& path);

}  // namespace testsupport
