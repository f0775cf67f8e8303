#include "archivist/catalog/ado/jetsql.h"

namespace jetsql {

CString ApostropheLiterals(const CString& text) {
  CString out;
  const int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\'' || c == '[') {
      // Copied up to its end: an apostrophe literal ends at an apostrophe that is not doubled, a name at "]".
      const char close = c == '[' ? ']' : '\'';
      out += c;
      while (++i < length) {
        out += text[i];
        if (text[i] != close) continue;
        if (close == '\'' && i + 1 < length && text[i + 1] == '\'') {
          out += text[++i];
          continue;
        }
        break;
      }
    } else if (c == '"') {
      out += '\'';
      while (++i < length) {
        if (text[i] == '"' && i + 1 < length && text[i + 1] == '"') {
          out += '"';
          ++i;
        } else if (text[i] == '"') {
          break;
        } else {
          out += text[i];
          if (text[i] == '\'') out += '\'';
        }
      }
      out += '\'';
    } else {
      out += c;
    }
  }
  return out;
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
