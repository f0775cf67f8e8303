// The command line of a document program and the shell's DDE commands.
#include <cctype>
#include <cstring>

#include "platform/base/encoding.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "platform/ui/shellcommand.h"

namespace {

// The whole word is compared regardless of case, so "P" matches "p" but "pt" does not.
bool SwitchIs(const char* param, const char* name) { return CString(param).CompareNoCase(name) == 0; }

// A "/" argument is a path when it names something that exists or has a second "/" (an absolute path).
bool IsSwitch(const CString& arg) {
  if (arg.IsEmpty()) return false;
  // A leading "-" makes a switch even if a file of that name exists.
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  if (arg.Find('/', 1) >= 0) return false;
  // "/p" is a switch unless the root folder holds something called "p".
  return GetFileAttributes(arg.GetString()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// ParseLast runs after every argument but acts on the last one, when the switches and names are
// all known.
void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
  if (bFlag) {
    ParseParamFlag(pszParam);
  } else {
    ParseParamNotFlag(pszParam);
  }
  ParseLast(bLast);
}

// Later command switches replace earlier ones. An unknown switch changes nothing.
void CCommandLineInfo::ParseParamFlag(const char* pszParam) {
  if (SwitchIs(pszParam, "pt")) {
    m_nShellCommand = FilePrintTo;
  } else if (SwitchIs(pszParam, "p")) {
    m_nShellCommand = FilePrint;
  } else if (SwitchIs(pszParam, "Register") || SwitchIs(pszParam, "Regserver")) {
    m_nShellCommand = AppRegister;
  } else if (SwitchIs(pszParam, "Unregister") || SwitchIs(pszParam, "Unregserver")) {
    m_nShellCommand = AppUnregister;
  } else if (SwitchIs(pszParam, "dde")) {
    m_nShellCommand = FileDDE;
  } else if (SwitchIs(pszParam, "Embedding")) {
    m_bRunEmbedded = TRUE;
    m_bShowSplash = FALSE;
  } else if (SwitchIs(pszParam, "Automation")) {
    m_bRunAutomated = TRUE;
    m_bShowSplash = FALSE;
  }
}

// Each plain argument fills the first empty slot. After "/pt", the arguments "a.txt P D O" become
// the file, printer, driver and port. Without "/pt" just the first name is kept, and further ones
// are dropped.
void CCommandLineInfo::ParseParamNotFlag(const char* pszParam) {
  if (m_strFileName.IsEmpty()) {
    m_strFileName = pszParam;
  } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
    m_strPrinterName = pszParam;
  } else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) {
    m_strDriverName = pszParam;
  } else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) {
    m_strPortName = pszParam;
  }
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
  if (!bLast) return;
  // A file name turns the plain new command into opening that file; print, register and DDE
  // commands stay as they are.
  if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
  m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

void AfxParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, const char* const* argv) {
  // Starts after the program's own name. With no further arguments ParseParam is not called, and
  // so neither is ParseLast.
  for (int i = 1; i < argc; ++i) {
    const CString arg(platform::Utf8ToCp1252(argv[i] ? argv[i] : "").c_str());
    const bool flag = IsSwitch(arg);
    // The one leading switch character is removed, so "--p" arrives as "-p" and matches no switch.
    rCmdInfo.ParseParam(flag ? arg.GetString() + 1 : arg.GetString(), flag, i == argc - 1);
  }
}

namespace platform::ui {

namespace {

// Reads commands such as [open("a.txt")][print("b.txt",x)] from left to right. Each method
// continues at m_pos, and a false result ends the whole parse, so no step has to restore the
// position. The text is only viewed and must outlive the parser.
class DdeParser {
 public:
  explicit DdeParser(std::string_view text) : m_text(text) {}

  bool Commands(std::vector<ShellDdeCommand>* out) {
    Blanks();
    if (AtEnd()) return false;
    while (!AtEnd()) {
      // Sixteen commands are accepted; anything but blanks after them fails the whole text.
      if (out->size() == 16) return false;
      ShellDdeCommand command;
      if (!Command(&command)) return false;
      out->push_back(std::move(command));
      Blanks();
    }
    return true;
  }

 private:
  bool AtEnd() const { return m_pos >= m_text.size(); }
  char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
  void Blanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) ++m_pos;
  }
  bool Take(char c) {
    Blanks();
    if (Peek() != c) return false;
    ++m_pos;
    return true;
  }

  bool Command(ShellDdeCommand* command) {
    if (!Take('[')) return false;
    Blanks();
    const size_t start = m_pos;
    while (!AtEnd() && std::isalpha(static_cast<unsigned char>(Peek()))) ++m_pos;
    // A name needs at least one letter, and digits or signs end it.
    if (m_pos == start) return false;
    command->name = CString(std::string(m_text.substr(start, m_pos - start)).c_str());
    // The parentheses may be left out, as in [name].
    if (Take('(')) {
      Blanks();
      // "()" gives no arguments, while "(a,)" gives two, the second one empty.
      if (Peek() != ')') {
        do {
          if (command->args.size() == 8) return false;
          CString arg;
          if (!Argument(&arg)) return false;
          command->args.push_back(arg);
        } while (Take(','));
      }
      if (!Take(')')) return false;
    }
    return Take(']');
  }

  bool Argument(CString* arg) {
    Blanks();
    size_t start = m_pos;
    if (Peek() == '"') {
      // The start moves past the opening quote. Text up to the next quote is taken as it stands,
      // so it may hold commas and brackets, but no quote.
      const size_t close = m_text.find('"', ++start);
      if (close == std::string_view::npos) return false;
      *arg = CString(std::string(m_text.substr(start, close - start)).c_str());
      m_pos = close + 1;
      return true;
    }
    while (!AtEnd() && Peek() != ',' && Peek() != ')' && Peek() != ']' && Peek() != '[') ++m_pos;
    // Leading blanks were skipped and trailing spaces are cut here, so "( a b )" gives "a b".
    size_t end = m_pos;
    while (end > start && m_text[end - 1] == ' ') --end;
    *arg = CString(std::string(m_text.substr(start, end - start)).c_str());
    return true;
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

bool ParseShellDdeCommands(std::string_view text, std::vector<ShellDdeCommand>* commands) {
  commands->clear();
  // A zero byte ends the text, as it ends the execute string of the sender.
  const size_t zero = text.find('\0');
  // The cut comes before the length test, so bytes after the zero do not count towards the 4096.
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  if (text.size() > 4096) return false;
  // Commands are gathered apart, so a failure halfway leaves the caller's list empty and not
  // partly filled.
  std::vector<ShellDdeCommand> parsed;
  if (!DdeParser(text).Commands(&parsed)) return false;
  *commands = std::move(parsed);
  return true;
}

}  // namespace platform::ui
