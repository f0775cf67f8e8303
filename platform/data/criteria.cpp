/*
 * Turns a condition text into a tree that tests rows, matches wildcard patterns and reads sort
 * orders. Parser works by recursive descent: Or calls And, And calls Factor, and Factor goes back
 * to Or for a parenthesis or builds a Compare, with Join nodes linking the parts. The steps share
 * the position m_i, which only moves forward. Column names become indexes while parsing, so a tree
 * fits only rows laid out like the column list it was parsed with. ParseSort borrows Parser's name
 * handling for its items.
 */
#include "platform/data/criteria.h"

#include <charconv>
#include <string>

#include "platform/base/encoding.h"

namespace Ado::detail {
namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

class Compare : public Criteria {
 public:
  Compare(int column, Op op, Value value) : m_column(column), m_op(op), m_value(std::move(value)) {}
  bool Matches(const std::vector<Value>& row) const override {
    // The index is not checked against the row, so a row must hold a value for each column of the
    // list used in parsing.
    const Value& v = row[static_cast<size_t>(m_column)];
    if (m_value.IsNull()) {
      // "= NULL" and "<> NULL" test for a missing value, as the catalogue means them.
      if (m_op == Op::Eq) return v.IsNullOrEmpty();
      if (m_op == Op::Ne) return !v.IsNullOrEmpty();
      // Ordering and LIKE against NULL match no row.
      return false;
    }
    // A missing value fails every test against a real value, "<>" too: Kind <> 'x' leaves out rows
    // that have no Kind.
    if (v.IsNullOrEmpty()) return false;
    // LIKE works on the text form, so the number 12 matches '1*'.
    if (m_op == Op::Like) return LikeMatch(v.AsText(), m_value.AsText());
    int c = CompareValues(v, m_value);
    switch (m_op) {
      case Op::Eq: return c == 0;
      case Op::Ne: return c != 0;
      case Op::Lt: return c < 0;
      case Op::Gt: return c > 0;
      case Op::Le: return c <= 0;
      // Stands for Ge; Like has already returned above.
      default: return c >= 0;
    }
  }

 private:
  int m_column;
  Op m_op;
  Value m_value;
};

class Join : public Criteria {
 public:
  Join(bool any, std::unique_ptr<Criteria> a, std::unique_ptr<Criteria> b)
      : m_any(any), m_a(std::move(a)), m_b(std::move(b)) {}
  bool Matches(const std::vector<Value>& row) const override {
    // The right side is tested only when the left one has not settled the result.
    return m_any ? (m_a->Matches(row) || m_b->Matches(row)) : (m_a->Matches(row) && m_b->Matches(row));
  }

 private:
  bool m_any;
  std::unique_ptr<Criteria> m_a, m_b;
};

// Reads one text, once. It refers to the caller's column list, which must outlive the parser, but
// the finished tree keeps only indexes and values.
class Parser {
 public:
  Parser(const CString& text, const std::vector<ColumnMeta>& columns) : m_s(text.str()), m_columns(columns) {}

  std::unique_ptr<Criteria> Run() {
    auto c = Or();
    Blanks();
    // Text left over is an error: "a=1 b=2" stops at position 4, counted from 0.
    if (m_i != m_s.size()) Bad("unexpected text");
    return c;
  }

  int Column(std::string name) {
    // Case is ignored, and the first of several columns with the same name wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
      if (m_columns[i].name.CompareNoCase(name.c_str()) == 0) return static_cast<int>(i);
    ThrowError(kInvalidArgument, "Unknown column in criteria: " + CString(name));
  }

  std::string Name() {
    Blanks();
    // Brackets allow names with blanks, such as [Part No]. The first ']' ends the name, and
    // nothing inside is trimmed.
    if (m_i < m_s.size() && m_s[m_i] == '[') {
      size_t end = m_s.find(']', m_i);
      if (end == std::string::npos) Bad("unclosed bracket");
      std::string n = m_s.substr(m_i + 1, end - m_i - 1);
      m_i = end + 1;
      return n;
    }
    size_t start = m_i;
    while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_' ||
                                static_cast<unsigned char>(m_s[m_i]) >= 0xC0))
      ++m_i;
    if (start == m_i) Bad("a column name is missing");
    return m_s.substr(start, m_i - start);
  }

 private:
  [[noreturn]] void Bad(const char* what) {
    ThrowError(kInvalidArgument, "Malformed criteria at " + CString(std::to_string(m_i)) + ": " + what);
  }
  void Blanks() {
    while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t')) ++m_i;
  }
  // The word must be passed in upper case. Blanks are skipped even when the answer is false, but
  // the word is consumed only on a match.
  bool Keyword(const char* word) {
    Blanks();
    size_t n = std::strlen(word);
    if (m_s.size() - m_i < n) return false;
    for (size_t k = 0; k < n; ++k)
      if (std::toupper(static_cast<unsigned char>(m_s[m_i + k])) != word[k]) return false;
    // The word must end here, so ORDER is not taken for OR.
    if (m_i + n < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i + n])) || m_s[m_i + n] == '_'))
      return false;
    m_i += n;
    return true;
  }
  // AND binds tighter because each side of an OR is read by And: "a=1 OR b=2 AND c=3" becomes a=1
  // OR (b=2 AND c=3).
  std::unique_ptr<Criteria> Or() {
    auto left = And();
    while (Keyword("OR")) left = std::make_unique<Join>(true, std::move(left), And());
    return left;
  }
  std::unique_ptr<Criteria> And() {
    auto left = Factor();
    while (Keyword("AND")) left = std::make_unique<Join>(false, std::move(left), Factor());
    return left;
  }
  std::unique_ptr<Criteria> Factor() {
    Blanks();
    if (m_i < m_s.size() && m_s[m_i] == '(') {
      ++m_i;
      auto inner = Or();
      Blanks();
      if (m_i >= m_s.size() || m_s[m_i] != ')') Bad("unclosed parenthesis");
      ++m_i;
      return inner;
    }
    int column = Column(Name());
    Blanks();
    Op op;
    // The two-character operators are tried before "<" and ">"; otherwise "<=5" would be read as
    // "<" with "=5" left as a malformed value.
    if (Keyword("LIKE")) op = Op::Like;
    else if (m_s.compare(m_i, 2, "<>") == 0) op = Op::Ne, m_i += 2;
    else if (m_s.compare(m_i, 2, "<=") == 0) op = Op::Le, m_i += 2;
    else if (m_s.compare(m_i, 2, ">=") == 0) op = Op::Ge, m_i += 2;
    else if (m_s.compare(m_i, 1, "=") == 0) op = Op::Eq, m_i += 1;
    else if (m_s.compare(m_i, 1, "<") == 0) op = Op::Lt, m_i += 1;
    else if (m_s.compare(m_i, 1, ">") == 0) op = Op::Gt, m_i += 1;
    else Bad("an operator is missing");
    return std::make_unique<Compare>(column, op, Literal());
  }
  Value Literal() {
    Blanks();
    if (m_i >= m_s.size()) Bad("a value is missing");
    char q = m_s[m_i];
    if (q == '\'' || q == '"' || q == '#') {
      std::string v;
      ++m_i;
      while (true) {
        if (m_i >= m_s.size()) Bad("unclosed value");
        if (m_s[m_i] == q) {
          // A doubled quote stands for one, so 'a''b' gives a'b. Between '#' signs there is no
          // doubling, and the next '#' ends the value.
          if (q != '#' && m_i + 1 < m_s.size() && m_s[m_i + 1] == q) {
            v += q;
            m_i += 2;
            continue;
          }
          ++m_i;
          break;
        }
        v += m_s[m_i++];
      }
      return Value(CString(v));
    }
    // Only the bare word is a null; 'NULL' in quotes is taken as text above.
    if (Keyword("NULL")) return Value::MakeNull();
    size_t start = m_i;
    while (m_i < m_s.size() && (std::isdigit(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '.' ||
                                m_s[m_i] == '-' || m_s[m_i] == '+' || m_s[m_i] == 'e' || m_s[m_i] == 'E'))
      ++m_i;
    if (start == m_i) Bad("a value is missing");
    double d = 0;
    auto r = std::from_chars(m_s.data() + start, m_s.data() + m_i, d);
    // The scan takes signs anywhere for the sake of exponents such as 1.5e-3, so this check
    // refuses what is not one number, such as 1-2.
    if (r.ec != std::errc() || r.ptr != m_s.data() + m_i) Bad("malformed number");
    // Without a '.' or exponent in the number, the search finds a later position or npos, both not
    // below m_i. So 12 becomes an integer and 12.0 a double.
    if (m_s.find_first_of(".eE", start) < m_i) return Value(d);
    return Value(static_cast<int64_t>(d));
  }

  std::string m_s;
  const std::vector<ColumnMeta>& m_columns;
  size_t m_i = 0;
};

// Compares from ti and pi to the end of both. A wildcard run tries each possible rest of the text:
// for "abc" and "a*c", "c" fails at position 1 and matches at 2.
bool Like(const std::string& t, size_t ti, const std::string& p, size_t pi) {
  while (pi < p.size()) {
    char c = p[pi];
    if (c == '*' || c == '%') {
      while (pi < p.size() && (p[pi] == '*' || p[pi] == '%')) ++pi;
      if (pi == p.size()) return true;
      for (size_t k = ti; k <= t.size(); ++k)
        if (Like(t, k, p, pi)) return true;
      return false;
    }
    if (ti >= t.size()) return false;
    if (c != '?' && c != '_' && platform::ToUpper1252(c) != platform::ToUpper1252(t[ti])) return false;
    ++ti;
    ++pi;
  }
  // The pattern must cover the whole text: "ab" does not match "abc".
  return ti == t.size();
}

}  // namespace

// An empty text raises an error; it does not mean "all rows".
std::unique_ptr<Criteria> Criteria::Parse(const CString& text, const std::vector<ColumnMeta>& columns) {
  return Parser(text, columns).Run();
}

bool LikeMatch(const CString& text, const CString& pattern) { return Like(text.str(), 0, pattern.str(), 0); }

// Gives column index and descending flag in order of priority. An empty text gives an empty order
// and a comma at the end is accepted, but "a,,b" raises an error.
std::vector<std::pair<int, bool>> ParseSort(const CString& text, const std::vector<ColumnMeta>& columns) {
  std::vector<std::pair<int, bool>> order;
  const std::string& s = text.str();
  size_t i = 0;
  while (i < s.size()) {
    size_t comma = s.find(',', i);
    std::string part = s.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    i = comma == std::string::npos ? s.size() : comma + 1;
    CString item(part);
    item.Trim();
    if (item.IsEmpty()) ThrowError(kInvalidArgument, "Empty column in the sort order");
    bool desc = false;
    CString upper = item;
    upper.MakeUpper();
    // The blank before the word keeps a column whose name merely ends in "desc" from being cut.
    if (upper.GetLength() > 5 && upper.Right(5) == " DESC") {
      desc = true;
      item = item.Left(item.GetLength() - 5);
    } else if (upper.GetLength() > 4 && upper.Right(4) == " ASC") {
      item = item.Left(item.GetLength() - 4);
    }
    item.Trim();
    Parser names(item, columns);
    std::string name = names.Name();
    order.emplace_back(names.Column(name), desc);
  }
  return order;
}

}  // namespace Ado::detail
