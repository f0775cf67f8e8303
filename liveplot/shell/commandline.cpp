#include "liveplot/shell/commandline.h"

#include <cstdlib>
#include <cstring>

namespace lpcommandline {

namespace {

constexpr char kDirectOpen[] = "/D:";

}  // namespace

bool HasSwitch(const CString& text, LPCSTR switchText) { return text.Find(switchText) >= 0; }

bool QuotedValue(const CString& text, LPCSTR switchText, bool quoteFollows, CString* value) {
  value->Empty();
  int open = -1;
  if (quoteFollows) {
    const int at = text.Find(CString(switchText) + "\"");
    if (at < 0) return false;
    open = at + static_cast<int>(std::strlen(switchText));
  } else {
    const int at = text.Find(switchText);
    if (at < 0) return false;
    open = text.Find('"', at + static_cast<int>(std::strlen(switchText)));
    if (open < 0) return false;
  }
  const int close = text.Find('"', open + 1);
  if (close < 0) return false;
  *value = text.Mid(open + 1, close - open - 1);
  return true;
}

bool DirectOpenPath(const CString& text, CString* path) {
  if (QuotedValue(text, kDirectOpen, true, path)) return true;
  path->Empty();
  if (text.Find(kDirectOpen) != 0 || text.Find('"') >= 0) return false;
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
  const int at = text.Find("/H:");
  if (at < 0) return false;
  const char digit = at + 3 < text.GetLength() ? text[at + 3] : '0';
  *layout = digit >= '0' && digit <= '9' ? digit - '0' : 0;
  const int show = text.Find("/S:");
  if (show < 0) return true;
  *showGiven = true;
  const int left = text.Find(" /L:", show);
  const CString number = text.Mid(show + 3, (left < 0 ? text.GetLength() : left) - show - 3);
  *normalShow = std::atoi(number) == 1;
  return true;
}

bool LogonTexts(const CString& text, CString* user, CString* domain) {
  user->Empty();
  domain->Empty();
  const int u = text.Find("/U:");
  if (u < 0) return false;
  const int p = text.Find("/P:", u + 3);
  if (p < 0) return false;
  const int d = text.Find(kDirectOpen, p + 3);
  if (d < 0) return false;
  CString name = p - u - 4 > 0 ? text.Mid(u + 3, p - u - 4) : CString();
  name.Trim();
  if (name.IsEmpty()) return false;
  const int last = text.GetLength() - 1;
  CString place = last > d + 3 ? text.Mid(d + 3, last - d - 3) : CString();
  place.Trim();
  *user = name;
  *domain = place;
  return true;
}

}  // namespace lpcommandline
