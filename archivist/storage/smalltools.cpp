// The small operations of CTools: waiting, and text padded to a width.
#include "archivist/storage/tools.h"
#include "platform/base/systime.h"

void CTools::Delay(UINT milliseconds) { Sleep(milliseconds); }

// Cuts text to width, then pads with blanks: "abcdefg" at width 5 appends "abcde" and returns 0,
// "abc" returns 2. A negative width appends everything unpadded.
int CTools::CatStrA(CString& target, const char* text, int width) {
  const CString whole = text ? text : "";
  if (width < 0) {
    target += whole;
    return 0;
  }
  const CString piece = whole.Left(width);
  target += piece;
  const int blanks = width - piece.GetLength();
  for (int i = 0; i < blanks; ++i) target += ' ';
  return blanks;
}

// Unlike CatStrA it never cuts, so the result goes negative for longer text: "abcdefg" at width 5
// returns -2.
int CTools::CatStrB(CString& target, const char* text, int width) {
  const CString whole = text ? text : "";
  target += whole;
  for (int length = whole.GetLength(); length < width; ++length) target += ' ';
  return width - whole.GetLength();
}
