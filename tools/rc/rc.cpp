// suite_rc: compiles a deliverable's resource scripts (*.rc, Windows-1252) into one C++ source of tables
// that the deliverable links in and registers under its own module handle at load time.
//
//   suite_rc -o <output.cpp> <script.rc>...
//
// Understood: #include of resource headers (#define NAME value), #define, #ifdef/#ifndef/#if/#else/#endif;
// DIALOG and DIALOGEX (STYLE, EXSTYLE, CAPTION, FONT, CLASS, MENU; CONTROL and the short control
// statements), STRINGTABLE, MENU/MENUEX items (POPUP, MENUITEM, SEPARATOR), ACCELERATORS, TOOLBAR, and
// BITMAP file references (the file's bytes are embedded), ICON and CURSOR files (split into their images and
// a directory, as the system stores them), DLGINIT. VERSIONINFO, TEXTINCLUDE,
// DESIGNINFO and other blocks are skipped. Dialogs, menus, accelerator tables and tool bars are stored in
// the system's binary layouts (dialog templates with UTF-16 texts), so the same readers serve templates
// built in memory. Errors name the file and line and end the program with status 1.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
  std::exit(1);
}

// Windows-1252 bytes 0x80..0x9F to UTF-16; the undefined ones keep their C1 value.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
char16_t ToUtf16(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c; }

// The system's constants that scripts use without including the system headers.
const std::map<std::string, int64_t>& SystemSymbols() {
  static const std::map<std::string, int64_t> symbols = {
      {"WS_OVERLAPPED", 0}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000}, {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000}, {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000}, {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000}, {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
      {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
      {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_WINDOWEDGE", 0x100},
      {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000},
      {"DS_ABSALIGN", 0x1}, {"DS_SYSMODAL", 0x2}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40},
      {"DS_MODALFRAME", 0x80}, {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_3DLOOK", 0x4},
      {"DS_FIXEDSYS", 0x8}, {"DS_NOFAILCREATE", 0x10}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
      {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
      {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1}, {"BS_CHECKBOX", 2}, {"BS_AUTOCHECKBOX", 3},
      {"BS_RADIOBUTTON", 4}, {"BS_3STATE", 5}, {"BS_AUTO3STATE", 6}, {"BS_GROUPBOX", 7},
      {"BS_USERBUTTON", 8}, {"BS_AUTORADIOBUTTON", 9}, {"BS_OWNERDRAW", 0xB}, {"BS_LEFTTEXT", 0x20},
      {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
      {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
      {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
      {"ES_LEFT", 0}, {"ES_CENTER", 1}, {"ES_RIGHT", 2}, {"ES_MULTILINE", 4}, {"ES_UPPERCASE", 8},
      {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
      {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
      {"ES_NUMBER", 0x2000},
      {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_ICON", 3}, {"SS_BLACKRECT", 4},
      {"SS_GRAYRECT", 5}, {"SS_WHITERECT", 6}, {"SS_BLACKFRAME", 7}, {"SS_GRAYFRAME", 8},
      {"SS_WHITEFRAME", 9}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC}, {"SS_OWNERDRAW", 0xD},
      {"SS_BITMAP", 0xE}, {"SS_ETCHEDHORZ", 0x10}, {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12},
      {"SS_NOPREFIX", 0x80}, {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_SUNKEN", 0x1000},
      {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
      {"LBS_NOTIFY", 1}, {"LBS_SORT", 2}, {"LBS_NOREDRAW", 4}, {"LBS_MULTIPLESEL", 8},
      {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
      {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
      {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
      {"LBS_NOSEL", 0x4000}, {"LBS_STANDARD", 0xA00003},
      {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_OWNERDRAWFIXED", 0x10},
      {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80},
      {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400},
      {"CBS_DISABLENOSCROLL", 0x800}, {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
      {"SBS_HORZ", 0}, {"SBS_VERT", 1},
      {"UDS_WRAP", 1}, {"UDS_SETBUDDYINT", 2}, {"UDS_ALIGNRIGHT", 4}, {"UDS_ALIGNLEFT", 8}, {"UDS_AUTOBUDDY", 0x10},
      {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40}, {"UDS_NOTHOUSANDS", 0x80},
      {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
      {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
      {"VK_BACK", 8}, {"VK_TAB", 9}, {"VK_RETURN", 0xD}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
      {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25},
      {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
      {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75},
      {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78}, {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
      {"VK_ADD", 0x6B}, {"VK_SUBTRACT", 0x6D},
  };
  return symbols;
}

// ---------------------------------------------------------------------------------------------------------
// Lexing, after the preprocessor has joined the included headers' definitions.

struct Token {
  enum Kind { End, Word, Number, String, Punct } kind = End;
  std::string text;  // word, string bytes (unescaped), or punctuation
  int64_t value = 0;
  std::string where;
};

class Script {
 public:
  Script(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}
  const Token& Peek(size_t ahead = 0) const {
    static const Token end;
    return m_pos + ahead < m_tokens.size() ? m_tokens[m_pos + ahead] : end;
  }
  Token Next() {
    Token t = Peek();
    if (m_pos < m_tokens.size()) ++m_pos;
    return t;
  }
  bool AtEnd() const { return m_pos >= m_tokens.size(); }
  bool IsWord(const char* word, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Token::Word && t.text == word;
  }
  bool IsPunct(const char* p) const { return Peek().kind == Token::Punct && Peek().text == p; }
  bool Accept(const char* p) {
    if (IsPunct(p) || IsWord(p)) {
      Next();
      return true;
    }
    return false;
  }
  void Expect(const char* p) {
    if (!Accept(p)) Fail(Peek().where, std::string("expected '") + p + "', found '" + Peek().text + "'");
  }
  bool AcceptBegin() { return Accept("BEGIN") || Accept("{"); }
  bool IsBlockEnd() const { return IsWord("END") || IsPunct("}"); }
  void ExpectBegin() {
    if (!AcceptBegin()) Fail(Peek().where, "expected BEGIN");
  }
  void ExpectEnd() {
    if (!(Accept("END") || Accept("}"))) Fail(Peek().where, "expected END");
  }
  // Skips a BEGIN ... END block with nested blocks.
  void SkipBlock() {
    while (!AtEnd() && !AcceptBegin()) Next();
    int depth = 1;
    while (!AtEnd() && depth > 0) {
      if (AcceptBegin()) {
        ++depth;
      } else if (IsBlockEnd()) {
        Next();
        --depth;
      } else {
        Next();
      }
    }
  }

 private:
  std::vector<Token> m_tokens;
  size_t m_pos = 0;
};

class Compiler {
 public:
  std::map<std::string, int64_t> defines = SystemSymbols();

  void Preprocess(const std::string& path, std::vector<Token>& out, int depth = 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot open");
    if (depth > 16) Fail(path, "includes nested too deeply");
    m_dependencies.insert(path);
    const std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/'));
    std::string line;
    std::vector<bool> active;  // one per open conditional
    bool inComment = false;
    int lineNo = 0;
    auto isActive = [&] {
      for (bool a : active) {
        if (!a) return false;
      }
      return true;
    };
    while (std::getline(in, line)) {
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string where = path + ":" + std::to_string(lineNo);
      size_t first = line.find_first_not_of(" \t");
      if (!inComment && first != std::string::npos && line[first] == '#') {
        std::istringstream directive(line.substr(first + 1));
        std::string word;
        directive >> word;
        if (word == "ifdef" || word == "ifndef") {
          std::string name;
          directive >> name;
          const bool defined = defines.count(name) || m_flags.count(name);
          active.push_back(word == "ifdef" ? defined : !defined);
        } else if (word == "if") {
          std::string rest;
          std::getline(directive, rest);
          active.push_back(EvaluateCondition(rest));
        } else if (word == "elif") {
          if (active.empty()) Fail(where, "#elif without #if");
          active.back() = false;
        } else if (word == "else") {
          if (active.empty()) Fail(where, "#else without #if");
          active.back() = !active.back();
        } else if (word == "endif") {
          if (active.empty()) Fail(where, "#endif without #if");
          active.pop_back();
        } else if (!isActive()) {
          continue;
        } else if (word == "include") {
          std::string name;
          std::getline(directive, name);
          const size_t open = name.find('"');
          if (open == std::string::npos) continue;  // <system headers>: their symbols are built in
          const std::string file = name.substr(open + 1, name.find('"', open + 1) - open - 1);
          std::ifstream probe(dir + "/" + file);
          if (!probe) continue;  // framework headers (afxres.h): built in as well
          Preprocess(dir + "/" + file, out, depth + 1);
        } else if (word == "define") {
          std::string name;
          directive >> name;
          std::string rest;
          std::getline(directive, rest);
          const size_t comment = rest.find("//");
          if (comment != std::string::npos) rest.resize(comment);
          if (rest.find_first_not_of(" \t") == std::string::npos) {
            m_flags.insert(name);
          } else {
            std::vector<Token> valueTokens;
            Lex(rest, where, valueTokens, inComment);
            Script value(valueTokens);
            defines[name] = Expression(value);
          }
        }
        continue;
      }
      if (!isActive()) continue;
      Lex(line, where, out, inComment);
    }
    if (!active.empty()) Fail(path, "missing #endif");
  }

  void Compile(Script& s) {
    while (!s.AtEnd()) {
      const Token head = s.Next();
      if (head.kind == Token::Word && (head.text == "STRINGTABLE")) {
        StringTable(s);
        continue;
      }
      if (head.kind == Token::Word && (head.text == "LANGUAGE")) {
        Expression(s);
        s.Expect(",");
        Expression(s);
        continue;
      }
      // name TYPE ...
      const std::string name = NameOf(head);
      const Token type = s.Next();
      if (type.kind != Token::Word) Fail(type.where, "expected a resource type after '" + head.text + "'");
      const std::string& t = type.text;
      if (t == "DIALOG" || t == "DIALOGEX") {
        Dialog(s, name, t == "DIALOGEX");
      } else if (t == "MENU" || t == "MENUEX") {
        Menu(s, name);
      } else if (t == "ACCELERATORS") {
        Accelerators(s, name);
      } else if (t == "TOOLBAR") {
        Toolbar(s, name);
      } else if (t == "DLGINIT") {
        DialogInit(s, name);
      } else if (t == "BITMAP" || t == "ICON" || t == "CURSOR") {
        SkipOptions(s);
        const Token file = s.Next();
        if (file.kind != Token::String) Fail(file.where, "expected a file name");
        if (t == "BITMAP") {
          Bitmap(type.where, name, file.text);
        } else {
          IconFile(file.where, t == "CURSOR", name, file.text);
        }
      } else {
        // VERSIONINFO, TEXTINCLUDE, DESIGNINFO, AFX_DIALOG_LAYOUT and other data blocks.
        s.SkipBlock();
      }
    }
  }

  void Write(const std::string& output) {
    std::ostringstream o;
    o << "// Generated by suite_rc from the resource scripts; do not edit.\n"
         "#include \"platform/ui/resource.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < m_entries.size(); ++i) {
      o << "const unsigned char kData" << i << "[] = {";
      const std::vector<uint8_t>& data = m_entries[i].data;
      for (size_t j = 0; j < data.size(); ++j) o << (j % 24 == 0 ? "\n    " : "") << int(data[j]) << ",";
      if (data.empty()) o << "0";
      o << "};\n";
    }
    o << "\nconst QmResourceEntry kEntries[] = {\n";
    for (size_t i = 0; i < m_entries.size(); ++i) {
      o << "    {" << ResourceName(m_entries[i].type) << ", " << ResourceName(m_entries[i].name) << ", kData" << i
        << ", " << m_entries[i].data.size() << "},\n";
    }
    o << "    {nullptr, nullptr, nullptr, 0}};\n\nconst QmResourceString kStrings[] = {\n";
    for (const auto& [id, text] : m_strings) o << "    {" << id << "u, " << CLiteral(text) << ", " << text.size() << "},\n";
    o << "    {0, nullptr, 0}};\n\n"
         "const QmResourceTables kTables = {kEntries, kStrings};\n"
         "const QmResourceRegistrar kRegistrar(&kTables, QmThisModule());\n\n}  // namespace\n";
    std::ofstream out(output, std::ios::binary);
    out << o.str();
    if (!out) Fail(output, "cannot write");
  }

 private:
  struct Entry {
    std::string type;  // "#n" for ordinals
    std::string name;
    std::vector<uint8_t> data;
  };

  static void Lex(const std::string& line, const std::string& where, std::vector<Token>& out, bool& inComment) {
    size_t i = 0;
    while (i < line.size()) {
      if (inComment) {
        const size_t end = line.find("*/", i);
        if (end == std::string::npos) return;
        inComment = false;
        i = end + 2;
        continue;
      }
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == ' ' || c == '\t') {
        ++i;
      } else if (line.compare(i, 2, "//") == 0) {
        return;
      } else if (line.compare(i, 2, "/*") == 0) {
        inComment = true;
        i += 2;
      } else if (c == '"' || (c == 'L' && i + 1 < line.size() && line[i + 1] == '"')) {
        if (c == 'L') ++i;
        Token t{Token::String, "", 0, where};
        ++i;
        while (true) {
          if (i >= line.size()) Fail(where, "unterminated string");
          const char ch = line[i++];
          if (ch == '"') {
            if (i < line.size() && line[i] == '"') {
              t.text += '"';
              ++i;
              continue;
            }
            break;
          }
          if (ch == '\\' && i < line.size()) {
            const char e = line[i++];
            switch (e) {
              case 'n': t.text += '\n'; break;
              case 't': t.text += '\t'; break;
              case 'r': t.text += '\r'; break;
              case 'a': t.text += '\b'; break;  // the resource compiler's right-alignment marker in menus
              case '\\': t.text += '\\'; break;
              case '"': t.text += '"'; break;
              case 'x': {
                int v = 0, n = 0;
                while (n < 2 && i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) {
                  v = v * 16 + std::stoi(std::string(1, line[i++]), nullptr, 16);
                  ++n;
                }
                t.text += static_cast<char>(v);
                break;
              }
              default:
                if (e >= '0' && e <= '7') {
                  int v = e - '0', n = 1;
                  while (n < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') {
                    v = v * 8 + (line[i++] - '0');
                    ++n;
                  }
                  t.text += static_cast<char>(v);
                } else {
                  t.text += '\\';
                  t.text += e;
                }
            }
            continue;
          }
          t.text += ch;
        }
        out.push_back(t);
      } else if (std::isdigit(c)) {
        size_t end = i;
        while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) ++end;
        std::string digits = line.substr(i, end - i);
        while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' ||
                                   digits.back() == 'u')) {
          digits.pop_back();
        }
        Token t{Token::Number, line.substr(i, end - i), 0, where};
        try {
          size_t used = 0;
          t.value = static_cast<int64_t>(std::stoull(digits, &used, 0));
          if (used != digits.size()) throw std::invalid_argument(digits);
        } catch (...) {
          Fail(where, "bad number '" + t.text + "'");
        }
        out.push_back(t);
        i = end;
      } else if (std::isalpha(c) || c == '_') {
        size_t end = i;
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_' ||
                                     line[end] == '.')) {
          ++end;
        }
        out.push_back(Token{Token::Word, line.substr(i, end - i), 0, where});
        i = end;
      } else {
        out.push_back(Token{Token::Punct, std::string(1, static_cast<char>(c)), 0, where});
        ++i;
      }
    }
  }

  bool EvaluateCondition(const std::string& text) {
    std::string t = text;
    const size_t d = t.find("defined");
    if (d != std::string::npos) {
      std::string name;
      for (size_t i = d + 7; i < t.size(); ++i) {
        if (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_') {
          name += t[i];
        } else if (!name.empty()) {
          break;
        }
      }
      const bool negated = t.find('!') != std::string::npos && t.find('!') < d;
      const bool defined = defines.count(name) || m_flags.count(name);
      return negated ? !defined : defined;
    }
    std::vector<Token> tokens;
    bool comment = false;
    Lex(t, "#if", tokens, comment);
    if (tokens.empty()) return false;
    Script s(tokens);
    if (tokens.size() == 1 && tokens[0].kind == Token::Word && !defines.count(tokens[0].text)) return false;
    return Expression(s) != 0;
  }

  // expr := term { ('|' | '+' | '-') term }; term := ['NOT'] ['-'|'~'] primary; primary := number | symbol | '(' expr ')'
  int64_t Expression(Script& s) {
    int64_t value = Term(s);
    while (true) {
      if (s.Accept("|")) {
        value |= Term(s);
      } else if (s.Accept("+")) {
        value += Term(s);
      } else if (s.IsPunct("-")) {
        s.Next();
        value -= Term(s);
      } else if (s.IsPunct("&")) {
        s.Next();
        value &= Term(s);
      } else {
        return value;
      }
    }
  }
  int64_t Term(Script& s) {
    if (s.Accept("NOT")) return ~Term(s);
    if (s.Accept("~")) return ~Term(s);
    if (s.IsPunct("-")) {
      s.Next();
      return -Term(s);
    }
    if (s.Accept("(")) {
      const int64_t v = Expression(s);
      s.Expect(")");
      return v;
    }
    const Token t = s.Next();
    if (t.kind == Token::Number) return t.value;
    if (t.kind == Token::Word) {
      auto it = defines.find(t.text);
      if (it == defines.end()) Fail(t.where, "unknown symbol '" + t.text + "'");
      return it->second;
    }
    Fail(t.where, "expected a number or symbol, found '" + t.text + "'");
  }
  // A style expression: bits set with |, cleared with NOT; starts from the given defaults.
  // `added` (when given) receives the bits the expression ORs in.
  uint32_t Style(Script& s, uint32_t defaults, uint32_t* added = nullptr) {
    uint32_t style = defaults;
    bool first = true;
    while (first || s.Accept("|")) {
      first = false;
      if (s.Accept("NOT")) {
        style &= ~static_cast<uint32_t>(Term(s));
      } else {
        const uint32_t term = static_cast<uint32_t>(Term(s));
        style |= term;
        if (added) *added |= term;
      }
    }
    return style;
  }

  std::string NameOf(const Token& t) {
    if (t.kind == Token::Number) return "#" + std::to_string(t.value & 0xFFFF);
    if (t.kind == Token::Word) {
      auto it = defines.find(t.text);
      if (it != defines.end()) return "#" + std::to_string(it->second & 0xFFFF);
      std::string upper = t.text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return upper;
    }
    if (t.kind == Token::String) {
      std::string upper = t.text;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return upper;
    }
    Fail(t.where, "expected a resource name");
  }

  static std::string ResourceName(const std::string& name) {
    if (!name.empty() && name[0] == '#') return "MAKEINTRESOURCE(" + name.substr(1) + ")";
    return CLiteral(name);
  }

  static std::string CLiteral(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7F && c != '?') {
        out += static_cast<char>(c);
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
      }
    }
    return out + "\"";
  }

  void SkipOptions(Script& s) {
    while (s.IsWord("DISCARDABLE") || s.IsWord("MOVEABLE") || s.IsWord("PURE") || s.IsWord("PRELOAD") ||
           s.IsWord("LOADONCALL") || s.IsWord("FIXED") || s.IsWord("IMPURE")) {
      s.Next();
    }
  }

  void StringTable(Script& s) {
    SkipOptions(s);
    while (s.IsWord("LANGUAGE") || s.IsWord("CHARACTERISTICS") || s.IsWord("VERSION")) {
      s.Next();
      Expression(s);
      if (s.Accept(",")) Expression(s);
    }
    s.ExpectBegin();
    while (!s.IsBlockEnd()) {
      const Token where = s.Peek();
      const int64_t id = Expression(s);
      s.Accept(",");
      const Token text = s.Next();
      if (text.kind != Token::String) Fail(text.where, "expected the string's text");
      std::string value = text.text;
      while (s.Peek().kind == Token::String) value += s.Next().text;  // adjacent literals join
      if (id < 0 || id > 0xFFFF) Fail(where.where, "string id out of range");
      if (m_strings.count(static_cast<uint32_t>(id))) Fail(where.where, "string id " + std::to_string(id) + " given twice");
      m_strings[static_cast<uint32_t>(id)] = value;
    }
    s.ExpectEnd();
  }

  // Binary writers in the system's layouts (little endian).
  static void Word(std::vector<uint8_t>& d, uint32_t v) {
    d.push_back(static_cast<uint8_t>(v));
    d.push_back(static_cast<uint8_t>(v >> 8));
  }
  static void Dword(std::vector<uint8_t>& d, uint32_t v) {
    Word(d, v & 0xFFFF);
    Word(d, v >> 16);
  }
  static void Text16(std::vector<uint8_t>& d, const std::string& text) {
    for (unsigned char c : text) Word(d, ToUtf16(c));
    Word(d, 0);
  }
  static void Align4(std::vector<uint8_t>& d) {
    while (d.size() % 4) d.push_back(0);
  }

  struct Item {
    uint32_t style, exStyle;
    int x, y, cx, cy;
    uint32_t id;
    std::string className;  // "#n" for the system classes' ordinals
    std::string text;
    bool textIsOrdinal = false;
    uint32_t ordinal = 0;
  };

  void Dialog(Script& s, const std::string& name, bool extended) {
    SkipOptions(s);
    const int x = static_cast<int>(Expression(s));
    s.Expect(",");
    const int y = static_cast<int>(Expression(s));
    s.Expect(",");
    const int cx = static_cast<int>(Expression(s));
    s.Expect(",");
    const int cy = static_cast<int>(Expression(s));
    if (s.Accept(",")) Expression(s);  // help id
    uint32_t style = 0x80000000 | 0x00800000 | 0x00080000;  // popup, border, system menu
    bool styleGiven = false;
    uint32_t exStyle = 0;
    std::string caption, fontName, className, menuName;
    int fontSize = 0;
    while (!s.AcceptBegin()) {
      const Token t = s.Next();
      if (t.text == "STYLE") {
        style = Style(s, 0);
        styleGiven = true;
      } else if (t.text == "EXSTYLE") {
        exStyle = Style(s, 0);
      } else if (t.text == "CAPTION") {
        caption = s.Next().text;
        if (!styleGiven) style |= 0x00C00000;
      } else if (t.text == "FONT") {
        fontSize = static_cast<int>(Expression(s));
        s.Expect(",");
        fontName = s.Next().text;
        while (s.Accept(",")) Expression(s);  // weight, italic, character set
      } else if (t.text == "CLASS") {
        className = s.Next().text;
      } else if (t.text == "MENU") {
        menuName = NameOf(s.Next());
      } else if (t.text == "LANGUAGE" || t.text == "CHARACTERISTICS" || t.text == "VERSION") {
        Expression(s);
        if (s.Accept(",")) Expression(s);
      } else {
        Fail(t.where, "unexpected '" + t.text + "' in the dialog header");
      }
    }
    if (!fontName.empty()) style |= 0x40;  // DS_SETFONT
    std::vector<Item> items;
    while (!s.IsBlockEnd()) items.push_back(Control(s, extended));
    s.ExpectEnd();

    std::vector<uint8_t> d;
    Dword(d, style);
    Dword(d, exStyle);
    Word(d, static_cast<uint32_t>(items.size()));
    for (int v : {x, y, cx, cy}) Word(d, static_cast<uint32_t>(v) & 0xFFFF);
    if (menuName.empty()) {
      Word(d, 0);
    } else if (menuName[0] == '#') {
      Word(d, 0xFFFF);
      Word(d, static_cast<uint32_t>(std::stoul(menuName.substr(1))));
    } else {
      Text16(d, menuName);
    }
    if (className.empty()) {
      Word(d, 0);
    } else {
      Text16(d, className);
    }
    Text16(d, caption);
    if (style & 0x40) {
      Word(d, static_cast<uint32_t>(fontSize));
      Text16(d, fontName);
    }
    for (const Item& item : items) {
      Align4(d);
      Dword(d, item.style);
      Dword(d, item.exStyle);
      for (int v : {item.x, item.y, item.cx, item.cy}) Word(d, static_cast<uint32_t>(v) & 0xFFFF);
      Word(d, item.id & 0xFFFF);
      if (item.className[0] == '#') {
        Word(d, 0xFFFF);
        Word(d, static_cast<uint32_t>(std::stoul(item.className.substr(1))));
      } else {
        Text16(d, item.className);
      }
      if (item.textIsOrdinal) {
        Word(d, 0xFFFF);
        Word(d, item.ordinal);
      } else {
        Text16(d, item.text);
      }
      Word(d, 0);  // no creation data
    }
    m_entries.push_back(Entry{"#5", name, d});
  }

  Item Control(Script& s, bool extended) {
    const Token kind = s.Next();
    if (kind.kind != Token::Word) Fail(kind.where, "expected a control statement");
    const std::string& k = kind.text;
    Item item{};
    const uint32_t childVisible = 0x40000000 | 0x10000000;
    auto text = [&] {
      const Token t = s.Next();
      if (t.kind == Token::String) {
        item.text = t.text;
      } else {
        item.textIsOrdinal = true;
        item.ordinal = static_cast<uint32_t>(t.kind == Token::Number ? t.value : defines.count(t.text) ? defines[t.text] : 0);
        if (t.kind == Token::Word && !defines.count(t.text)) {
          item.textIsOrdinal = false;
          item.text = t.text;
        }
      }
      s.Expect(",");
    };
    auto rect = [&] {
      item.x = static_cast<int>(Expression(s));
      s.Expect(",");
      item.y = static_cast<int>(Expression(s));
      s.Expect(",");
      item.cx = static_cast<int>(Expression(s));
      s.Expect(",");
      item.cy = static_cast<int>(Expression(s));
    };
    // typeMask: the bits of the control's kind, which a style naming a kind replaces rather than adds to
    // (COMBOBOX with CBS_DROPDOWN is a drop-down with an edit field, not CBS_SIMPLE | CBS_DROPDOWN).
    auto tail = [&](uint32_t defaults, uint32_t typeMask) {
      item.style = defaults;
      uint32_t added = 0;
      if (s.Accept(",")) item.style = Style(s, defaults, &added);
      if (added & typeMask) item.style = (item.style & ~typeMask) | (added & typeMask);
      if (s.Accept(",")) item.exStyle = Style(s, 0);
      if (extended && s.Accept(",")) Expression(s);  // help id
    };
    struct Short {
      const char* name;
      const char* cls;
      uint32_t style;
      bool hasText;
      uint32_t typeMask = 0;
    };
    static const Short shorts[] = {
        {"LTEXT", "#130", 0x00020000 | 0, true},          {"RTEXT", "#130", 0x00020000 | 2, true},
        {"CTEXT", "#130", 0x00020000 | 1, true},          {"PUSHBUTTON", "#128", 0x00010000 | 0, true},
        {"DEFPUSHBUTTON", "#128", 0x00010000 | 1, true},  {"CHECKBOX", "#128", 0x00010000 | 2, true},
        {"AUTOCHECKBOX", "#128", 0x00010000 | 3, true},   {"RADIOBUTTON", "#128", 4, true},
        {"AUTORADIOBUTTON", "#128", 9, true},             {"STATE3", "#128", 0x00010000 | 5, true},
        {"AUTO3STATE", "#128", 0x00010000 | 6, true},     {"GROUPBOX", "#128", 7, true},
        {"PUSHBOX", "#128", 0x00010000 | 0xA, true},      {"EDITTEXT", "#129", 0x00010000 | 0x00800000, false},
        {"LISTBOX", "#131", 0x00800000 | 1, false},        {"SCROLLBAR", "#132", 0, false},
        {"COMBOBOX", "#133", 0x00010000 | 1, false, 3},      {"ICON", "#130", 3, true},
    };
    if (k == "CONTROL") {
      text();
      item.id = static_cast<uint32_t>(Expression(s));
      s.Expect(",");
      const Token cls = s.Next();
      std::string c = cls.text;
      for (char& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      static const std::map<std::string, std::string> ordinals = {{"BUTTON", "#128"}, {"EDIT", "#129"},
                                                                   {"STATIC", "#130"}, {"LISTBOX", "#131"},
                                                                   {"SCROLLBAR", "#132"}, {"COMBOBOX", "#133"}};
      item.className = ordinals.count(c) ? ordinals.at(c) : cls.text;
      s.Expect(",");
      item.style = Style(s, childVisible);
      s.Expect(",");
      rect();
      if (s.Accept(",")) item.exStyle = Style(s, 0);
      if (extended && s.Accept(",")) Expression(s);
      return item;
    }
    for (const Short& sh : shorts) {
      if (k != sh.name) continue;
      item.className = sh.cls;
      if (sh.hasText) text();
      item.id = static_cast<uint32_t>(Expression(s));
      s.Expect(",");
      if (k == "ICON") {
        item.x = static_cast<int>(Expression(s));
        s.Expect(",");
        item.y = static_cast<int>(Expression(s));
        if (s.Accept(",")) {
          item.cx = static_cast<int>(Expression(s));
          s.Expect(",");
          item.cy = static_cast<int>(Expression(s));
        }
      } else {
        rect();
      }
      tail(childVisible | sh.style, sh.typeMask);
      return item;
    }
    Fail(kind.where, "unknown control statement '" + k + "'");
  }

  // The menu template: a header of two zero words, then items; popups carry MF_POPUP (0x10) and their
  // items follow, the last item of each level carries MF_END (0x80).
  void Menu(Script& s, const std::string& name) {
    SkipOptions(s);
    std::vector<uint8_t> d;
    Word(d, 0);
    Word(d, 0);
    MenuItems(s, d);
    m_entries.push_back(Entry{"#4", name, d});
  }
  void MenuItems(Script& s, std::vector<uint8_t>& d) {
    s.ExpectBegin();
    struct Pending {
      uint32_t flags;
      uint32_t id;
      std::string text;
      bool popup;
      std::vector<uint8_t> children;
    };
    std::vector<Pending> items;
    while (!s.IsBlockEnd()) {
      const Token t = s.Next();
      Pending p{0, 0, "", false, {}};
      if (t.text == "POPUP") {
        p.popup = true;
        p.flags = 0x10;
        p.text = s.Next().text;
        p.flags |= MenuOptions(s);
        MenuItems(s, p.children);
      } else if (t.text == "MENUITEM") {
        if (s.Accept("SEPARATOR")) {
          p.flags = 0x800;
        } else {
          p.text = s.Next().text;
          s.Expect(",");
          p.id = static_cast<uint32_t>(Expression(s));
          p.flags = MenuOptions(s);
        }
      } else {
        Fail(t.where, "expected POPUP or MENUITEM");
      }
      items.push_back(std::move(p));
    }
    s.ExpectEnd();
    for (size_t i = 0; i < items.size(); ++i) {
      Pending& p = items[i];
      uint32_t flags = p.flags & ~0x800u;
      if (i + 1 == items.size()) flags |= 0x80;
      Word(d, flags);
      if (!p.popup) Word(d, p.id);
      Text16(d, p.text);
      d.insert(d.end(), p.children.begin(), p.children.end());
    }
  }
  uint32_t MenuOptions(Script& s) {
    uint32_t flags = 0;
    while (s.Accept(",") || s.Peek().kind == Token::Word) {
      if (s.Accept("CHECKED")) {
        flags |= 0x8;
      } else if (s.Accept("GRAYED")) {
        flags |= 0x1;
      } else if (s.Accept("INACTIVE")) {
        flags |= 0x2;
      } else if (s.Accept("MENUBREAK")) {
        flags |= 0x40;
      } else if (s.Accept("MENUBARBREAK")) {
        flags |= 0x20;
      } else if (s.Accept("HELP")) {
        flags |= 0x4000;
      } else {
        break;
      }
    }
    return flags;
  }

  // Accelerator table: entries of (flags WORD, key WORD, id WORD, padding WORD); the last flags carry 0x80.
  void Accelerators(Script& s, const std::string& name) {
    SkipOptions(s);
    s.ExpectBegin();
    std::vector<uint8_t> d;
    std::vector<std::array<uint32_t, 3>> entries;
    while (!s.IsBlockEnd()) {
      const Token key = s.Peek();
      uint32_t k = 0, flags = 0;
      bool control = false;
      const bool quoted = key.kind == Token::String;
      if (quoted) {
        s.Next();
        if (key.text.size() == 2 && key.text[0] == '^') {
          k = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(key.text[1]))) - 0x40;
          control = true;
        } else if (key.text.size() == 1) {
          k = static_cast<unsigned char>(key.text[0]);
        } else {
          Fail(key.where, "bad accelerator key");
        }
      } else {
        k = static_cast<uint32_t>(Expression(s));
      }
      s.Expect(",");
      const uint32_t id = static_cast<uint32_t>(Expression(s));
      while (s.Accept(",")) {
        const Token option = s.Next();
        if (option.text == "VIRTKEY") {
          flags |= 0x01;
        } else if (option.text == "NOINVERT") {
          flags |= 0x02;
        } else if (option.text == "SHIFT") {
          flags |= 0x04;
        } else if (option.text == "CONTROL") {
          flags |= 0x08;
        } else if (option.text == "ALT") {
          flags |= 0x10;
        } else if (option.text != "ASCII") {
          Fail(option.where, "unknown accelerator option '" + option.text + "'");
        }
      }
      if (control && (flags & 0x01)) Fail(key.where, "a control character cannot be a virtual key");
      // A quoted letter with VIRTKEY names the key, which is the upper-case letter.
      if (quoted && (flags & 0x01) && k >= 'a' && k <= 'z') k -= 0x20;
      entries.push_back({flags, k, id});
    }
    s.ExpectEnd();
    for (size_t i = 0; i < entries.size(); ++i) {
      Word(d, entries[i][0] | (i + 1 == entries.size() ? 0x80 : 0));
      Word(d, entries[i][1]);
      Word(d, entries[i][2]);
      Word(d, 0);
    }
    m_entries.push_back(Entry{"#9", name, d});
  }

  // Tool bar: version 1, button width and height, count, then the ids (0 for a separator).
  void Toolbar(Script& s, const std::string& name) {
    SkipOptions(s);
    const uint32_t cx = static_cast<uint32_t>(Expression(s));
    s.Expect(",");
    const uint32_t cy = static_cast<uint32_t>(Expression(s));
    s.ExpectBegin();
    std::vector<uint32_t> ids;
    while (!s.IsBlockEnd()) {
      if (s.Accept("SEPARATOR")) {
        ids.push_back(0);
      } else {
        s.Expect("BUTTON");
        ids.push_back(static_cast<uint32_t>(Expression(s)));
      }
    }
    s.ExpectEnd();
    std::vector<uint8_t> d;
    Word(d, 1);
    Word(d, cx);
    Word(d, cy);
    Word(d, static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) Word(d, id);
    m_entries.push_back(Entry{"#241", name, d});
  }

  // Initial contents of a dialog's controls: records of control id, message, byte count (two words) and
  // the data, ending with a zero word. Numbers are written as words, strings as their bytes, so the
  // block's own layout is the binary one.
  void DialogInit(Script& s, const std::string& name) {
    SkipOptions(s);
    s.ExpectBegin();
    std::vector<uint8_t> d;
    while (!s.IsBlockEnd()) {
      if (s.AtEnd()) Fail(s.Peek().where, "expected END");
      if (s.Peek().kind == Token::String) {
        const Token text = s.Next();
        d.insert(d.end(), text.text.begin(), text.text.end());
      } else {
        Word(d, static_cast<uint32_t>(Expression(s)));
      }
      s.Accept(",");
    }
    s.ExpectEnd();
    m_entries.push_back(Entry{"#240", name, d});
  }

  std::vector<uint8_t> ReadInput(const std::string& where, const std::string& file) {
    std::string path = file;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    if (path.empty() || path[0] != '/') path = m_scriptDir + "/" + path;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(where, "cannot open '" + file + "'");
    m_dependencies.insert(path);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  void Bitmap(const std::string& where, const std::string& name, const std::string& file) {
    std::vector<uint8_t> data = ReadInput(where, file);
    // A bitmap resource is the device-independent bitmap without the file's 14-byte header.
    if (data.size() > 14 && data[0] == 'B' && data[1] == 'M') {
      data.erase(data.begin(), data.begin() + 14);
    }
    m_entries.push_back(Entry{"#2", name, data});
  }

  // An icon or cursor file: a 6-byte header (reserved, type 1 for icons or 2 for cursors, image count), 16
  // bytes per image (width, height, colours, reserved, then planes and bits for icons or the hot spot for
  // cursors, byte count, offset) and the images. Each image becomes an RT_ICON or RT_CURSOR resource under
  // the next free ordinal (a cursor's starts with its hot spot), and the directory an RT_GROUP_ICON or
  // RT_GROUP_CURSOR resource that names them with the system's 14-byte entries.
  void IconFile(const std::string& where, bool cursor, const std::string& name, const std::string& file) {
    const std::vector<uint8_t> data = ReadInput(where, file);
    auto word = [&](size_t at) { return static_cast<uint32_t>(data[at] | (data[at + 1] << 8)); };
    auto dword = [&](size_t at) { return word(at) | (word(at + 2) << 16); };
    const std::string what = "'" + file + "': ";
    if (data.size() < 6 || word(0) != 0 || word(2) != (cursor ? 2u : 1u))
      Fail(where, what + (cursor ? "not a cursor file" : "not an icon file"));
    const uint32_t count = word(4);
    if (count == 0 || 6 + 16 * static_cast<size_t>(count) > data.size())
      Fail(where, what + "the directory of " + std::to_string(count) + " images does not fit the file");
    std::vector<uint8_t> group;
    Word(group, 0);
    Word(group, cursor ? 2 : 1);
    Word(group, count);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = 6 + 16 * static_cast<size_t>(i);
      const uint32_t bytes = dword(entry + 8), offset = dword(entry + 12);
      if (bytes < 40 || offset > data.size() || bytes > data.size() - offset)
        Fail(where, what + "image " + std::to_string(i + 1) + " lies outside the file");
      const uint8_t* image = data.data() + offset;
      if (image[0] != 40 || image[1] != 0 || image[2] != 0 || image[3] != 0)
        Fail(where, what + "image " + std::to_string(i + 1) + " is not a device-independent bitmap");
      const uint32_t planes = image[12] | (image[13] << 8), bitCount = image[14] | (image[15] << 8);
      const uint32_t id = m_nextImageId++;
      std::vector<uint8_t> resource;
      if (cursor) {
        Word(resource, word(entry + 4));
        Word(resource, word(entry + 6));
      }
      resource.insert(resource.end(), image, image + bytes);
      m_entries.push_back(Entry{cursor ? "#1" : "#3", "#" + std::to_string(id), resource});
      if (cursor) {
        // Width and height as words; the height counts both masks, as in the image's header.
        Word(group, data[entry] ? data[entry] : 256);
        Word(group, 2 * (data[entry + 1] ? data[entry + 1] : 256));
      } else {
        group.insert(group.end(), data.begin() + static_cast<ptrdiff_t>(entry), data.begin() + static_cast<ptrdiff_t>(entry) + 4);
      }
      Word(group, planes);
      Word(group, bitCount);
      Dword(group, static_cast<uint32_t>(resource.size()));
      Word(group, id);
    }
    m_entries.push_back(Entry{cursor ? "#12" : "#14", name, group});
  }

 public:
  std::string m_scriptDir = ".";
  std::set<std::string> m_dependencies;

 private:
  std::set<std::string> m_flags;
  std::vector<Entry> m_entries;
  std::map<uint32_t, std::string> m_strings;
  uint32_t m_nextImageId = 1;  // ordinals of the icon and cursor images
};

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else {
      scripts.push_back(arg);
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: suite_rc -o <output.cpp> <script.rc>...\n");
    return 2;
  }
  Compiler compiler;
  for (const std::string& script : scripts) {
    std::vector<Token> tokens;
    compiler.m_scriptDir = script.find('/') == std::string::npos ? "." : script.substr(0, script.find_last_of('/'));
    compiler.Preprocess(script, tokens);
    Script s(tokens);
    compiler.Compile(s);
  }
  compiler.Write(output);
  return 0;
}
