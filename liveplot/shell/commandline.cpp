/*
 * Finds switches in the undivided command line and cuts out their values. FindSwitch decides what
 * counts as a switch; the other functions build on it, searching on from an earlier hit where the
 * order of switches matters. Results go out through pointers that must not be null and are reset
 * before a failure can return.
 */
#include "liveplot/shell/commandline.h"

#include <cstdlib>
#include <cstring>

namespace lpcommandline {

namespace {

constexpr char kDirectOpen[] = "/D:";

}  // namespace

int FindSwitch(const CString& text, LPCSTR switchText, int from) {
  const int length = static_cast<int>(std::strlen(switchText));
  const bool takesValue = std::strchr(switchText, ':') != nullptr;
  int quotes = 0, counted = 0;  // the double quotes before `counted`
  for (int at = text.Find(switchText, from < 0 ? 0 : from); at >= 0; at = text.Find(switchText, at + 1)) {
    if (at > 0 && text[at - 1] != ' ') continue;
    // `counted` only moves forward, so the quotes are counted once however many hits there are. In
    // `/W:"a /V" /V` the first "/V" has one quote before it and is passed over, the second has two
    // and is found.
    for (; counted < at; ++counted) quotes += text[counted] == '"' ? 1 : 0;
    if (quotes % 2 != 0) continue;
    const int end = at + length;
    // Keeps "/V" from being found at the start of "/View".
    if (!takesValue && end < text.GetLength() && text[end] != ' ' && text[end] != '#') continue;
    return at;
  }
  return -1;
}

bool HasSwitch(const CString& text, LPCSTR switchText) { return FindSwitch(text, switchText) >= 0; }

bool QuotedValue(const CString& text, LPCSTR switchText, bool quoteFollows, CString* value) {
  value->Empty();
  const int length = static_cast<int>(std::strlen(switchText));
  int at = FindSwitch(text, switchText);
  // The recorder's log-on "/D:" has no quote after it; the direct open's stands further on.
  while (quoteFollows && at >= 0 && (at + length >= text.GetLength() || text[at + length] != '"'))
    at = FindSwitch(text, switchText, at + 1);
  if (at < 0) return false;
  const int open = text.Find('"', at + length);
  if (open < 0) return false;
  // Two quotes in a row give an empty value and still true.
  const int close = text.Find('"', open + 1);
  if (close < 0) return false;
  *value = text.Mid(open + 1, close - open - 1);
  return true;
}

bool DirectOpenPath(const CString& text, CString* path) {
  if (QuotedValue(text, kDirectOpen, true, path)) return true;
  path->Empty();
  if (text.Find(kDirectOpen) != 0 || text.Find('"') >= 0) return false;
  // Blanks inside the path stay: "/D:/data/night 1" gives "/data/night 1".
  CString rest = text.Mid(static_cast<int>(std::strlen(kDirectOpen)));
  rest.Trim();
  if (rest.IsEmpty()) return false;
  *path = rest;
  return true;
}

bool LayoutSwitches(const CString& text, int* layout, bool* showGiven, bool* normalShow) {
  *layout = 0;
  *showGiven = false;
  *normalShow = false;
  const int at = FindSwitch(text, "/H:");
  if (at < 0) return false;
  // One digit is read: "/H:12" gives layout 1.
  const char digit = at + 3 < text.GetLength() ? text[at + 3] : '0';
  *layout = digit >= '0' && digit <= '9' ? digit - '0' : 0;
  const int show = FindSwitch(text, "/S:");
  if (show < 0) return true;
  *showGiven = true;
  const int left = FindSwitch(text, "/L:", show);
  // "/S:1 /L:5" gives "1 " here; atoi stops at the blank.
  const CString number = text.Mid(show + 3, (left < 0 ? text.GetLength() : left) - show - 3);
  *normalShow = std::atoi(number) == 1;
  return true;
}

bool LogonTexts(const CString& text, CString* user, CString* domain) {
  user->Empty();
  domain->Empty();
  const int u = FindSwitch(text, "/U:");
  if (u < 0) return false;
  // Each search starts behind the switch before it, which enforces the order user, password,
  // domain.
  const int p = FindSwitch(text, "/P:", u + 3);
  if (p < 0) return false;
  const int d = FindSwitch(text, kDirectOpen, p + 3);
  if (d < 0) return false;
  // The 4 is "/U:" plus the blank before "/P:". In "/U:abcd /P:" u is 0 and p is 8, which leaves
  // the 4 characters of the name.
  CString name = p - u - 4 > 0 ? text.Mid(u + 3, p - u - 4) : CString();
  name.Trim();
  if (name.IsEmpty()) return false;
  const int last = text.GetLength() - 1;
  // An empty domain is accepted; only an empty user fails.
  CString place = last > d + 3 ? text.Mid(d + 3, last - d - 3) : CString();
  place.Trim();
  *user = name;
  *domain = place;
  return true;
}

}  // namespace lpcommandline
