/*
 * Reads a list of formats and their file types from a profile into a Catalogue. ReadCatalogue
 * takes the "Formats" section first, and the name in each entry is then the section that holds
 * that format's types. An optional "Fail" section adds the name of one call and a number. Reading
 * ends at the first entry that does not parse, with false and a message in error; formats read
 * before it stay in the catalogue.
 */
#include "standins/filetypes/catalogue.h"

#include <cstring>

#include "platform/base/filesystem.h"
#include "platform/base/privateprofile.h"

namespace filetypes {
namespace {

// The largest section the reader takes; a longer one is a damaged profile, not a list to cut.
constexpr DWORD kSectionSize = 64 * 1024;

// The values of a section in order; FALSE when the section does not fit.
bool SectionValues(const std::string& path, const std::string& section, std::vector<std::string>& values) {
  std::vector<char> buffer(kSectionSize);
  const DWORD length = GetPrivateProfileSection(section.c_str(), buffer.data(), kSectionSize, path.c_str());
  // The profile call reports a cut list as the buffer size less 2, here 65,534, so a list of
  // exactly that length is refused too.
  if (length >= kSectionSize - 2) return false;
  values.clear();
  // Entries lie end to end, each with its own null, and an empty one ends the list; a missing
  // section therefore yields no values and true.
  for (const char* entry = buffer.data(); *entry; entry += std::strlen(entry) + 1) {
    const char* equals = std::strchr(entry, '=');
    // Keys are dropped, so only the order of entries counts. An entry without '=' becomes an empty
    // value, which ReadCatalogue then refuses for its field count.
    values.emplace_back(equals ? equals + 1 : "");
  }
  return true;
}

// Empty fields are kept: "a||2" gives "a", "" and "2", and an empty value gives one empty field.
std::vector<std::string> Fields(const std::string& value) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type bar = value.find('|', start);
    fields.push_back(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// Decimal digits only, at most the range of ULONG.
bool ParseFlags(const std::string& text, ULONG& flags) {
  // Ten digits cannot overflow the 64-bit sum; 4294967296 gets through the loop and fails the
  // range check below.
  if (text.empty() || text.size() > 10) return false;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  flags = static_cast<ULONG>(value);
  return true;
}

bool ParseCall(const std::string& text, Call& call) {
  static const struct {
    const char* name;
    Call call;
  } kCalls[] = {{"FormatReset", Call::FormatReset},
                {"FormatNext", Call::FormatNext},
                {"TypeReset", Call::TypeReset},
                {"TypeNext", Call::TypeNext}};
  for (const auto& known : kCalls) {
    if (text == known.name) {
      call = known.call;
      return true;
    }
  }
  return false;
}

}  // namespace

// The pointer goes into formats, so changing that vector can invalidate it. Of duplicate names the
// first wins.
const Format* Catalogue::Find(const std::string& name) const {
  for (const Format& format : formats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}

bool ReadCatalogue(const std::string& path, Catalogue& catalogue, std::string& error) {
  catalogue = Catalogue();
  // Without this check a missing file would read as a profile with no formats.
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = "no profile at \"" + path + "\"";
    return false;
  }
  std::vector<std::string> formats;
  if (!SectionValues(path, "Formats", formats)) {
    error = "the format list is too long";
    return false;
  }
  for (const std::string& entry : formats) {
    const std::vector<std::string> fields = Fields(entry);
    if (fields.size() != 2 || fields[0].empty()) {
      error = "format entry \"" + entry + "\" is not name|second text";
      return false;
    }
    Format format{fields[0], fields[1], {}};
    std::vector<std::string> types;
    if (!SectionValues(path, format.name, types)) {
      error = "the type list of " + format.name + " is too long";
      return false;
    }
    for (const std::string& typeEntry : types) {
      const std::vector<std::string> typeFields = Fields(typeEntry);
      FileType type;
      if (typeFields.size() != 3 || !ParseFlags(typeFields[2], type.flags)) {
        error = "type entry \"" + typeEntry + "\" of " + format.name + " is not description|pattern|flags";
        return false;
      }
      type.description = typeFields[0];
      type.pattern = typeFields[1];
      format.types.push_back(type);
    }
    catalogue.formats.push_back(format);
  }
  char call[64] = "";
  GetPrivateProfileString("Fail", "Call", "", call, sizeof call, path.c_str());
  if (*call) {
    char after[16] = "";
    GetPrivateProfileString("Fail", "After", "0", after, sizeof after, path.c_str());
    // A missing "After" counts as 0, but one present and empty is refused.
    if (!ParseCall(call, catalogue.failing) || !ParseFlags(after, catalogue.failAfter)) {
      error = std::string("the failing call \"") + call + "\" after \"" + after + "\" is not understood";
      return false;
    }
  }
  return true;
}

}  // namespace filetypes
