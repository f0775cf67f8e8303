// The programs, libraries and files of the build that tests start, load or read, found from the running
// program: every program of a build lies in a folder of the build tree (bin/, or fuzz/ for the fuzz
// targets), every library in its lib/, and the build names the source tree it was made from in its file
// "source-tree" (written when it is configured). Nothing of where the tree lies is compiled into a test, so
// a clone of the tree at another path compiles to the same objects and takes them from the compiler cache.
#pragma once

#include <string>

namespace testsupport {

// The build tree of the running program (the folder above the one the program lies in), without a trailing
// separator; throws std::runtime_error when the program's path cannot be read.
const std::string& BuildTree();
// A program of the build: BuildTree()/bin/<name>.
std::string BuildProgram(const std::string& name);
// A shared library of the build: BuildTree()/lib/lib<name>.so.
std::string BuildLibrary(const std::string& name);
// A file or folder of the build tree: BuildTree()/<relative>.
std::string BuildPath(const std::string& relative);
// A file or folder of the source tree the build was made from: <tree>/<relative>; throws
// std::runtime_error when the build names no source tree.
std::string SourcePath(const std::string& relative);

}  // namespace testsupport
