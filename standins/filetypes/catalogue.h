// What the stand-in file-type server lists: the formats and types of a profile, and the call a test makes
// fail. The profile:
//   [Formats]              one entry per format, in order: any key, "name|second text"
//   1=EDF|{A0BF55CD-E97E-11D1-BB8F-00001B4E6868}
//   [EDF]                  the types of a format, in order: any key, "description|pattern|flags"
//   1=European Data Format|*.edf|0
//   [Fail]                 optional: Call = FormatReset, FormatNext, TypeReset or TypeNext; that call
//   Call=TypeNext          answers E_FAIL after After successful calls of its kind (per object)
//   After=1
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace filetypes {

struct FileType {
  std::string description;
  std::string pattern;
  ULONG flags = 0;
};

struct Format {
  std::string name;
  std::string second;
  std::vector<FileType> types;
};

enum class Call { None, FormatReset, FormatNext, TypeReset, TypeNext };

struct Catalogue {
  std::vector<Format> formats;
  Call failing = Call::None;
  ULONG failAfter = 0;

  // The format of that name (case as written), or null.
  const Format* Find(const std::string& name) const;
};

// Reads the profile at path into catalogue. FALSE with a text naming the fault when the file is missing or
// damaged (an entry without its fields, a flag that is no number, a list longer than the reader takes).
bool ReadCatalogue(const std::string& path, Catalogue& catalogue, std::string& error);

}  // namespace filetypes
