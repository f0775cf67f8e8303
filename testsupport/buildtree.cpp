/*
 * Derives paths from the location of the running executable, read through /proc and then kept in a
 * static. Programs, libraries and build files are joined onto that root. Source paths need a
 * second root, read from a file inside the build tree.
 */
#include "testsupport/buildtree.h"

#include <unistd.h>

#include <stdexcept>

#include "testsupport/tempfolder.h"

namespace testsupport {

namespace {

std::string Parent(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string ReadSourceTree() {
  std::string tree = ReadBytes(BuildPath("source-tree"));
  while (!tree.empty() && (tree.back() == '\n' || tree.back() == '/')) tree.pop_back();
  if (tree.empty()) throw std::runtime_error("the build " + BuildTree() + " names no source tree");
  return tree;
}

}  // namespace

const std::string& BuildTree() {
  static const std::string tree = [] {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts a long path silently, so a completely filled buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
      throw std::runtime_error("cannot read the path of the running program");
    // For /b/bin/t the inner call gives /b/bin and the outer one /b.
    return Parent(Parent(std::string(path, static_cast<size_t>(length))));
  }();
  return tree;
}

std::string BuildProgram(const std::string& name) { return BuildPath("bin/" + name); }

std::string BuildLibrary(const std::string& name) { return BuildPath("lib/lib" + name + ".so"); }

std::string BuildPath(const std::string& relative) { return BuildTree() + "/" + relative; }

std::string SourcePath(const std::string& relative) {
  // If the read throws, the static stays uninitialised and the next call tries again.
  static const std::string tree = ReadSourceTree();
  return tree + "/" + relative;
}

}  // namespace testsupport
