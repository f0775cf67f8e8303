// The texts that the peer program sends over DDE, read within their lengths: the copy that is queued, the
// scanner that splits a command into its name and its argument text, the table of the command names, and
// the readers of the argument conventions that the handlers share. Nothing here reads past the end of its
// text; a reader that does not find its part says so, and the handler then ignores the command or that part.
//
// A command text is "<", the name (at most 49 characters), ">", then the argument text (everything after the
// ">", the conventional blank and a closing "#" included). A text without "<" first, with a longer name or
// without ">" is dropped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace lpremote {

// Execute data of this size or more (its terminating zero counted) is refused.
constexpr size_t kMaxExecuteSize = 500;
// The longest command name.
constexpr int kMaxNameLength = 49;
// The longest field of a comma list.
constexpr int kMaxFieldLength = 49;

// The text to queue from execute data: the bytes up to the first zero within `size`. False (text emptied)
// for data of kMaxExecuteSize bytes or more, or none.
bool QueuedText(const unsigned char* data, size_t size, std::string* text);

// The command's name and argument text; false when the text is dropped.
bool SplitCommand(const std::string& text, std::string* name, CString* arguments);

// How the queue runs a command. Window commands and the two cursor commands run as soon as no command waits
// before them; the document, workspace and ICU commands wait until no modal loop is active.
enum class CommandKind { kWindow, kCursor, kDocument };

struct CommandEntry {
  const char* name;
  CommandKind kind;
  // Ignored while the main window is missing or its show state reads 0 (OBSPLACEMENT, OBSMOVE,
  // OBSACTIVATE, OBSDOCCHANGE); for REVACTIVATE only a missing main window drops it.
  bool showGuard;
  bool windowGuard;
  // The program's modal windows are closed before the command does anything else.
  bool closesModalFirst;
};

// The 25 names of the recorder and the 20 of the review program, in this order.
const std::vector<CommandEntry>& CommandTable();
// The entry of the name (exact, with case, OBS names first), or null.
const CommandEntry* FindCommand(const std::string& name);

// ---- The argument conventions -----------------------------------------------------------------------------

// The quoted value whose opening quote is the first double quote at or after `from`: the position after its
// closing quote, or -1 (value emptied) when there is no opening or no closing quote.
int QuotedValueFrom(const CString& text, int from, CString* value);
// The switches here are found as the command line's are, only where they stand as switches
// (lpcommandline::FindSwitch): a quoted path that holds "/F:" or "/S:" leaves them alone.
//
// A switch ("/O:", "/Y:", "/F:", "/W:") directly followed by its quoted value; false (value emptied) when
// the switch is absent or its value is not opened or not closed.
bool SwitchValue(const CString& text, LPCSTR switchText, CString* value);
// "/H:" followed by one digit; false when absent or not followed by a digit.
bool LayoutDigit(const CString& text, int* digit);

// A placement chain: the show command n (after "/S:") and the rectangle after " /L:", " /T:", " /R:" and
// " /B:", each switch sought from the previous one; the bottom value ends at " /U:", at "#" or at the end
// of the text. Without `withShow` the chain begins at the first "/L:". The rectangle's values are window
// coordinates (ReadCoordinate). False when a switch is missing.
struct Placement {
  int show = 0;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
bool PlacementChain(const CString& text, bool withShow, Placement* placement);

// The comma list from `from`: the fields separated by "," up to "#" (with `closed`) or to the end of the
// text. False (fields emptied) when a field has more than kMaxFieldLength characters or, with `closed`, the
// text ends before "#".
bool CommaFields(const CString& text, int from, bool closed, std::vector<CString>* fields);

// The tokens of a comma list as the framework's string tokenizer gives them: the runs of characters between
// commas that are not empty, in order (consecutive commas count as one separator).
std::vector<CString> Tokens(const CString& text);
// OBSICUCHANGEMODE's mode and log-on, read from its tokens: the mode is the first token's last character
// read as a digit (0 for another character, or without tokens); the user is token 7 and the password token
// 8, both without surrounding blanks, the domain token 9 without its last character (the closing "#") and
// then without surrounding blanks. A missing token reads as empty. The password's copies that the reading
// made are wiped; the caller wipes the one it gets.
struct IcuChangeMode {
  int mode = 0;
  CString user;
  CString password;
  CString domain;
};
IcuChangeMode ReadIcuChangeMode(const CString& text);

// An integer as atoi reads it (leading blanks, a sign, the digits; none give 0), held to the int range.
int ReadInteger(const char* text);
// A window coordinate of the peer: an integer as ReadInteger reads it, held to the range in which window
// systems place windows (X11 keeps positions and sizes in 16 bits): -32768 to 32767.
constexpr int kMinCoordinate = -32768;
constexpr int kMaxCoordinate = 32767;
int ReadCoordinate(const char* text);
// Decimal seconds as the "C" locale reads them, whatever the program's locale (no number gives 0).
double ReadSeconds(const char* text);

// ---- The readings of the document and workspace commands --------------------------------------------------

// The first quoted value, and the second sought `gap` characters after the first value's closing quote (1:
// from just after it; 2: OBSSHOW and REVSHOW, two characters after it). `end` (may be null) learns the
// position after the second value's closing quote. False when a value is missing: what was found stays
// set (the second emptied).
bool TwoQuotedValues(const CString& text, int gap, CString* first, CString* second, int* end);
// OBSSHOW and REVSHOW: the recording, the workspace and the tail that places the window beside the peer
// (the text from one character after the second value's closing quote). False, all emptied, when a
// quoted value is missing.
bool ShowArguments(const CString& text, CString* recording, CString* workspace, CString* tail);
// The save commands' path: what follows the first double quote, less the text's last character (the
// closing quote). False, and nothing, for a text without a quote or one whose last character is not a
// closing quote.
bool QuotedTail(const CString& text, CString* path);
// A workspace path cut at its last backslash into the folder (with the backslash) and the name; false,
// both emptied, for a path without a backslash (a name alone).
bool SplitWorkspacePath(const CString& path, CString* folder, CString* name);
// OBSCLOSEWKSPS: the count is the whole number before the first comma; then as many names as it says,
// each up to the next comma and the last to the end of the text. A count beyond the names present gives
// the names present, a count of 0 or less none, and so does a text without a comma.
void WorkspaceNames(const CString& text, std::vector<CString>* names);
// The placement of OBSAPPLYWKSP and REVAPPLYWKSP, only when the text holds "/H:": the layout digit (the
// character after "/H:" as atoi reads it), the show state from "/S:" and, when " /L:" and the rest of its
// chain follow "/S:", the rectangle; a missing "/S:" reads 0, and so does the rectangle without " /L:". False
// (placement emptied, layout 1, the beside layout) without "/H:", and for a chain after "/S:" that begins
// with " /L:" and breaks off before " /B:".
bool ApplyPlacement(const CString& text, int* layout, Placement* placement);

}  // namespace lpremote
