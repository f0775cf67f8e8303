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
  const CString tail = text.Mid(like);
  // Wildcards are rewritten inside quoted literals only: a "?" outside them is a parameter's placeholder.
  CString rewritten;
  int replaced = 0;
  bool quoted = false, placeholder = false;
  for (int i = 0; i < tail.GetLength(); ++i) {
    const char c = tail[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted) {
      placeholder = placeholder || c == '?';
    } else if (c == '*' || c == '?') {
      rewritten += c == '*' ? '%' : '_';
      ++replaced;
      continue;
    } else if (c == '[' && i + 1 < tail.GetLength() && tail[i + 1] == '!') {
      rewritten += "[^";
      ++replaced;
      ++i;
      continue;
    }
    rewritten += c;
  }
  if (replaced > 0) return text.Left(like) + rewritten;
  // A pattern given as a parameter may hold wildcards: its LIKE stays.
  if (placeholder || tail.FindOneOf("%_[]^!") >= 0) return text;
  rewritten.Replace(" LIKE ", " = ");
  return text.Left(like) + rewritten;
}

}  // namespace jetsql
