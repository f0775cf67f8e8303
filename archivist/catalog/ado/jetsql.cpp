#include "archivist/catalog/ado/jetsql.h"

#include <cstring>

namespace jetsql {

CString DoubleApostrophes(const CString& text) {
  CString s = text;
  auto isAny = [](char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; };
  for (int p = s.Find('\''); p > 0 && p < s.GetLength() - 1;) {
    const bool leave = (p > 1 && s[p - 2] == '=' && s[p - 1] == ' ') || isAny(s[p - 1], "= (,") ||
                       isAny(s[p + 1], " ),");
    if (leave) {
      p = s.Find('\'', p + 1);
    } else {
      s.Insert(p + 1, '\'');
      p = s.Find('\'', p + 2);
    }
  }
  return s;
}

CString RewriteLike(const CString& text) {
  const int like = CString(text).MakeUpper().Find(" LIKE ");
  if (like <= 0) return text;
  CString tail = text.Mid(like);
  const int replaced = tail.Replace('*', '%') + tail.Replace('?', '_') + tail.Replace("[!", "[^");
  if (replaced > 0) return text.Left(like) + tail;
  if (tail.FindOneOf("%_[]^!") >= 0) return text;
  tail.Replace(" LIKE ", " = ");
  return text.Left(like) + tail;
}

}  // namespace jetsql
