#include "platform/base/privateprofile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/localfile.h"
#include "platform/base/paths.h"
#include "platform/base/replacefile.h"

namespace {

using Lines = std::vector<std::string>;

bool IsProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimProfileText(std::string_view text) {
  while (!text.empty() && IsProfileBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsProfileBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameProfileName(std::string_view a, std::string_view b) { return platform::CompareNoCase1252(a, b) == 0; }

// What one line of a profile is. Views point into the line.
struct LineInfo {
  enum Kind { other, section, entry, comment } kind = other;
  std::string_view name;   // section name or key
  std::string_view value;  // entry value, blanks removed, quotes kept
};

LineInfo Classify(std::string_view line) {
  LineInfo info;
  std::string_view text = TrimProfileText(line);
  if (text.empty()) return info;
  if (text.front() == ';') {
    info.kind = LineInfo::comment;
  } else if (text.front() == '[') {
    // The name runs to the last ']' of the line; a header without one takes the rest of the line.
    size_t close = text.rfind(']');
    info.kind = LineInfo::section;
    info.name = TrimProfileText(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  } else {
    size_t equals = text.find('=');
    info.kind = LineInfo::entry;
    info.name = TrimProfileText(text.substr(0, equals));
    if (equals != std::string_view::npos) info.value = TrimProfileText(text.substr(equals + 1));
  }
  return info;
}

Lines SplitLines(const std::string& content) {
  Lines lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content, start, stop - start);
    start = end + 1;
  }
  return lines;
}

// Reads the whole of an open file from its start.
bool ReadAll(int fd, std::string* content) {
  content->clear();
  char chunk[65536];
  off_t offset = 0;
  for (;;) {
    ssize_t got = pread(fd, chunk, sizeof chunk, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    content->append(chunk, static_cast<size_t>(got));
    offset += got;
  }
}

// The lines of the profile; false when it does not exist or cannot be read (last error set).
bool LoadProfile(LPCSTR fileName, Lines* lines) {
  std::string native;
  if (!fileName || !platform::NativePath(fileName, &native)) return false;
  int fd = platform::OpenLocalFile(native, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    platform::SetLastErrorFromErrno(errno, native.c_str());
    return false;
  }
  std::string content;
  bool ok = ReadAll(fd, &content);
  int err = errno;
  close(fd);
  if (!ok) {
    platform::SetLastErrorFromErrno(err, native.c_str());
    return false;
  }
  *lines = SplitLines(content);
  return true;
}

// Index of the first header of the section, or npos.
size_t FindSection(const Lines& lines, std::string_view section) {
  section = TrimProfileText(section);
  for (size_t i = 0; i < lines.size(); ++i) {
    LineInfo info = Classify(lines[i]);
    if (info.kind == LineInfo::section && SameProfileName(info.name, section)) return i;
  }
  return std::string::npos;
}

// One past the last line of the section whose header is at `header`.
size_t SectionEnd(const Lines& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && Classify(lines[i]).kind != LineInfo::section) ++i;
  return i;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  // An empty view may hold no pointer at all.
  if (n != 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// A list of NUL-terminated texts closed by a second NUL; cut to size-2 characters when it does not fit.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string all;
  for (const std::string& item : items) {
    all += item;
    all += '\0';
  }
  if (all.empty()) {
    buffer[0] = buffer[1] = '\0';
    return 0;
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<DWORD>(all.size());
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = buffer[size - 1] = '\0';
  return size - 2;
}

std::vector<std::string> SectionNames(const Lines& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    LineInfo info = Classify(line);
    if (info.kind != LineInfo::section) continue;
    bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameProfileName(n, info.name); });
    if (!seen) names.emplace_back(info.name);
  }
  return names;
}

// The entries of the first section of that name, as key (and "key=value" when `withValues`).
std::vector<std::string> SectionEntries(const Lines& lines, std::string_view section, bool withValues) {
  std::vector<std::string> items;
  size_t header = FindSection(lines, section);
  if (header == std::string::npos) return items;
  size_t end = SectionEnd(lines, header);
  for (size_t i = header + 1; i < end; ++i) {
    LineInfo info = Classify(lines[i]);
    if (info.kind != LineInfo::entry) continue;
    std::string item(info.name);
    if (withValues && TrimProfileText(lines[i]).find('=') != std::string_view::npos) {
      item += '=';
      item += info.value;
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Finds section/key; false when the section or key is not there.
bool FindValue(const Lines& lines, std::string_view section, std::string_view key, std::string_view* value) {
  key = TrimProfileText(key);
  size_t header = FindSection(lines, section);
  if (header == std::string::npos) return false;
  size_t end = SectionEnd(lines, header);
  for (size_t i = header + 1; i < end; ++i) {
    LineInfo info = Classify(lines[i]);
    if (info.kind == LineInfo::entry && SameProfileName(info.name, key)) {
      *value = info.value;
      return true;
    }
  }
  return false;
}

bool HasLineBreak(LPCSTR text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

// Reads, changes and replaces the file under an exclusive lock. `change` edits the lines and returns
// whether anything changed; nothing is written (and no file created) when nothing did.
BOOL ModifyProfile(LPCSTR fileName, const std::function<bool(Lines&)>& change) {
  std::string native;
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!platform::NativePath(fileName, &native, true)) return FALSE;

  // The profile is read and rewritten through this open: in a folder others may change, a link planted
  // under its name would hand another file's contents to the rewrite.
  const int noFollow = platform::IsSharedFolder(platform::LocalFolderOf(native)) ? O_NOFOLLOW : 0;
  int fd = -1;
  for (;;) {
    fd = platform::OpenLocalFile(native, O_RDWR | O_CLOEXEC | noFollow);
    if (fd < 0 && errno == ENOENT) {
      Lines probe;
      if (!change(probe)) return TRUE;
      fd = platform::OpenLocalFile(native, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
      platform::SetLastErrorFromErrno(errno, native.c_str());
      return FALSE;
    }
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        platform::SetLastErrorFromErrno(errno, native.c_str());
        close(fd);
        return FALSE;
      }
    }
    // Another writer may have replaced the file while this one waited for the lock: the lock then sits on
    // the old file, so start again on the new one.
    struct stat locked {}, current {};
    if (fstat(fd, &locked) == 0 && stat(native.c_str(), &current) == 0 && locked.st_dev == current.st_dev &&
        locked.st_ino == current.st_ino)
      break;
    close(fd);
  }

  struct FdCloser {
    int fd;
    ~FdCloser() { close(fd); }
  } closer{fd};

  std::string content;
  if (!ReadAll(fd, &content)) {
    platform::SetLastErrorFromErrno(errno, native.c_str());
    return FALSE;
  }
  Lines lines = SplitLines(content);
  if (!change(lines)) return TRUE;

  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  // Replaced whole while the lock is held; a writer waiting for the lock then finds a new file at the path
  // and starts again on it.
  struct stat st {};
  fstat(fd, &st);
  return platform::ReplaceLocalFile(native, out, static_cast<int>(st.st_mode & 07777)) ? TRUE : FALSE;
}

}  // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                              LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  Lines lines;
  bool loaded = LoadProfile(fileName, &lines);
  if (!section) return CopyList(loaded ? SectionNames(lines) : std::vector<std::string>(), buffer, size);
  if (!key) return CopyList(loaded ? SectionEntries(lines, section, false) : std::vector<std::string>(), buffer, size);

  std::string_view value;
  if (loaded && FindValue(lines, section, key, &value)) return CopyText(Unquote(value), buffer, size);
  if (loaded) SetLastError(ERROR_FILE_NOT_FOUND);
  std::string_view fallback = defaultValue ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyText(fallback, buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  char text[64];
  if (GetPrivateProfileString(section, key, "", text, sizeof text, fileName) == 0)
    return static_cast<UINT>(defaultValue);
  const char* p = text;
  while (IsProfileBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  UINT base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  UINT result = 0;
  for (;; ++p) {
    UINT digit;
    if (*p >= '0' && *p <= '9')
      digit = static_cast<UINT>(*p - '0');
    else if (base == 16 && *p >= 'a' && *p <= 'f')
      digit = static_cast<UINT>(*p - 'a' + 10);
    else if (base == 16 && *p >= 'A' && *p <= 'F')
      digit = static_cast<UINT>(*p - 'A' + 10);
    else
      break;
    result = result * base + digit;
  }
  return negative ? 0u - result : result;
}

DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  Lines lines;
  if (!section || !LoadProfile(fileName, &lines)) return CopyList({}, buffer, size);
  return CopyList(SectionEntries(lines, section, true), buffer, size);
}

DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section && !key && !value) return TRUE;
  // A line break or a misplaced delimiter would let a value write lines of its own into the file.
  if (!section || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || std::strchr(section, ']') ||
      (key && std::strchr(key, '='))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string_view sectionName = TrimProfileText(section);
  return ModifyProfile(fileName, [&](Lines& lines) {
    if (!key) {
      bool changed = false;
      for (size_t header; (header = FindSection(lines, sectionName)) != std::string::npos; changed = true)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                    lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(lines, header)));
      return changed;
    }
    std::string_view keyName = TrimProfileText(key);
    size_t header = FindSection(lines, sectionName);
    if (header == std::string::npos) {
      if (!value) return false;
      lines.push_back("[" + std::string(sectionName) + "]");
      lines.push_back(std::string(keyName) + "=" + value);
      return true;
    }
    size_t end = SectionEnd(lines, header);
    size_t lastUsed = header;
    bool changed = false;
    for (size_t i = header + 1; i < end;) {
      LineInfo info = Classify(lines[i]);
      if (info.kind == LineInfo::entry && SameProfileName(info.name, keyName)) {
        if (!value) {
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
          --end;
          changed = true;
          continue;
        }
        lines[i] = std::string(info.name) + "=" + value;
        return true;
      }
      if (info.kind != LineInfo::other) lastUsed = i;
      ++i;
    }
    if (!value) return changed;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastUsed + 1), std::string(keyName) + "=" + value);
    return true;
  });
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR entries, LPCSTR fileName) {
  if (!entries) return WritePrivateProfileString(section, nullptr, nullptr, fileName);
  if (!section || HasLineBreak(section) || std::strchr(section, ']')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Lines body;
  for (const char* p = entries; *p; p += std::strlen(p) + 1) {
    if (HasLineBreak(p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    body.emplace_back(p);
  }
  std::string_view sectionName = TrimProfileText(section);
  return ModifyProfile(fileName, [&](Lines& lines) {
    size_t header = FindSection(lines, sectionName);
    if (header == std::string::npos) {
      lines.push_back("[" + std::string(sectionName) + "]");
      lines.insert(lines.end(), body.begin(), body.end());
      return true;
    }
    size_t end = SectionEnd(lines, header);
    // A blank line that separated the section from the next one stays.
    bool separated = end > header + 1 && TrimProfileText(lines[end - 1]).empty();
    Lines replacement = body;
    if (separated) replacement.emplace_back();
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(header + 1), replacement.begin(), replacement.end());
    return true;
  });
}
