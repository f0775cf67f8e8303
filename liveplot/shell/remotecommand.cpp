/*
 * Turns the raw bytes of a peer's command into checked values, in stages. QueuedText makes a
 * bounded copy, SplitCommand cuts it into name and argument text, and FindCommand looks the name
 * up in a constant table. The argument readers then work on the argument text alone and share no
 * changing state; positions are passed as indexes, and a negative one means not found.
 * ShowArguments and ApplyPlacement are built from the simpler readers, and whole numbers go
 * through ReadInteger.
 */
#include "liveplot/shell/remotecommand.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "archivist/catalog/ado/catalogsource.h"
#include "liveplot/shell/commandline.h"

namespace lpremote {

bool QueuedText(const unsigned char* data, size_t size, std::string* text) {
  text->clear();
  // Null is refused, but size 0 is not: it gives an empty text and true, and SplitCommand then
  // turns that text down. The largest size that passes is 499.
  if (!data || size >= kMaxExecuteSize) return false;
  const void* end = std::memchr(data, 0, size);
  const size_t length = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - data) : size;
  text->assign(reinterpret_cast<const char*>(data), length);
  return true;
}

bool SplitCommand(const std::string& text, std::string* name, CString* arguments) {
  name->clear();
  arguments->Empty();
  if (text.empty() || text[0] != '<') return false;
  // In "<OBSMOVE> /L:5#" the ">" is at 8, so the name has 7 characters and the arguments are "
  // /L:5#". "<>" passes with an empty name, which FindCommand does not find.
  const size_t close = text.find('>', 1);
  // A text without ">" has no argument text to hand on: it is dropped, as is a name that does not fit.
  if (close == std::string::npos || close - 1 > static_cast<size_t>(kMaxNameLength)) return false;
  name->assign(text, 1, close - 1);
  *arguments = text.c_str() + close + 1;
  return true;
}

const std::vector<CommandEntry>& CommandTable() {
  using K = CommandKind;
  // Built once, on the first call, and constant afterwards, so the entry pointers from FindCommand
  // stay valid while the program runs.
  static const std::vector<CommandEntry> table = {
      {"OBSPLACEMENT", K::kWindow, true, true, false},
      {"OBSMOVE", K::kWindow, true, true, false},
      {"OBSTILEHORZ", K::kWindow, false, false, false},
      {"OBSTILEVERT", K::kWindow, false, false, false},
      {"OBSMAXIMIZE", K::kWindow, false, false, false},
      {"OBSRESTORE", K::kWindow, false, false, false},
      {"OBSMINIMIZE", K::kWindow, false, false, false},
      {"OBSCLOSE", K::kWindow, false, false, false},
      {"OBSACTIVATE", K::kWindow, true, true, false},
      {"OBSSAVEWKSP", K::kDocument, false, false, false},
      {"OBSAPPLYWKSP", K::kDocument, false, false, true},
      {"OBSDELETEWKSP", K::kDocument, false, false, true},
      {"OBSRENAMEWKSP", K::kDocument, false, false, true},
      {"OBSDOCCHANGE", K::kDocument, true, true, true},
      {"OBSOPENDOC", K::kDocument, false, false, true},
      {"OBSOPENDOCR", K::kDocument, false, false, false},
      {"OBSCLOSEDOC", K::kDocument, false, false, true},
      {"OBSMOVECURSOR", K::kCursor, false, false, false},
      {"OBSSHOW", K::kDocument, false, false, false},
      {"OBSHIDE", K::kDocument, false, false, true},
      {"OBSCLOSEWKSPS", K::kDocument, false, false, true},
      {"OBSICUCHANGEMODE", K::kDocument, false, false, true},
      {"OBSICUVIEW", K::kDocument, false, false, false},
      {"OBSICUSENDWKSP", K::kDocument, false, false, false},
      {"OBSICURECEIVEWKSP", K::kDocument, false, false, false},
      {"REVPLACEMENT", K::kWindow, false, false, false},
      {"REVMOVE", K::kWindow, false, false, false},
      {"REVTILEHORZ", K::kWindow, false, false, false},
      {"REVTILEVERT", K::kWindow, false, false, false},
      {"REVMAXIMIZE", K::kWindow, false, false, false},
      {"REVRESTORE", K::kWindow, false, false, false},
      {"REVMINIMIZE", K::kWindow, false, false, false},
      {"REVCLOSE", K::kWindow, false, false, false},
      {"REVACTIVATE", K::kWindow, false, true, false},
      {"REVSAVEWKSP", K::kDocument, false, false, false},
      {"REVAPPLYWKSP", K::kDocument, false, false, true},
      {"REVDELETEWKSP", K::kDocument, false, false, true},
      {"REVRENAMEWKSP", K::kDocument, false, false, true},
      {"REVDOCCHANGE", K::kDocument, false, false, true},
      {"REVOPENDOC", K::kDocument, false, false, true},
      {"REVCLOSEDOC", K::kDocument, false, false, true},
      {"REVMOVECURSOR", K::kCursor, false, false, false},
      {"REVCREATEREPORT", K::kDocument, false, false, true},
      {"REVSHOW", K::kDocument, false, false, false},
      {"REVHIDE", K::kDocument, false, false, true},
  };
  return table;
}

const CommandEntry* FindCommand(const std::string& name) {
  for (const CommandEntry& entry : CommandTable())
    if (name == entry.name) return &entry;
  return nullptr;
}

// ---- The argument conventions -----------------------------------------------------------------------------

int QuotedValueFrom(const CString& text, int from, CString* value) {
  value->Empty();
  if (from < 0 || from > text.GetLength()) return -1;
  // A start at the very end of the text is allowed and finds no quote. With quotes at 0 and 3 the
  // value is the two characters between them and the result is 4, where a next search can begin.
  const int open = text.Find('"', from);
  if (open < 0) return -1;
  const int close = text.Find('"', open + 1);
  if (close < 0) return -1;
  *value = text.Mid(open + 1, close - open - 1);
  return close + 1;
}

bool SwitchValue(const CString& text, LPCSTR switchText, CString* value) {
  return lpcommandline::QuotedValue(text, switchText, true, value);
}

bool LayoutDigit(const CString& text, int* digit) {
  const int at = lpcommandline::FindSwitch(text, "/H:");
  // The digit stands three characters after the slash, so that index must lie inside the text. On
  // failure *digit keeps its old value.
  if (at < 0 || at + 3 >= text.GetLength()) return false;
  const char c = text[at + 3];
  if (c < '0' || c > '9') return false;
  *digit = c - '0';
  return true;
}

bool PlacementChain(const CString& text, bool withShow, Placement* placement) {
  int at = 0;
  // The values gather in a local copy, so *placement is untouched when a switch is missing.
  Placement read;
  if (withShow) {
    const int show = lpcommandline::FindSwitch(text, "/S:");
    if (show < 0) return false;
    const int left = lpcommandline::FindSwitch(text, "/L:", show);
    if (left < 0) return false;
    read.show = ReadInteger(text.Mid(show + 3, left - show - 3));
    at = left + 3;
  } else {
    const int left = lpcommandline::FindSwitch(text, "/L:");
    if (left < 0) return false;
    at = left + 3;
  }
  read.left = ReadCoordinate(text.GetString() + at);
  int* values[] = {&read.top, &read.right, &read.bottom};
  const char* switches[] = {"/T:", "/R:", "/B:"};
  for (int i = 0; i < 3; ++i) {
    // The search only moves forward, so the order /L:, /T:, /R:, /B: is required: a "/T:" that
    // stands only before "/L:" is not found and the chain fails.
    const int next = lpcommandline::FindSwitch(text, switches[i], at);
    if (next < 0) return false;
    at = next + 3;
    *values[i] = ReadCoordinate(text.GetString() + at);
  }
  // The bottom value ends at " /U:", or at "#" without one, or at the end of the text.
  int end = lpcommandline::FindSwitch(text, "/U:", at);
  if (end < 0) end = text.Find('#', at);
  if (end < 0) end = text.GetLength();
  read.bottom = ReadCoordinate(text.Mid(at, end - at));
  *placement = read;
  return true;
}

bool CommaFields(const CString& text, int from, bool closed, std::vector<CString>* fields) {
  fields->clear();
  if (from < 0 || from > text.GetLength()) return false;
  // A "#" ends the list even when `closed` is false; `closed` only decides whether its absence is
  // an error.
  int end = text.Find('#', from);
  if (end < 0) {
    if (closed) return false;
    end = text.GetLength();
  }
  int at = from;
  while (true) {
    int comma = text.Find(',', at);
    if (comma < 0 || comma > end) comma = end;
    if (comma - at > kMaxFieldLength) {
      fields->clear();
      return false;
    }
    // Empty fields are kept, unlike in Tokens: "a,,b#" gives three fields, and an empty list gives
    // one empty field.
    fields->push_back(text.Mid(at, comma - at));
    if (comma == end) return true;
    at = comma + 1;
  }
}

std::vector<CString> Tokens(const CString& text) {
  std::vector<CString> tokens;
  for (int at = 0; at < text.GetLength();) {
    int comma = text.Find(',', at);
    if (comma < 0) comma = text.GetLength();
    // Skipping an empty run moves later tokens forward: in "1,,x" the x is token 1, not 2.
    if (comma > at) tokens.push_back(text.Mid(at, comma - at));
    at = comma + 1;
  }
  return tokens;
}

IcuChangeMode ReadIcuChangeMode(const CString& text) {
  IcuChangeMode read;
  std::vector<CString> tokens = Tokens(text);
  if (!tokens.empty()) {
    // Tokens returns no empty strings, so a last character exists. Only that one counts: "1" and
    // "21" both read as mode 1.
    const char last = tokens[0][tokens[0].GetLength() - 1];
    read.mode = last >= '0' && last <= '9' ? last - '0' : 0;
  }
  CString* fields[] = {&read.user, &read.password, &read.domain};
  for (size_t i = 0; i < 3 && 7 + i < tokens.size(); ++i) *fields[i] = tokens[7 + i];
  // The last character goes before the trimming: "WARD #" becomes "WARD " and then "WARD". In the
  // other order the blank before the "#" would stay.
  if (!read.domain.IsEmpty()) read.domain.Delete(read.domain.GetLength() - 1);
  for (CString* field : fields) field->Trim();
  for (CString& token : tokens) catalogue::WipeText(token);
  return read;
}

int ReadInteger(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // The cap, one above INT_MAX, keeps a long run of digits from overflowing and still lets
    // "-2147483648" come out exactly. Without a minus sign it is lowered to INT_MAX below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

int ReadCoordinate(const char* text) { return std::clamp(ReadInteger(text), kMinCoordinate, kMaxCoordinate); }

double ReadSeconds(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over first.
  if (*text == '+') ++text;
  double value = 0;
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  // Text after the number does no harm: "1.5#" gives 1.5. A number outside the range of double
  // gives 0.
  return result.ec == std::errc() ? value : 0;
}

// ---- The readings of the document and workspace commands --------------------------------------------------

bool TwoQuotedValues(const CString& text, int gap, CString* first, CString* second, int* end) {
  second->Empty();
  if (end) *end = -1;
  const int afterFirst = QuotedValueFrom(text, 0, first);
  if (afterFirst < 0) return false;
  // afterFirst - 1 is the closing quote itself, and `gap` counts from there. With gap 2, "a" "b"
  // is read whole, but in "a""b" the search starts past the second opening quote and the call
  // fails.
  const int afterSecond = QuotedValueFrom(text, afterFirst - 1 + gap, second);
  if (afterSecond < 0) return false;
  if (end) *end = afterSecond;
  return true;
}

bool ShowArguments(const CString& text, CString* recording, CString* workspace, CString* tail) {
  tail->Empty();
  int end = -1;
  if (!TwoQuotedValues(text, 2, recording, workspace, &end)) {
    // TwoQuotedValues keeps the first value when only the second is missing, so it has to be
    // cleared here.
    recording->Empty();
    workspace->Empty();
    return false;
  }
  *tail = text.Mid(end);
  return true;
}

bool QuotedTail(const CString& text, CString* path) {
  const int quote = text.Find('"');
  // The path runs up to the text's last character, its closing quote: without that quote it is not whole.
  const int last = text.GetLength() - 1;
  // A lone quote would serve as both the opening and the closing one; last <= quote rules that
  // out. Quotes in between stay part of the path.
  if (quote < 0 || last <= quote || text[last] != '"') return false;
  *path = text.Mid(quote + 1, last - quote - 1);
  return true;
}

bool SplitWorkspacePath(const CString& path, CString* folder, CString* name) {
  // "D:\ws\a" gives "D:\ws\" and "a". A path that ends in a backslash succeeds with an empty name.
  const int last = path.ReverseFind('\\');
  if (last < 0) {
    folder->Empty();
    name->Empty();
    return false;
  }
  *name = path.Mid(last + 1);
  *folder = path.Left(last + 1);
  return true;
}

void WorkspaceNames(const CString& text, std::vector<CString>* names) {
  names->clear();
  int comma = text.Find(',');
  if (comma < 0) return;
  const int count = ReadInteger(text.Left(comma));
  for (int i = 0; i < count; ++i) {
    const int next = text.Find(',', comma + 1);
    // The last name counted takes the rest of the text, commas included: "2,A,B" gives "A" and
    // "B", but "1,A,B" gives "A,B". The loop also stops when the commas run out, so a huge count
    // costs no extra turns.
    if (i == count - 1 || next < 0) {
      names->push_back(text.Mid(comma + 1));
      return;
    }
    names->push_back(text.Mid(comma + 1, next - comma - 1));
    comma = next;
  }
}

bool ApplyPlacement(const CString& text, int* layout, Placement* placement) {
  *placement = Placement{};
  *layout = 1;
  const int h = lpcommandline::FindSwitch(text, "/H:");
  if (h < 0) return false;
  *layout = LayoutDigit(text, layout) ? *layout : 0;
  // A layout alone is a valid result: without "/S:" the answer is true and the placement stays all
  // zeros.
  const int s = lpcommandline::FindSwitch(text, "/S:");
  if (s < 0) return true;
  Placement read;
  // Cutting the text at "/S:" keeps a "/L:" that stands before it out of the chain.
  if (PlacementChain(text.Mid(s), true, &read)) {
    *placement = read;
    return true;
  }
  // A chain that begins after "/S:" and breaks off is no placement: the window stays as it is.
  if (lpcommandline::FindSwitch(text, "/L:", s) >= 0) {
    *layout = 1;
    return false;
  }
  placement->show = ReadInteger(text.GetString() + s + 3);
  return true;
}

}  // namespace lpremote
