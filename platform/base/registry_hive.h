// The in-memory tree of a registry hive and its text form in the hive file.
//
// Hive file format (UTF-8 text, one item per line; lines that cannot be read are skipped, and are gone
// after the next write of the hive):
//
//   QUILMARA REGISTRY 1
//   "Version"=dword:00000002          values before the first key line belong to the hive's root
//   [Software\Classes\.rep]           a key: its full path, components separated by backslashes
//   @=sz:"Report\0"                   the default value; the data are the exact bytes set, escaped
//   "Size"=dword:0000002a             REG_DWORD of exactly four bytes, as 8 hex digits
//   "Raw"=hex:01,ff                   REG_BINARY
//   "Other"=hex(11):00,01             any other type, by number
//
// Quoted texts (value names and string data) escape \\ \" \0 \n \r \t and other control bytes as \xHH;
// key path components escape '%', ']' and control bytes as %HH. Text is stored as the UTF-8 form of the
// Windows-1252 bytes, which maps every byte back unchanged. Every key is written, empty ones too, parents
// before their subkeys.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace platform::hive {

struct Value {
  std::string name;
  DWORD type = 0;
  std::string data;
};

// Names match without case (Windows-1252 rules) and keep the case they were created with.
struct Key {
  std::string name;
  std::vector<Value> values;                  // in the order first set
  std::vector<std::unique_ptr<Key>> subkeys;  // in the system's order: by upper-cased name

  Key* Sub(std::string_view name) const;
  Key* AddSub(std::string_view name);  // the name must not exist yet
  Value* FindValue(std::string_view name);
};

bool SameName(std::string_view a, std::string_view b);
// The components of a key path ("a\b"); empty components are dropped.
std::vector<std::string_view> SplitPath(std::string_view path);
Key* FindPath(Key& root, std::string_view path);
// Creates the missing keys of the path, setting *created when it made any.
Key* CreatePath(Key& root, std::string_view path, bool* created);

std::string FormatHive(const Key& root);
// Replaces `root`'s content with the hive in `text`.
void ParseHive(std::string_view text, Key& root);

}  // namespace platform::hive
