#include "tracescope/shell/profilecount.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "commons/profile.h"

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}


// The index n of a name "<prefix>n" (n in decimal), or -1 when the name is not one.
long long IndexOf(std::string_view name, const char* prefix) {
  const size_t length = std::strlen(prefix);
  if (name.size() <= length || !EqualNoCase(name.substr(0, length), prefix)) return -1;
  const std::string_view digits = name.substr(length);
  // Indexes are written by the shell from 0 up; nine digits hold every index a count can reach.
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::atoll(std::string(digits).c_str());
}

// Walks the profile's text line by line as the profile reads it: onSection gets each section's name,
// onKey each key of the sections for which onSection answered true.
template <class OnSection, class OnKey>
void WalkProfile(const CProfile& profile, OnSection onSection, OnKey onKey) {
  std::string_view text = profile.GetContents() ? profile.GetContents() : "";
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // As the profile reads it, a "[" starts a section wherever it stands.
    const size_t open = line.find('[');
    if (open != std::string_view::npos) {
      const size_t close = line.find(']', open);
      inSection = close != std::string_view::npos && onSection(line.substr(open + 1, close - open - 1));
      continue;
    }
    if (!inSection) continue;
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) onKey(TrimBlanks(line.substr(0, equals)));
  }
}

}  // namespace

int IndexedKeyBound(const CProfile& profile, const char* section, std::initializer_list<const char*> prefixes) {
  std::set<long long> indexes;
  WalkProfile(
      profile, [section](std::string_view name) { return EqualNoCase(name, section); },
      [&](std::string_view key) {
        for (const char* prefix : prefixes) {
          if (const long long n = IndexOf(key, prefix); n >= 0) indexes.insert(n);
        }
      });
  return static_cast<int>(indexes.size());
}

int IndexedSectionBound(const CProfile& profile, const char* prefix) {
  std::set<long long> indexes;
  WalkProfile(
      profile,
      [&](std::string_view name) {
        if (const long long n = IndexOf(name, prefix); n >= 0) indexes.insert(n);
        return false;
      },
      [](std::string_view) {});
  return static_cast<int>(indexes.size());
}

CString IndexedKey(const char* pattern, int n) {
  CString key;
  key.Format(pattern, n);
  return key;
}
