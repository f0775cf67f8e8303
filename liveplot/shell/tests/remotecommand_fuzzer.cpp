// Fuzz target of the peer's command texts: the input is the data of one DDE execute, copied as the queue
// copies it, split by the dispatcher's scanner and read by every argument reader (the ICU mode change's
// tokens among them), and read as a command line
// by the start's readers. Every part found lies in the text, and no reader reads past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "liveplot/shell/commandline.h"
#include "liveplot/shell/remotecommand.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsIn(const CString& text, const CString& part) { return text.Find(part) >= 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  if (!lpremote::QueuedText(data, size, &text)) {
    Require(size >= lpremote::kMaxExecuteSize && text.empty());
    // A command line is not bounded by the queue: read the whole text as one.
    text.assign(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
  } else {
    Require(text.size() < lpremote::kMaxExecuteSize && text.find('\0') == std::string::npos);
  }
  std::string name;
  CString arguments;
  if (lpremote::SplitCommand(text, &name, &arguments)) {
    Require(name.size() <= static_cast<size_t>(lpremote::kMaxNameLength) && text[0] == '<');
    Require(text.compare(1, name.size(), name) == 0 && text[name.size() + 1] == '>');
    Require(static_cast<size_t>(arguments.GetLength()) == text.size() - name.size() - 2);
    if (const lpremote::CommandEntry* entry = lpremote::FindCommand(name)) Require(name == entry->name);
  } else {
    Require(name.empty() && arguments.IsEmpty());
    arguments = text.c_str();
  }
  CString value;
  for (int from = 0; from >= 0 && from <= arguments.GetLength();) {
    const int next = lpremote::QuotedValueFrom(arguments, from, &value);
    if (next < 0) {
      Require(value.IsEmpty());
      break;
    }
    Require(next > from && value.Find('"') < 0 && IsIn(arguments, "\"" + value + "\""));
    from = next;
  }
  for (const char* switchText : {"/O:", "/Y:", "/F:", "/W:"}) {
    if (lpremote::SwitchValue(arguments, switchText, &value))
      Require(IsIn(arguments, CString(switchText) + "\"" + value + "\""));
    else
      Require(value.IsEmpty());
  }
  int digit = -1;
  if (lpremote::LayoutDigit(arguments, &digit)) Require(digit >= 0 && digit <= 9);
  lpremote::Placement placement;
  for (bool withShow : {true, false}) {
    if (lpremote::PlacementChain(arguments, withShow, &placement)) {
      Require(IsIn(arguments, " /B:"));
      for (int value : {placement.left, placement.top, placement.right, placement.bottom})
        Require(value >= lpremote::kMinCoordinate && value <= lpremote::kMaxCoordinate);
    }
  }
  std::vector<CString> fields;
  for (bool closed : {true, false}) {
    if (lpremote::CommaFields(arguments, 0, closed, &fields)) {
      Require(!fields.empty());
      for (const CString& field : fields)
        Require(field.GetLength() <= lpremote::kMaxFieldLength && IsIn(arguments, field));
    } else {
      Require(fields.empty());
    }
  }
  // The tokenizer's tokens are the text's comma-free runs, in order; the ICU mode's fields come from them.
  const std::vector<CString> tokens = lpremote::Tokens(arguments);
  int at = 0;
  for (const CString& token : tokens) {
    Require(!token.IsEmpty() && token.Find(',') < 0);
    const int found = arguments.Find(token, at);
    Require(found >= at);
    at = found + token.GetLength();
  }
  const lpremote::IcuChangeMode mode = lpremote::ReadIcuChangeMode(arguments);
  Require(mode.mode >= 0 && mode.mode <= 9);
  for (const CString* field : {&mode.user, &mode.password, &mode.domain})
    Require(field->Find(',') < 0 && IsIn(arguments, *field));
  if (tokens.size() < 8) Require(mode.user.IsEmpty() && mode.password.IsEmpty() && mode.domain.IsEmpty());
  lpremote::ReadInteger(arguments);
  const int coordinate = lpremote::ReadCoordinate(arguments);
  Require(coordinate >= lpremote::kMinCoordinate && coordinate <= lpremote::kMaxCoordinate);
  lpremote::ReadSeconds(arguments);
  // The readings of the document and workspace commands.
  CString first, second, tail;
  for (int gap : {1, 2}) {
    int end = -2;
    if (lpremote::TwoQuotedValues(arguments, gap, &first, &second, &end)) {
      Require(end > 0 && end <= arguments.GetLength() && IsIn(arguments, "\"" + second + "\""));
    } else {
      Require(second.IsEmpty() && end == -1);
    }
  }
  if (lpremote::ShowArguments(arguments, &first, &second, &tail)) {
    Require(arguments.Right(tail.GetLength()) == tail && IsIn(arguments, "\"" + first + "\""));
  } else {
    Require(first.IsEmpty() && second.IsEmpty() && tail.IsEmpty());
  }
  if (lpremote::QuotedTail(arguments, &value)) Require(value.GetLength() < arguments.GetLength() && IsIn(arguments, value));
  CString folder, leaf;
  if (lpremote::SplitWorkspacePath(arguments, &folder, &leaf)) {
    Require(folder + leaf == arguments && folder.Right(1) == "\\" && leaf.Find('\\') < 0);
  } else {
    Require(folder.IsEmpty() && leaf.IsEmpty() && arguments.Find('\\') < 0);
  }
  std::vector<CString> names;
  lpremote::WorkspaceNames(arguments, &names);
  int commas = 0;
  for (int i = 0; i < arguments.GetLength(); ++i) commas += arguments[i] == ',';
  Require(names.size() <= static_cast<size_t>(commas) + 1);
  for (const CString& each : names) Require(IsIn(arguments, each));
  int layout = -1;
  if (lpremote::ApplyPlacement(arguments, &layout, &placement)) {
    Require(layout >= 0 && layout <= 9 && IsIn(arguments, "/H:"));
  } else {
    Require(layout == 1 && placement.show == 0 && placement.left == 0 && placement.bottom == 0);
  }
  // The same text as the program's command line.
  const CString line = text.c_str();
  CString user, domain;
  if (lpcommandline::LogonTexts(line, &user, &domain)) {
    // The user is cut before the "/P:" that stands as a switch after "/U:".
    const int u = lpcommandline::FindSwitch(line, "/U:");
    const int p = lpcommandline::FindSwitch(line, "/P:", u + 3);
    Require(!user.IsEmpty() && u >= 0 && p > u && IsIn(line.Mid(u + 3, p - u - 3), user) && IsIn(line, domain));
  } else {
    Require(user.IsEmpty() && domain.IsEmpty());
  }
  lpremote::PlacementChain(line, true, &placement);
  return 0;
}
