// Dialog data exchange and validation with the framework's rules and its messages to the user. Numbers are
// written and read in the "C" locale, whatever the user's locale is.
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/ui/dialog.h"
#include "platform/ui/internal/windowinternal.h"

using namespace platform::ui;

namespace {

// The prompts without a placeholder are shown as they stand; those with %1 or %2 must go through
// FormatPrompt first.
const char kParseInt[] = "Please enter an integer.";
const char kParseUInt[] = "Please enter a positive integer.";
const char kParseReal[] = "Please enter a number.";
const char kParseByte[] = "Please enter an integer between 0 and 255.";
const char kIntRange[] = "Please enter an integer between %1 and %2.";
const char kRealRange[] = "Please enter a number between %1 and %2.";
const char kStringSize[] = "Please enter no more than %1 characters.";

// Replaces %1 and %2 in a framework prompt.
CString FormatPrompt(const char* prompt, const CString& first, const CString& second = CString()) {
  // A prompt with a single placeholder, such as kStringSize, leaves second at its default, because
  // there is no %2 to replace.
  CString text(prompt);
  text.Replace("%1", first);
  text.Replace("%2", second);
  return text;
}

// Does not return: Fail ends by throwing, so callers put no else or return after it. The message
// box comes first, and Fail moves the focus once the user has closed it.
void FailWith(CDataExchange* pDX, const CString& prompt) {
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// Sets the text only when it differs, so that unchanged controls neither flicker nor notify.
void SetTextIfChanged(HWND hWnd, const CString& text) {
  const int length = ::GetWindowTextLength(hWnd);
  std::string current(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowText(hWnd, current.data(), length + 1);
  // Drops the terminator that the buffer had room for; with it the comparison below would find a
  // difference even in equal texts.
  current.resize(static_cast<size_t>(length));
  if (current != text.str()) ::SetWindowText(hWnd, text);
}

CString WindowText(HWND hWnd) {
  const int length = ::GetWindowTextLength(hWnd);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  // The result is cut to n, the number of characters really copied, because the length asked for
  // beforehand can be larger than the text.
  const int n = ::GetWindowText(hWnd, text.data(), length + 1);
  return CString(text.data(), n);
}

// An integer with optional blanks around it and an optional sign; nothing else.
bool ParseInteger(const CString& text, bool allowNegative, long long* value) {
  const char* p = text.GetString();
  while (*p == ' ' || *p == '\t') ++p;
  // The sign is remembered here and applied after the last digit, so that the loop works on an
  // unsigned magnitude.
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Refuses any minus sign for an unsigned target, so "-0" fails there although it reads as 0 for
  // a signed one.
  if (negative && !allowNegative) return false;
  // At least one digit must follow the sign: an empty field, blanks alone or a lone "+" are not
  // taken as 0.
  if (*p < '0' || *p > '9') return false;
  unsigned long long magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
    // Stops at 8589934590, which lies beyond every 32-bit range yet is small enough that ten times
    // it plus a digit still fits 64 bits. However many digits are typed, magnitude cannot wrap
    // round to a small number that would pass the caller's range check.
    if (magnitude > 0xFFFFFFFFull * 2) return false;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Anything left after the trailing blanks refuses the whole text, so "12 34" and "12.5" are not
  // read as 12.
  if (*p) return false;
  *value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

bool ParseReal(const CString& text, double* value) {
  const char* start = text.GetString();
  while (*start == ' ' || *start == '\t') ++start;
  // Refuses an empty or blank field before strtod sees it.
  if (!*start) return false;
  char* end = nullptr;
  // strtod reports a range error through errno but does not clear it on success, so an old ERANGE
  // would otherwise refuse a good number.
  errno = 0;
  // strtod follows LC_NUMERIC, which the platform keeps at "C".
  const double v = std::strtod(start, &end);
  // When strtod finds no number it leaves end at start; ERANGE marks a number too large or too
  // small for a double, such as 1e999.
  if (end == start || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  *value = v;
  return true;
}

// Both directions for the integer types. Saving parses into a long long and checks it against low
// and high before the cast, so the cast to T loses nothing: for a BYTE, "256" parses as 256,
// exceeds 255 and brings up the failure prompt.
template <class T>
void IntegerExchange(CDataExchange* pDX, int nIDC, T& value, long long low, long long high, const char* failure) {
  const HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long parsed = 0;
    if (!ParseInteger(WindowText(control), low < 0, &parsed) || parsed < low || parsed > high) {
      // Throws, so value keeps what it held before when the text is refused.
      FailWith(pDX, failure);
    }
    value = static_cast<T>(parsed);
  } else {
    CString text;
    text.Format("%lld", static_cast<long long>(value));
    SetTextIfChanged(control, text);
  }
}

// The counterpart of IntegerExchange for double and float. When loading, digits limits the output
// to what the type holds reliably: a float 0.1 widened to double is about 0.100000001, and with
// FLT_DIG (6) digits it shows as 0.1.
template <class T>
void RealExchange(CDataExchange* pDX, int nIDC, T& value, int digits) {
  const HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double parsed = 0;
    if (!ParseReal(WindowText(control), &parsed)) FailWith(pDX, kParseReal);
    value = static_cast<T>(parsed);
  } else {
    CString text;
    text.Format("%.*g", digits, static_cast<double>(value));
    SetTextIfChanged(control, text);
  }
}

}  // namespace

// Runs the dialog's DoDataExchange in one direction: TRUE moves control contents into variables,
// FALSE the other way. A failed check surfaces as a CUserException, raised by CDataExchange::Fail
// after the user has seen the prompt, and becomes a FALSE result. Nothing is rolled back:
// variables exchanged before the failure keep their new values, including one that a DDX function
// stored and the DDV function after it refused.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    // The exception arrives as a pointer, so the handler has to release it through its own Delete.
    // Exceptions of other kinds, such as the one PrepareCtrl throws, are not caught here.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// Looks the control up and records it as the last one. The DDV functions take no control id, so a
// failed check points the user to whatever was recorded here; a DDV call therefore has to follow
// directly on the DDX call for its own control.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  const HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  // A control id that the dialog does not have is a programming error, as the framework treated it.
  if (!control) AfxThrowNotSupportedException();
  m_idLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  const HWND control = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which resets the flag to FALSE.
  m_bEditLastControl = TRUE;
  return control;
}

// Puts the user back into the control last prepared and abandons the exchange by throwing, which
// it does even when there is no such control or its window is gone.
void CDataExchange::Fail() {
  if (m_idLastControl && ::IsWindow(m_idLastControl)) {
    ::SetFocus(m_idLastControl);
    // Selects the whole text so that typing replaces it. EM_SETSEL is an edit control message,
    // hence the flag.
    if (m_bEditLastControl) ::SendMessage(m_idLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  const HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = WindowText(control);
  } else {
    SetTextIfChanged(control, value);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  IntegerExchange(pDX, nIDC, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), kParseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  // A low bound of 0 also tells ParseInteger to refuse a minus sign.
  IntegerExchange(pDX, nIDC, value, 0, std::numeric_limits<UINT>::max(), kParseUInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
  // The framework's long was 32 bits wide; values keep that range.
  IntegerExchange(pDX, nIDC, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), kParseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
  IntegerExchange(pDX, nIDC, value, std::numeric_limits<short>::min(), std::numeric_limits<short>::max(), kParseInt);
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { IntegerExchange(pDX, nIDC, value, 0, 255, kParseByte); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { RealExchange(pDX, nIDC, value, DBL_DIG); }

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) { RealExchange(pDX, nIDC, value, FLT_DIG); }

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  const HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
  } else {
    // Values outside 0 (unchecked), 1 (checked) and 2 (indeterminate) become 0, in the caller's
    // variable as well, since value is a reference.
    if (value < 0 || value > 2) value = 0;
    ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// Maps a group of radio buttons to the position of the checked one, counted from 0. nIDC must name
// the group's first button; the walk follows the sibling order from there. Saving starts from -1,
// which remains when no button is checked, and loading -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  const HWND first = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (CWnd* wnd = CWnd::FromHandle(first); wnd; wnd = wnd->GetWindow(GW_HWNDNEXT)) {
    // The next window with WS_GROUP opens another group, whatever kind of control it is. The first
    // button is exempt because it normally carries that style itself.
    if (wnd->m_hWnd != first && (wnd->GetStyle() & WS_GROUP)) break;
    const DWORD type = wnd->GetStyle() & BS_TYPEMASK;
    if (wnd->GetClassName().CompareNoCase("BUTTON") != 0 || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)) {
      // Other controls between the buttons are passed over without counting: with a radio button,
      // a label and a second radio button, the second button has index 1.
      continue;
    }
    if (pDX->m_bSaveAndValidate) {
      if (wnd->SendMessage(BM_GETCHECK) == BST_CHECKED) value = index;
    } else {
      wnd->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
    }
    ++index;
  }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  const HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // Without a selection the message returns CB_ERR, which is -1; loading -1 again clears the
    // selection, so "none" survives both directions.
    index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
  } else {
    ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  const HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = WindowText(control);
    // When the window text is empty, the selected list item's text is used instead, if there is a
    // selection.
    if (value.IsEmpty()) {
      const LRESULT selected = ::SendMessage(control, CB_GETCURSEL, 0, 0);
      if (selected != CB_ERR) {
        const int length = static_cast<int>(::SendMessage(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0));
        // CB_GETLBTEXTLEN does not count the terminator that CB_GETLBTEXT writes, hence the extra
        // byte.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        ::SendMessage(control, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
        value = CString(text.data(), length);
      }
    }
  } else if (::SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
             CB_ERR) {
    SetTextIfChanged(control, value);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  const HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    index = static_cast<int>(::SendMessage(control, LB_GETCURSEL, 0, 0));
  } else {
    ::SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  const HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    const LRESULT selected = ::SendMessage(control, LB_GETCURSEL, 0, 0);
    // Emptied first, so that a list without a selection yields an empty string and not the old
    // value.
    value.Empty();
    if (selected != LB_ERR) {
      const int length = static_cast<int>(::SendMessage(control, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0));
      std::string text(static_cast<size_t>(length) + 1, '\0');
      ::SendMessage(control, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
      value = CString(text.data(), length);
    }
  } else if (::SendMessage(control, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
             LB_ERR) {
    ::SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // The first exchange attaches the control, whichever direction it runs in. Later ones return
  // here, before PrepareCtrl, and so leave the last control as it was.
  if (rControl.m_hWnd) return;
  const HWND control = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(control)) AfxThrowNotSupportedException();
}

// Like the other range checks, works when saving only and accepts both bounds. With a range of 1
// to 10, a value of 12 shows "Please enter an integer between 1 and 10." and throws out of
// DoDataExchange.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString low, high;
  low.Format("%d", minVal);
  high.Format("%d", maxVal);
  FailWith(pDX, FormatPrompt(kIntRange, low, high));
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString low, high;
  low.Format("%u", minVal);
  high.Format("%u", maxVal);
  FailWith(pDX, FormatPrompt(kIntRange, low, high));
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString low, high;
  low.Format("%ld", minVal);
  high.Format("%ld", maxVal);
  FailWith(pDX, FormatPrompt(kIntRange, low, high));
}

void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
  // A NaN fails both comparisons and is therefore refused like a number out of range.
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString low, high;
  low.Format("%.*g", DBL_DIG, minVal);
  high.Format("%.*g", DBL_DIG, maxVal);
  FailWith(pDX, FormatPrompt(kRealRange, low, high));
}

void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString low, high;
  low.Format("%.*g", FLT_DIG, static_cast<double>(minVal));
  high.Format("%.*g", FLT_DIG, static_cast<double>(maxVal));
  FailWith(pDX, FormatPrompt(kRealRange, low, high));
}

// Checks the length when saving. When loading, it has the edit control itself stop typing at
// nChars, provided the DDX call before it went through PrepareEditCtrl; after DDX_CBString, for
// instance, the flag is FALSE and no limit is set.
void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() <= nChars) return;
    CString count;
    count.Format("%d", nChars);
    FailWith(pDX, FormatPrompt(kStringSize, count));
  } else if (pDX->m_idLastControl && pDX->m_bEditLastControl) {
    ::SendMessage(pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}
