// LivePlot's command line, read as one text (platform::ArgumentTextAsGiven): it is not split into
// arguments; each switch is found by searching the whole text for its first occurrence, with case, where it
// stands as a switch (FindSwitch). Here every folder of a path begins with "/", so "/V" or "/D:" inside a
// path ("/home/anna/Videos/...") is no switch: the peers write each switch at the start of the text or after
// a blank, and the paths within double quotes.
//
// A quoted value runs from the double quote after its switch to the next double quote: "/O:", "/Y:",
// "/F:" and the direct-open "/D:" are found by their text followed by a double quote, "/W:" by its text
// alone (its value then opens at the next double quote). A value without its closing quote gives no value.
//
// The direct open: "/D:" followed by a quoted path, or, as a person types it at a shell, a text that begins
// with "/D:" and holds no double quote at all, which names the recording by the rest of the text, trimmed
// of blanks. The log-on's unquoted "/D:" of the recorder follows "/U:" and "/P:" and never begins the text.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace lpcommandline {

// The first place at or after `from` where the switch stands as a switch, -1 when there is none: at the start
// of the text or after a blank (a space), outside a quoted value (after an even number of double quotes),
// and, for a switch without a value (one without a colon, "/V"), ending at a blank, a "#" or the end.
int FindSwitch(const CString& text, LPCSTR switchText, int from = 0);
// Whether the switch stands in the text (FindSwitch).
bool HasSwitch(const CString& text, LPCSTR switchText);
// The value of a quoted switch: true and the text between the quotes, false (value emptied) when the
// switch is absent or its value has no closing quote. quoteFollows: the switch counts only directly
// followed by a double quote.
bool QuotedValue(const CString& text, LPCSTR switchText, bool quoteFollows, CString* value);
// The recording of the direct open; false (path emptied) when the text asks for none.
bool DirectOpenPath(const CString& text, CString* path);
// The main frame's layout switches: false when there is no "/H:". Otherwise the layout digit after it (0
// for anything but a digit) and whether a "/S:" follows; with it `normalShow` tells whether the integer
// between "/S:" and " /L:" (the rest of the text without " /L:") is the normal show command 1.
bool LayoutSwitches(const CString& text, int* layout, bool* showGiven, bool* normalShow);
// The recorder's log-on, cut out by position: the user from after "/U:" to the character before "/P:", the
// domain from after the "/D:" behind it to the text's last character, which is dropped; both trimmed. The
// text after "/P:" is never read: the password comes from the start's environment. False (both emptied)
// when one of the three is missing, they stand in another order, or the user is empty.
bool LogonTexts(const CString& text, CString* user, CString* domain);

}  // namespace lpcommandline
