/*
 * Exercises the OLE Automation functions: BSTR allocation, SAFEARRAY bounds and locking, DATE
 * conversion, and the conversion, copying and clearing of VARIANTs. The conversion tests run from
 * tables, and the small VARIANT builders supply their sources while Show turns results into text
 * to compare. Ownership runs through the whole: strings, arrays and references made here are freed
 * or cleared by the test that made them, and the Counted object makes reference counts visible.
 */
#include "platform/base/oleauto.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "platform/base/cstring.h"

namespace {

// Takes the stored length instead of stopping at a NUL, so embedded NULs take part in the
// comparison. A null BSTR has length 0 and gives an empty string.
std::u16string BstrText(BSTR b) { return std::u16string(b ? b : u"", SysStringLen(b)); }

TEST(Bstr, LengthPrefixAndTerminator) {
  BSTR b = SysAllocString(u"Abc");
  ASSERT_NE(b, nullptr);
  UINT prefix;
  // The byte count lies in the four bytes before the first character, where a BSTR points: three
  // UTF-16 characters make 6.
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[3], 0);
  SysFreeString(b);

  // Embedded NULs are part of the text; odd byte lengths still end in a whole NUL character.
  BSTR z = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(BstrText(z), std::u16string(u"a\0b", 3));
  SysFreeString(z);
  // Three bytes are one and a half characters, so the character length rounds down to 1 while the
  // byte length stays 3. Bytes 3 and 4 are then the two-byte terminator.
  BSTR odd = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(SysStringByteLen(odd), 3u);
  EXPECT_EQ(SysStringLen(odd), 1u);
  EXPECT_EQ(std::memcmp(odd, "xyz\0\0", 5), 0);
  SysFreeString(odd);

  // A null source with a length asks for room for that many characters, which come back as zeros.
  BSTR zeroed = SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(zeroed[0], 0);
  EXPECT_EQ(zeroed[1], 0);
  EXPECT_EQ(SysStringLen(zeroed), 2u);
  SysFreeString(zeroed);

  // A null BSTR counts as an empty string: its length can be asked for and it can be freed.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Bstr, ReAllocReplacesTheText) {
  BSTR b = SysAllocString(u"first");
  // The call frees the old string and stores the new one through the pointer, so a copy of the old
  // pointer must not be used afterwards.
  ASSERT_TRUE(SysReAllocString(&b, u"second text"));
  EXPECT_EQ(BstrText(b), u"second text");
  // The length wins over the terminator: two characters of the three are taken.
  ASSERT_TRUE(SysReAllocStringLen(&b, u"xyz", 2));
  EXPECT_EQ(BstrText(b), u"xy");
  SysFreeString(b);
}

TEST(Bstr, CStringRoundTripKeepsWindows1252) {
  // € is 0x80 in Windows-1252 and U+20AC in UTF-16; 0x81 has no character and passes as U+0081.
  const char text[] = "Gr\xFC\xDF" "e \x80 \x81";
  CString original(text);
  BSTR b = original.AllocSysString();
  EXPECT_EQ(BstrText(b), std::u16string(u"Grüße € \u0081"));
  EXPECT_EQ(CString(b), original);
  CString other("x");
  // Replaces the string that b holds, so the single free below is enough.
  other.SetSysString(&b);
  EXPECT_EQ(BstrText(b), u"x");
  SysFreeString(b);
}

TEST(SafeArray, VectorBoundsAccessAndLocking) {
  // Four elements from lower bound 5 give the indexes 5 to 8.
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 5, 4);
  ASSERT_NE(a, nullptr);
  LONG lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
  EXPECT_EQ(lower, 5);
  EXPECT_EQ(upper, 8);
  // Dimensions are counted from 1, so a vector has no dimension 2.
  EXPECT_EQ(SafeArrayGetLBound(a, 2, &lower), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 1u);

  BYTE* data = nullptr;
  // Access locks the array: it can't be destroyed until the matching unaccess, and an unaccess
  // without a lock left is an error.
  ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
  // The OR is 0 only when the four bytes are all 0, so a new array must start zeroed.
  EXPECT_EQ(data[0] | data[1] | data[2] | data[3], 0);
  data[2] = 0xAB;
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);

  // Index 7 is offset 7 - 5 = 2, the byte written through the data pointer above. Indexes 9 and 4
  // lie just outside the bounds on either side.
  LONG index = 7;
  BYTE value = 0;
  EXPECT_EQ(SafeArrayGetElement(a, &index, &value), S_OK);
  EXPECT_EQ(value, 0xAB);
  index = 9;
  EXPECT_EQ(SafeArrayPutElement(a, &index, &value), DISP_E_BADINDEX);
  index = 4;
  EXPECT_EQ(SafeArrayGetElement(a, &index, &value), DISP_E_BADINDEX);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
  index = 7;
  EXPECT_EQ(SafeArrayGetElement(copy, &index, &value), S_OK);
  EXPECT_EQ(value, 0xAB);
  // The copy has storage of its own, so both arrays need destroying.
  EXPECT_NE(copy->pvData, a->pvData);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, TwoDimensionsIndexFirstDimensionSlowest) {
  // The element count comes first in a bound and the lower bound second: three columns from 10 end
  // at 12.
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 10}};  // rows 1..2, columns 10..12
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(a, nullptr);
  LONG upper = 0;
  SafeArrayGetUBound(a, 2, &upper);
  EXPECT_EQ(upper, 12);
  LONG at[2] = {2, 11};
  LONG value = 77;
  ASSERT_EQ(SafeArrayPutElement(a, at, &value), S_OK);
  // Row 2 and column 11 are both offset 1 from their lower bounds. With three columns to a row the
  // element is number 1 * 3 + 1 = 4 in memory.
  EXPECT_EQ(static_cast<LONG*>(a->pvData)[1 * 3 + 1], 77);
  SafeArrayDestroy(a);

  // Creation answers null for a vector of BSTRs and for an array without dimensions.
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, bounds), nullptr);
}

// The weekday counts from Sunday as 0, as in SYSTEMTIME.
struct DateCase {
  double date;
  WORD year, month, day, hour, minute, second, dayOfWeek;
};

// Day 0 is 30 December 1899 and the fraction is the time of day. The fraction counts forward for
// negative dates too: in -1.25 the -1 picks 29 December and the .25 makes it 06:00, not 18:00 of
// the day before. 3661 seconds are 01:01:01. The last two rows are the ends of the accepted range,
// the years 100 and 9999.
TEST(OleDate, ConvertsBothWays) {
  const DateCase cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0, 6},
      {1.5, 1899, 12, 31, 12, 0, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0, 5},
      {36526.75, 2000, 1, 1, 18, 0, 0, 6},
      {45000.0 + 3661.0 / 86400, 2023, 3, 15, 1, 1, 1, 3},
      {-657434.0, 100, 1, 1, 0, 0, 0, 5},
      {2958465.0 + 86399.0 / 86400, 9999, 12, 31, 23, 59, 59, 5},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.date);
    SYSTEMTIME t{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.date, &t));
    EXPECT_EQ(t.wYear, c.year);
    EXPECT_EQ(t.wMonth, c.month);
    EXPECT_EQ(t.wDay, c.day);
    EXPECT_EQ(t.wHour, c.hour);
    EXPECT_EQ(t.wMinute, c.minute);
    EXPECT_EQ(t.wSecond, c.second);
    EXPECT_EQ(t.wDayOfWeek, c.dayOfWeek);
    EXPECT_EQ(t.wMilliseconds, 0);
    double back = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &back));
    // 1e-9 of a day is less than a tenth of a millisecond, far below the one-second resolution.
    EXPECT_NEAR(back, c.date, 1e-9);
  }
}

TEST(OleDate, RoundsToTheSecondAndRefusesOutOfRange) {
  SYSTEMTIME t{};
  // 23:59:59.6 rounds into the next day.
  ASSERT_TRUE(VariantTimeToSystemTime(1.0 + 86399.6 / 86400, &t));
  EXPECT_EQ(t.wDay, 1);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wYear, 1900);
  EXPECT_EQ(t.wHour, 0);
  // The first whole day before the range and the first after it; the table above accepts their
  // neighbours.
  EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(NAN, &t));

  double d = 0;
  // The third member is the weekday and the fourth the day. The rows are 29 February in a common
  // year, month 13, the year 99, hour 24 and 31 April.
  SYSTEMTIME bad[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2023, 13, 0, 1, 0, 0, 0, 0}, {99, 1, 0, 1, 0, 0, 0, 0},
                      {2023, 1, 0, 1, 24, 0, 0, 0}, {2023, 4, 0, 31, 0, 0, 0, 0}};
  for (SYSTEMTIME& b : bad) EXPECT_FALSE(SystemTimeToVariantTime(&b, &d)) << b.wYear << "-" << b.wMonth << "-" << b.wDay;
  // The weekday is given as 0 although 29 February 2024 was a Thursday, so a wrong weekday must
  // not make the call fail.
  SYSTEMTIME leap = {2024, 2, 0, 29, 0, 0, 0, 999};
  EXPECT_TRUE(SystemTimeToVariantTime(&leap, &d));
  EXPECT_EQ(d, 45351.0);  // milliseconds are ignored
}

// Sets the type tag alone. The caller must fill the matching value member before use, unless the
// type carries no value, as with VT_EMPTY and VT_NULL.
VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT I4(LONG x) { VARIANT v = Make(VT_I4); v.lVal = x; return v; }
VARIANT R8(double x) { VARIANT v = Make(VT_R8); v.dblVal = x; return v; }
VARIANT R4(float x) { VARIANT v = Make(VT_R4); v.fltVal = x; return v; }
// VARIANT_TRUE is -1, not 1, which is why the table expects -1 for true.
VARIANT Bool(bool x) { VARIANT v = Make(VT_BOOL); v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }
VARIANT Date(double x) { VARIANT v = Make(VT_DATE); v.date = x; return v; }
// The variant owns the new string, and VariantClear frees it.
VARIANT BstrVariant(const char16_t* s) { VARIANT v = Make(VT_BSTR); v.bstrVal = SysAllocString(s); return v; }

// The value of a converted variant as text, for comparing in the table.
std::string Show(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    case VT_I2: return "i2:" + std::to_string(v.iVal);
    case VT_I4: return "i4:" + std::to_string(v.lVal);
    case VT_INT: return "int:" + std::to_string(v.intVal);
    case VT_UINT: return "uint:" + std::to_string(v.uintVal);
    case VT_UI1: return "ui1:" + std::to_string(v.bVal);
    // std::to_string writes six decimals, hence expectations such as r8:2.000000.
    case VT_R4: return "r4:" + std::to_string(v.fltVal);
    case VT_R8: return "r8:" + std::to_string(v.dblVal);
    case VT_DATE: return "date:" + std::to_string(v.date);
    case VT_BOOL: return "bool:" + std::to_string(v.boolVal);
    case VT_BSTR: return "bstr:" + std::string(CString(v.bstrVal));
    default: return "vt" + std::to_string(v.vt);
  }
}

// The source is a function, so a row's variant, with any string it owns, is made when the loop
// reaches it and cleared there. A null expected text marks a conversion that must fail.
struct ChangeCase {
  VARIANT (*source)();
  VARTYPE vt;
  USHORT flags;
  HRESULT hr;
  const char* expected;  // after success
};

TEST(VariantChangeType, ConversionTable) {
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The range is
  // checked after rounding, so 2147483647.4 still fits VT_I4 while 2147483647.6 becomes 2147483648
  // and overflows. Text may have spaces around it, a fraction or an exponent. Text that isn't a
  // plain number is a type mismatch, but a number too large for the target is an overflow. Empty
  // converts to 0 or to empty text, while null converts to neither. An unknown type tag gets an
  // error of its own.
  const ChangeCase cases[] = {
      {[] { return I4(300); }, VT_I2, 0, S_OK, "i2:300"},
      {[] { return I4(40000); }, VT_I2, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return I4(-1); }, VT_UI1, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return I4(255); }, VT_UI1, 0, S_OK, "ui1:255"},
      {[] { return I4(-5); }, VT_UINT, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return I4(7); }, VT_INT, 0, S_OK, "int:7"},
      {[] { return I4(0); }, VT_BOOL, 0, S_OK, "bool:0"},
      {[] { return I4(12); }, VT_BOOL, 0, S_OK, "bool:-1"},
      {[] { return I4(-42); }, VT_BSTR, 0, S_OK, "bstr:-42"},
      {[] { return I4(2); }, VT_R8, 0, S_OK, "r8:2.000000"},
      {[] { return R8(2.5); }, VT_I4, 0, S_OK, "i4:2"},
      {[] { return R8(3.5); }, VT_I4, 0, S_OK, "i4:4"},
      {[] { return R8(-2.5); }, VT_I4, 0, S_OK, "i4:-2"},
      {[] { return R8(2.6); }, VT_I2, 0, S_OK, "i2:3"},
      {[] { return R8(2147483647.4); }, VT_I4, 0, S_OK, "i4:2147483647"},
      {[] { return R8(2147483647.6); }, VT_I4, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return R8(1e39); }, VT_R4, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return R8(0.1); }, VT_BSTR, 0, S_OK, "bstr:0.1"},
      {[] { return R8(1.0 / 3); }, VT_BSTR, 0, S_OK, "bstr:0.333333333333333"},
      {[] { return R8(1e20); }, VT_BSTR, 0, S_OK, "bstr:1E+20"},
      {[] { return R4(0.1f); }, VT_BSTR, 0, S_OK, "bstr:0.1"},
      {[] { return Bool(true); }, VT_I4, 0, S_OK, "i4:-1"},
      {[] { return Bool(true); }, VT_BSTR, 0, S_OK, "bstr:-1"},
      {[] { return Bool(true); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "bstr:True"},
      {[] { return Bool(false); }, VT_BSTR, VARIANT_ALPHABOOL, S_OK, "bstr:False"},
      {[] { return BstrVariant(u" 123 "); }, VT_I4, 0, S_OK, "i4:123"},
      {[] { return BstrVariant(u"1.5"); }, VT_R8, 0, S_OK, "r8:1.500000"},
      {[] { return BstrVariant(u"2.5"); }, VT_I4, 0, S_OK, "i4:2"},
      {[] { return BstrVariant(u"1e3"); }, VT_I2, 0, S_OK, "i2:1000"},
      {[] { return BstrVariant(u"70000"); }, VT_I2, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return BstrVariant(u"12abc"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return BstrVariant(u""); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return BstrVariant(u"inf"); }, VT_R8, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return BstrVariant(u"0x10"); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return BstrVariant(u"1e999"); }, VT_R8, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return BstrVariant(u"true"); }, VT_BOOL, 0, S_OK, "bool:-1"},
      {[] { return BstrVariant(u"0"); }, VT_BOOL, 0, S_OK, "bool:0"},
      {[] { return BstrVariant(u"yes"); }, VT_BOOL, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return BstrVariant(u"2000-01-01 18:00:00"); }, VT_DATE, 0, S_OK, "date:36526.750000"},
      {[] { return BstrVariant(u"2000-01-01"); }, VT_DATE, 0, S_OK, "date:36526.000000"},
      {[] { return BstrVariant(u"2000-02-30"); }, VT_DATE, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return Date(36526.75); }, VT_BSTR, 0, S_OK, "bstr:2000-01-01 18:00:00"},
      {[] { return Date(36526.0); }, VT_BSTR, 0, S_OK, "bstr:2000-01-01"},
      {[] { return Date(36526.5); }, VT_R8, 0, S_OK, "r8:36526.500000"},
      {[] { return R8(3e6); }, VT_DATE, 0, DISP_E_OVERFLOW, nullptr},
      {[] { return Make(VT_EMPTY); }, VT_I4, 0, S_OK, "i4:0"},
      {[] { return Make(VT_EMPTY); }, VT_BSTR, 0, S_OK, "bstr:"},
      {[] { return Make(VT_NULL); }, VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return Make(VT_NULL); }, VT_BSTR, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return Make(VT_NULL); }, VT_EMPTY, 0, S_OK, "empty"},
      {[] { return Make(VT_NULL); }, VT_NULL, 0, S_OK, "null"},
      {[] { return I4(1); }, VT_NULL, 0, DISP_E_TYPEMISMATCH, nullptr},
      {[] { return I4(1); }, 99, 0, DISP_E_BADVARTYPE, nullptr},
      {[] { return I4(1); }, VT_ARRAY | VT_UI1, 0, DISP_E_TYPEMISMATCH, nullptr},
  };
  for (const ChangeCase& c : cases) {
    VARIANT source = c.source();
    SCOPED_TRACE(Show(source) + " -> vt " + std::to_string(c.vt));
    // The destination starts with a value that no row expects, so a failed conversion that touched
    // it would show.
    VARIANT dest = I4(4711);
    EXPECT_EQ(VariantChangeType(&dest, &source, c.flags, c.vt), c.hr);
    if (c.expected)
      EXPECT_EQ(Show(dest), c.expected);
    else
      EXPECT_EQ(Show(dest), "i4:4711");  // a failed conversion leaves the destination alone
    VariantClear(&dest);
    VariantClear(&source);
  }
}

TEST(VariantChangeType, NumbersIgnoreTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the returned text, so it is copied before the locale
  // changes.
  std::string saved = previous ? previous : "C";
  // German writes a decimal comma, so number code that follows the locale would misread 1.25 or
  // write 1,25. A failed setlocale changes nothing, so the skip has nothing to restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "German locale not installed";
  VARIANT text = BstrVariant(u"1.25");
  VARIANT number;
  VariantInit(&number);
  HRESULT parsed = VariantChangeType(&number, &text, 0, VT_R8);
  VARIANT back;
  VariantInit(&back);
  VariantChangeType(&back, &number, 0, VT_BSTR);
  // The locale belongs to the whole process, so it goes back before the checks and before later
  // tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(parsed, S_OK);
  EXPECT_EQ(number.dblVal, 1.25);
  EXPECT_EQ(Show(back), "bstr:1.25");
  VariantClear(&text);
  VariantClear(&back);
}

// A counted object to see what VariantCopy, VariantClear and the conversions do with references.
struct Counted : IDispatch {
  // Starts at 1 for the test's own hold on the object.
  ULONG refs = 1;
  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *object = this;
      // The pointer handed out carries a reference, which its receiver must release.
      ++refs;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  // Counts down without deleting, because the object lives on the test's stack.
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(Variant, CopyAndClearOwnWhatTheyHold) {
  Counted object;
  VARIANT unknown = Make(VT_UNKNOWN);
  unknown.punkVal = &object;
  // The variant needs a reference of its own, as clearing it releases one. The count goes from 1
  // to 2 here, to 3 with the copy and to 4 with the converted variant; the three clears bring it
  // back to 1.
  object.AddRef();
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK);
  EXPECT_EQ(object.refs, 3u);
  VARIANT dispatch;
  VariantInit(&dispatch);
  ASSERT_EQ(VariantChangeType(&dispatch, &copy, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(object.refs, 4u);
  EXPECT_EQ(VariantChangeType(&dispatch, &copy, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&dispatch);
  VariantClear(&copy);
  VariantClear(&unknown);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(unknown.vt, VT_EMPTY);

  VARIANT text = BstrVariant(u"abc");
  // The destination already holds a number, which the copy must replace together with its type.
  VARIANT textCopy = I4(1);
  ASSERT_EQ(VariantCopy(&textCopy, &text), S_OK);
  // Strings are duplicated, not shared, so clearing both variants frees two separate strings.
  EXPECT_NE(textCopy.bstrVal, text.bstrVal);
  EXPECT_EQ(BstrText(textCopy.bstrVal), u"abc");
  VariantClear(&text);
  VariantClear(&textCopy);

  VARIANT bytes = Make(VT_ARRAY | VT_UI1);
  bytes.parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  static_cast<BYTE*>(bytes.parray->pvData)[1] = 9;
  VARIANT bytesCopy;
  VariantInit(&bytesCopy);
  ASSERT_EQ(VariantCopy(&bytesCopy, &bytes), S_OK);
  // Arrays are duplicated in the same way, contents included, and both variants destroy their own.
  EXPECT_NE(bytesCopy.parray, bytes.parray);
  EXPECT_EQ(static_cast<BYTE*>(bytesCopy.parray->pvData)[1], 9);
  VariantClear(&bytes);
  VariantClear(&bytesCopy);

  // No variant type has this tag, so clearing and copying must both refuse it. The destination was
  // cleared above and owns nothing at this point.
  VARIANT bad = Make(99);
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
}

}  // namespace
