// A temporary folder of its own for each test, removed afterwards.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// Makes a uniquely named directory under /tmp when constructed and deletes it with everything in
// it when destroyed, so files a test leaves behind need no cleanup. The slash operator only joins
// a name to the path; the file helpers below do the reading and writing.
class TestFolder {
 public:
  TestFolder() {
    char pattern[] = "/tmp/commonsXXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TestFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
