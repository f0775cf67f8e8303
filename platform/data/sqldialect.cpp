/*
 * Rewrites statements that use bracketed names, TOP, GETDATE and the like into the syntax of
 * PostgreSQL or SQLite, and finds the table a simple SELECT reads from. RewriteSql goes once from
 * left to right, copying to the output and replacing words as it meets them; there is no parse
 * tree, just a few flags carried from one token to the next. Literals are copied whole, so nothing
 * inside them is taken for a keyword or placeholder. SingleTableOf scans the statement with the
 * same helpers.
 */
#include "platform/data/sqldialect.h"

#include <string>

#include "platform/base/encoding.h"

namespace Ado::detail {
namespace {

// Bytes from 0xC0 up hold the accented letters of Windows-1252, so a name containing them stays
// one word. The unsigned copy matters: as a signed char they would be negative and fail the
// comparison.
bool IsWordStart(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_' || u >= 0xC0;
}
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; }

// Meant for comparing keywords: accented bytes stay as they are and the length does not change.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string LowerName(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = platform::ToLower1252(c);
  return out;
}

// Returns s.size() when nothing but blanks is left, which substr still accepts as a start.
size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  return i;
}

// Copies a literal starting at s[i] == '\'' (doubled apostrophes inside) and returns the index after it.
size_t CopyLiteral(const std::string& s, size_t i, std::string& out) {
  size_t start = i++;
  while (i < s.size()) {
    // In 'it''s' the pair at index 3 is stepped over and the apostrophe at 6 closes the literal,
    // giving 7. An unclosed literal runs to the end of the text.
    if (s[i] == '\'') {
      if (i + 1 < s.size() && s[i + 1] == '\'') {
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    ++i;
  }
  out.append(s, start, i - start);
  return i;
}

}  // namespace

// PostgreSQL folds unquoted names to lower case, so quoted ones are lowered too, or [Orders] and
// Orders would name different tables. A quote inside the name is doubled.
CString QuoteIdentifier(const CString& name, Dialect dialect) {
  std::string n = dialect == Dialect::PostgreSQL ? LowerName(name.str()) : name.str();
  std::string out = "\"";
  for (char c : n) {
    if (c == '"') out += '"';
    out += c;
  }
  return CString(out + "\"");
}

CString RewriteSql(const CString& sql, Dialect dialect) {
  const std::string& s = sql.str();
  const bool pg = dialect == Dialect::PostgreSQL;
  std::string first;
  {
    size_t i = SkipBlanks(s, 0);
    size_t j = i;
    while (j < s.size() && IsWordChar(s[j])) ++j;
    first = UpperAscii(s.substr(i, j - i));
  }
  // Type names are replaced in these statements alone, so a column called Image in a SELECT keeps
  // its name.
  const bool ddl = first == "CREATE" || first == "ALTER";
  std::string out;
  out.reserve(s.size() + 16);
  std::string limit;
  bool selectSeen = false, topDone = false;
  // PostgreSQL reads a backslash in a LIKE pattern as an escape; the catalogue's patterns (paths among them)
  // mean it literally, so a literal or placeholder pattern gets ESCAPE '' unless it names its own escape.
  bool likeOperand = false;
  // Called with the source index just after a literal or placeholder. It looks ahead in the
  // source, not in the output, and clears the flag so that one LIKE gets at most one ESCAPE.
  auto endOperand = [&](size_t next) {
    if (!likeOperand) return;
    likeOperand = false;
    size_t k = SkipBlanks(s, next);
    if (UpperAscii(s.substr(k, 6)) != "ESCAPE") out += " ESCAPE ''";
  };
  int placeholder = 0;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\'') {
      i = CopyLiteral(s, i, out);
      endOperand(i);
    } else if (c == '[' || c == '"') {
      char close = c == '[' ? ']' : '"';
      size_t end = s.find(close, i + 1);
      if (end == std::string::npos) end = s.size();
      out += QuoteIdentifier(CString(s.substr(i + 1, end - i - 1)), dialect).str();
      i = end + 1;
    } else if (c == '?') {
      // PostgreSQL numbers its parameters: a = ? AND b = ? becomes a = $1 AND b = $2, which keeps
      // the caller's order.
      out += pg ? "$" + std::to_string(++placeholder) : "?";
      ++i;
      endOperand(i);
    } else if (IsWordStart(c)) {
      size_t j = i;
      while (j < s.size() && IsWordChar(s[j])) ++j;
      std::string word = s.substr(i, j - i);
      std::string upper = UpperAscii(word);
      likeOperand = false;
      size_t after = SkipBlanks(s, j);
      bool call = after < s.size() && s[after] == '(';
      if (upper == "N" && j < s.size() && s[j] == '\'') {
        i = j;  // N'text': every text is Unicode to the engines
        continue;
      }
      if (upper == "DBO" && j < s.size() && s[j] == '.') {
        i = j + 1;
        continue;
      }
      if (upper == "GETDATE" && call) {
        size_t closeParen = s.find(')', after);
        // Both give local time in whole seconds.
        out += pg ? "LOCALTIMESTAMP(0)" : "datetime('now','localtime')";
        i = closeParen == std::string::npos ? s.size() : closeParen + 1;
        continue;
      }
      // Just the name changes; the arguments are copied by later turns of the loop. Testing for
      // the parenthesis spares a column called Len.
      if (upper == "ISNULL" && call) word = "COALESCE";
      else if (upper == "LEN" && call) word = "LENGTH";
      else if (upper == "LIKE" && pg) {
        // Keeps matching free of case; SQLite's LIKE already ignores it for ASCII letters.
        word = "ILIKE";
        out += word;
        i = j;
        likeOperand = true;
        continue;
      }
      else if (upper == "SELECT") selectSeen = true;
      else if (upper == "TOP" && selectSeen && !topDone) {
        // The count moves to the end: SELECT TOP 5 name FROM t becomes SELECT name FROM t LIMIT 5.
        // Without digits after it, the word is copied as an ordinary name.
        size_t k = after;
        size_t digits = k;
        while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
        if (digits > k) {
          limit = s.substr(k, digits - k);
          topDone = true;
          i = SkipBlanks(s, digits);
          continue;
        }
      } else if (ddl && pg) {
        if (upper == "IMAGE" || upper == "VARBINARY") word = "BYTEA";
        else if (upper == "NTEXT") word = "TEXT";
        else if (upper == "NVARCHAR") word = "VARCHAR";
        else if (upper == "NCHAR") word = "CHAR";
        else if (upper == "DATETIME") word = "TIMESTAMP(0)";
        else if (upper == "BIT") word = "BOOLEAN";
        else if (upper == "TINYINT") word = "SMALLINT";
        else if (upper == "FLOAT") word = "DOUBLE PRECISION";
        else if (upper == "MONEY") word = "NUMERIC(19,4)";
        else if (upper == "UNIQUEIDENTIFIER") word = "UUID";
        else if (upper == "IDENTITY" && call) {
          size_t closeParen = s.find(')', after);
          // BY DEFAULT still lets an INSERT supply its own number.
          out += "GENERATED BY DEFAULT AS IDENTITY";
          i = closeParen == std::string::npos ? s.size() : closeParen + 1;
          continue;
        }
        // BYTEA takes no length, so VARBINARY(50) must lose its parentheses as well.
        if (word == "BYTEA" && after < s.size() && s[after] == '(') {
          size_t closeParen = s.find(')', after);
          out += word;
          i = closeParen == std::string::npos ? s.size() : closeParen + 1;
          continue;
        }
      } else if (ddl && !pg && upper == "IDENTITY" && call) {
        // SQLite numbers an INTEGER PRIMARY KEY itself; the seed and step cannot be chosen.
        size_t closeParen = s.find(')', after);
        i = closeParen == std::string::npos ? s.size() : closeParen + 1;
        continue;
      }
      out += word;
      i = j;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      // Comments are dropped, or one at the end would swallow the LIMIT appended below. The line
      // feed stays and keeps the words around it apart.
      size_t end = s.find('\n', i);
      i = end == std::string::npos ? s.size() : end;
    } else {
      // Blanks may stand between LIKE and its pattern, so they leave the flag set.
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') likeOperand = false;
      out += c;
      ++i;
    }
  }
  if (!limit.empty()) {
    while (!out.empty() && (out.back() == ';' || out.back() == ' ' || out.back() == '\n')) out.pop_back();
    out += " LIMIT " + limit;
  }
  return CString(out);
}

CString SingleTableOf(const CString& sql) {
  const std::string& s = sql.str();
  size_t i = 0;
  bool select = false;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\'') {
      std::string sink;
      // The copy is thrown away; the call serves to step over the literal, so a FROM inside a text
      // is not taken for the clause.
      i = CopyLiteral(s, i, sink);
      continue;
    }
    if (c == '(' && select) {
      // A sub-query or a function call before FROM is fine; one after FROM is checked below.
    }
    if (IsWordStart(c)) {
      size_t j = i;
      while (j < s.size() && IsWordChar(s[j])) ++j;
      std::string upper = UpperAscii(s.substr(i, j - i));
      if (!select) {
        if (upper != "SELECT") return CString();
        select = true;
      } else if (upper == "FROM") {
        size_t k = SkipBlanks(s, j);
        std::string name;
        if (k < s.size() && (s[k] == '[' || s[k] == '"')) {
          char close = s[k] == '[' ? ']' : '"';
          size_t end = s.find(close, k + 1);
          if (end == std::string::npos) return CString();
          // Taken without its delimiters, so [Order Details] gives Order Details, blank included.
          name = s.substr(k + 1, end - k - 1);
          k = end + 1;
        } else {
          size_t e = k;
          while (e < s.size() && (IsWordChar(s[e]) || s[e] == '.')) ++e;
          name = s.substr(k, e - k);
          k = e;
          if (UpperAscii(name).rfind("DBO.", 0) == 0) name = name.substr(4);
        }
        if (name.empty()) return CString();
        size_t rest = SkipBlanks(s, k);
        // Upper-cased so the checks ignore case. In FROM a x INNER JOIN b the tail is X INNER JOIN
        // B, and the result is empty.
        std::string tail = UpperAscii(s.substr(rest));
        if (!tail.empty() && tail[0] == ',') return CString();
        if (tail.find(" JOIN ") != std::string::npos || tail.rfind("JOIN ", 0) == 0 ||
            tail.find("INNER ") == 0 || tail.find("LEFT ") == 0 || tail.find("RIGHT ") == 0 ||
            tail.find("UNION") != std::string::npos)
          return CString();
        return CString(name);
      }
      i = j;
      continue;
    }
    ++i;
  }
  return CString();
}

}  // namespace Ado::detail
