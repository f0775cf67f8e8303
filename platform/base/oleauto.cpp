/*
 * Implements the automation texts, arrays, dates and variants on plain malloc and calloc blocks,
 * each with hidden bookkeeping in front of the pointer that callers hold: a byte length for a
 * BSTR, an element type for a SAFEARRAY. That is why only the matching free functions here can
 * release them. The variant functions build on the other three parts: a conversion reads its
 * source into a Scalar or a text, range-checks it into a temporary VARIANT, and replaces the
 * destination last, so a failure leaves it untouched. Destinations are cleared before they are
 * overwritten, so they must hold a valid variant beforehand.
 */
#include "platform/base/oleauto.h"

#include "platform/base/systime.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/base/cstring.h"
#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"

// ---------------------------------------------------------------------------------------------------------
// BSTR

namespace {

// The length prefix sits in the four bytes before the characters.
UINT* BstrPrefix(BSTR bstr) { return reinterpret_cast<UINT*>(reinterpret_cast<char*>(bstr) - sizeof(UINT)); }

// Common allocator behind the BSTR functions. The length is in bytes and must be at most the UINT
// maximum less 8, which the callers check, so that prefix and terminator still fit. The result
// points past the prefix, so it is not the address that free needs.
BSTR AllocBytes(const void* bytes, UINT length) {
  // Prefix, the bytes and a two-byte terminator; a text of odd byte length still ends in a whole NUL.
  char* block = static_cast<char*>(std::malloc(sizeof(UINT) + size_t(length) + 2));
  if (!block) return nullptr;
  std::memcpy(block, &length, sizeof(UINT));
  if (bytes)
    std::memcpy(block + sizeof(UINT), bytes, length);
  else
    std::memset(block + sizeof(UINT), 0, length);
  block[sizeof(UINT) + length] = 0;
  block[sizeof(UINT) + length + 1] = 0;
  return reinterpret_cast<BSTR>(block + sizeof(UINT));
}

// Counts characters up to the first NUL, so the text must be non-null and terminated. Text with
// NULs inside has to go through the functions that take a length.
size_t Length16(const OLECHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

// A null text gives a null BSTR here, whereas SysAllocStringLen with a null text gives an
// allocated, zeroed one.
BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(Length16(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Keeps length * 2 from wrapping and leaves room for the six bytes of prefix and terminator.
  // Without it, 0x80000000 characters would double to 0 bytes and yield an empty text instead of a
  // failure.
  if (length > (std::numeric_limits<UINT>::max() - 8) / 2) return nullptr;
  return AllocBytes(text, length * 2);
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) {
  if (length > std::numeric_limits<UINT>::max() - 8) return nullptr;
  return AllocBytes(bytes, length);
}

INT SysReAllocString(BSTR* bstr, const OLECHAR* text) {
  // A null text becomes length 0, so *bstr ends up as an allocated empty BSTR rather than null.
  return SysReAllocStringLen(bstr, text, text ? static_cast<UINT>(Length16(text)) : 0);
}

INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length) {
  if (!bstr) return FALSE;
  // The new copy is made before the old text is freed. This keeps *bstr intact on failure and lets
  // text point into the very BSTR that is being replaced.
  BSTR fresh = SysAllocStringLen(text, length);
  if (!fresh) return FALSE;
  SysFreeString(*bstr);
  *bstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstr) {
  // The block starts at the prefix, so that address is freed and not the character pointer.
  if (bstr) std::free(BstrPrefix(bstr));
}

UINT SysStringByteLen(BSTR bstr) { return bstr ? *BstrPrefix(bstr) : 0; }

// An odd byte length rounds down: a 5-byte buffer counts as 2 characters. Use SysStringByteLen
// where the last byte matters.
UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / 2; }

// Converts the string from code page 1252 to UTF-16. The caller owns the result and frees it with
// SysFreeString; an empty string still gives an allocated BSTR, and a failed allocation is raised
// as a memory exception.
BSTR CString::AllocSysString() const {
  std::u16string wide = platform::Cp1252ToUtf16(str());
  BSTR bstr = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!bstr) AfxThrowMemoryException();
  return bstr;
}

// Frees the text that *bstr held, so *bstr must be null or a BSTR from this allocator. The
// returned pointer is the same one now stored in *bstr, not a second copy. A null bstr also ends
// in the memory exception, because the reallocation returns FALSE for it.
BSTR CString::SetSysString(BSTR* bstr) const {
  std::u16string wide = platform::Cp1252ToUtf16(str());
  if (!SysReAllocStringLen(bstr, wide.data(), static_cast<UINT>(wide.size()))) AfxThrowMemoryException();
  return *bstr;
}

// ---------------------------------------------------------------------------------------------------------
// SAFEARRAY

namespace {

// Each array block starts with its element type, padded so that the SAFEARRAY behind it stays aligned.
struct alignas(16) ArrayHead {
  // The public SAFEARRAY has no field for the element type, so it is kept here for
  // SafeArrayGetVartype, SafeArrayCopy and the variant code.
  VARTYPE vt;
};

// Bytes per element, with 0 meaning that arrays of this type are not supported. AllocArray and
// IsHeldType both rely on that 0, so a type added here becomes creatable and holdable in a variant
// at once. Elements are copied and freed as raw bytes, so a type that owns memory or a reference
// would need more than a size.
size_t ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1:
    case VT_I1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
      return 4;
    case VT_R8:
    case VT_DATE:
      return 8;
    default:
      return 0;
  }
}

// Steps back to the head in front of the array. Valid only for arrays made by AllocArray; one
// built by hand has no head to find.
ArrayHead* HeadOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayHead*>(reinterpret_cast<char*>(array) - sizeof(ArrayHead));
}

// The bounds of 1-based dimension `dim` (stored last dimension first).
SAFEARRAYBOUND& Bound(SAFEARRAY* array, UINT dim) { return array->rgsabound[array->cDims - dim]; }

// The product of the dimension sizes, so one empty dimension makes the whole array empty. The
// storage order of the bounds does not matter here.
size_t ElementCount(SAFEARRAY* array) {
  size_t count = 1;
  for (UINT d = 0; d < array->cDims; ++d) count *= array->rgsabound[d].cElements;
  return count;
}

// Allocates the head and descriptor without element data. calloc leaves the lock count at 0 and
// pvData null, which lets FreeArray run on an array whose data was never allocated. The caller
// still has to fill the bounds and then call AllocData.
SAFEARRAY* AllocArray(VARTYPE vt, UINT dims) {
  size_t elementSize = ElementSize(vt);
  if (elementSize == 0 || dims == 0 || dims > 0xFFFF) return nullptr;
  // SAFEARRAY already contains one bound, so only dims - 1 more are added; three dimensions need
  // two extra.
  size_t size = sizeof(ArrayHead) + sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
  char* block = static_cast<char*>(std::calloc(1, size));
  if (!block) return nullptr;
  reinterpret_cast<ArrayHead*>(block)->vt = vt;
  auto* array = reinterpret_cast<SAFEARRAY*>(block + sizeof(ArrayHead));
  array->cDims = static_cast<USHORT>(dims);
  array->cbElements = static_cast<ULONG>(elementSize);
  return array;
}

// Releases data and descriptor without looking at the lock count; SafeArrayDestroy makes that
// check first.
void FreeArray(SAFEARRAY* array) {
  std::free(array->pvData);
  std::free(HeadOf(array));
}

// Needs the bounds in place, since the size comes from them. The division tests whether count *
// cbElements would overflow without computing it.
bool AllocData(SAFEARRAY* array) {
  size_t count = ElementCount(array);
  if (count != 0 && count > std::numeric_limits<size_t>::max() / array->cbElements) return false;
  // An empty array still gets room for one element, so a null pvData here means only that memory
  // ran out.
  array->pvData = std::calloc(count ? count : 1, array->cbElements);
  return array->pvData != nullptr;
}

// Turns one index per dimension into a byte offset, or returns false when an index is out of
// bounds. With sizes 2 and 3, lower bounds 0 and indices (1, 2), the running index goes 0 * 2 + 1
// = 1, then 1 * 3 + 2 = 5; for 4-byte elements the offset is 20.
bool ElementOffset(SAFEARRAY* array, const LONG* indices, size_t* offset) {
  size_t index = 0;
  // The first dimension varies slowest.
  for (UINT dim = 1; dim <= array->cDims; ++dim) {
    const SAFEARRAYBOUND& bound = Bound(array, dim);
    // The subtraction is done in 64 bits so that a large index with a negative lower bound cannot
    // wrap into the valid range.
    LONGLONG i = LONGLONG(indices[dim - 1]) - bound.lLbound;
    if (i < 0 || i >= LONGLONG(bound.cElements)) return false;
    index = index * bound.cElements + size_t(i);
  }
  *offset = index * array->cbElements;
  return true;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (!bounds) return nullptr;
  SAFEARRAY* array = AllocArray(vt, dims);
  if (!array) return nullptr;
  // The caller lists the first dimension first, while the descriptor stores it last: with two
  // dimensions, bounds[0] goes to rgsabound[1] and bounds[1] to rgsabound[0].
  for (UINT dim = 1; dim <= dims; ++dim) Bound(array, dim) = bounds[dim - 1];
  if (!AllocData(array)) {
    FreeArray(array);
    return nullptr;
  }
  return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND bound = {elements, lowerBound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (!array) return S_OK;
  if (array->cLocks) return DISP_E_ARRAYISLOCKED;
  FreeArray(array);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!source) return S_OK;
  // The copy starts with its own lock count of 0, so a locked source can be copied and the result
  // destroyed independently.
  SAFEARRAY* array = AllocArray(HeadOf(source)->vt, source->cDims);
  if (!array) return E_OUTOFMEMORY;
  // Both arrays store their bounds in the same reversed order, so the raw copy needs no
  // reordering. It must come before AllocData, which sizes the data from them.
  std::memcpy(array->rgsabound, source->rgsabound, source->cDims * sizeof(SAFEARRAYBOUND));
  if (!AllocData(array)) {
    FreeArray(array);
    return E_OUTOFMEMORY;
  }
  std::memcpy(array->pvData, source->pvData, ElementCount(source) * source->cbElements);
  *copy = array;
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  // Locks nest up to 65535; one more is refused, leaving the count as it was.
  if (array->cLocks == 0xFFFF) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (!array) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// The pointer stays valid while the lock is held, because a locked array cannot be destroyed. Each
// successful call needs one SafeArrayUnaccessData, or SafeArrayDestroy and VariantClear keep
// refusing the array.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (!array || !data) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(array);
  if (FAILED(hr)) return hr;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = Bound(array, dim).lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
  if (!array || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  // The bound is inclusive: 5 elements from lower bound 1 end at 5. An empty dimension gives one
  // less than its lower bound, so a loop from lower to upper runs zero times.
  const SAFEARRAYBOUND& b = Bound(array, dim);
  *bound = static_cast<LONG>(LONGLONG(b.lLbound) + LONGLONG(b.cElements) - 1);
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (!array || !vt) return E_INVALIDARG;
  *vt = HeadOf(array)->vt;
  return S_OK;
}

// Copies cbElements bytes into value, so the buffer must match the array's element type; nothing
// here can check that. The lock count is not consulted.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (!array || !indices || !value) return E_INVALIDARG;
  size_t offset;
  if (!ElementOffset(array, indices, &offset)) return DISP_E_BADINDEX;
  std::memcpy(value, static_cast<char*>(array->pvData) + offset, array->cbElements);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
  if (!array || !indices || !value) return E_INVALIDARG;
  size_t offset;
  if (!ElementOffset(array, indices, &offset)) return DISP_E_BADINDEX;
  std::memcpy(static_cast<char*>(array->pvData) + offset, value, array->cbElements);
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------
// OLE dates

namespace {


// OLE day 0 expressed in the day count of the platform calendar functions. Adding it turns OLE
// days into that count, and subtracting it goes back.
const LONGLONG kOleEpoch = platform::DaysFromCivil(1899, 12, 30);
// 0100-01-01 and the last second of 9999-12-31, in OLE days.
const double kMinDate = -657434.0;
const double kMaxDate = 2958465.99999999;

// The month must be 1 to 12, since it indexes the table. Century years are leap only when
// divisible by 400: February has 28 days in 1900 and 29 in 2000.
unsigned DaysInMonth(LONGLONG year, unsigned month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

INT VariantTimeToSystemTime(DOUBLE variantTime, LPSYSTEMTIME systemTime) {
  // The range test is written as a negated "inside" test so that NaN, which fails every
  // comparison, is refused as well.
  if (!systemTime || !(variantTime >= kMinDate && variantTime <= kMaxDate)) return FALSE;
  // Time runs forward from the day's midnight also before the epoch: -1.25 is day -1 at 06:00.
  double whole = std::trunc(variantTime);
  double fraction = std::fabs(variantTime - whole);
  // Day and time are joined into one count of seconds before splitting again, so that rounding can
  // carry into the next day: 1.999999 rounds to 86400 seconds past day 1 and becomes day 2 at
  // 00:00, not hour 24.
  LONGLONG seconds = LONGLONG(whole) * 86400 + std::llround(fraction * 86400.0);
  // Division rounding down, since C++ division rounds toward zero. For -1.25 the count is -86400 +
  // 21600 = -64800; this gives day -1, and the next line leaves 21600 seconds, which is 06:00.
  LONGLONG days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  LONGLONG secondOfDay = seconds - days * 86400;
  LONGLONG year;
  unsigned month, day;
  platform::CivilFromDays(days + kOleEpoch, &year, &month, &day);
  // Rounding can pass the last valid day: 2958465.99999999 becomes midnight of 10000-01-01, which
  // is refused here although it passed the first check.
  if (year < 100 || year > 9999) return FALSE;
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  // 1970-01-01 was a Thursday.
  LONGLONG unixDays = days + kOleEpoch;
  // Sunday is 0. The remainder of a negative day count is negative, so 7 is added first: day 0
  // gives 11 % 7 = 4, Thursday, and day -1 gives 10 % 7 = 3, Wednesday.
  systemTime->wDayOfWeek = static_cast<WORD>(((unixDays % 7) + 7 + 4) % 7);
  systemTime->wHour = static_cast<WORD>(secondOfDay / 3600);
  systemTime->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  systemTime->wSecond = static_cast<WORD>(secondOfDay % 60);
  systemTime->wMilliseconds = 0;
  return TRUE;
}

INT SystemTimeToVariantTime(LPSYSTEMTIME systemTime, DOUBLE* variantTime) {
  if (!systemTime || !variantTime) return FALSE;
  const SYSTEMTIME& t = *systemTime;
  // The month is checked before DaysInMonth is reached, which keeps its table index in range.
  // wDayOfWeek is ignored.
  if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59)
    return FALSE;
  LONGLONG days = platform::DaysFromCivil(t.wYear, t.wMonth, t.wDay) - kOleEpoch;
  double fraction = (t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond) / 86400.0;
  *variantTime = days >= 0 ? double(days) + fraction : double(days) - fraction;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// VARIANT

namespace {

bool IsNumber(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
      return true;
    default:
      return false;
  }
}

// The gate for the variant functions: a type that fails here is never cleared, copied or
// converted. Arrays are held when ElementSize knows their element type.
bool IsHeldType(VARTYPE vt) {
  if (vt == (VT_ARRAY | VT_UI1)) return true;
  if (vt & VT_ARRAY) return ElementSize(vt & VT_TYPEMASK) != 0;
  return IsNumber(vt) || vt == VT_EMPTY || vt == VT_NULL || vt == VT_BOOL || vt == VT_DATE || vt == VT_BSTR ||
         vt == VT_ERROR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

// A scalar value on its way between types: an integer (exact) or a real.
struct Scalar {
  bool isReal;
  LONGLONG integer;
  ULONGLONG unsignedInteger;  // for VT_UI8 above the signed range
  // When set, the value is in unsignedInteger and integer stays 0, so code that reads integer must
  // test this first.
  bool bigUnsigned;
  double real;
};

// VT_EMPTY counts as 0 and a true boolean as -1. Types without a numeric value also come out as 0,
// so callers sort those out beforehand.
Scalar ScalarOf(const VARIANT& v) {
  Scalar s{false, 0, 0, false, 0.0};
  switch (v.vt) {
    case VT_EMPTY: break;
    case VT_I1: s.integer = v.cVal; break;
    case VT_UI1: s.integer = v.bVal; break;
    case VT_I2: s.integer = v.iVal; break;
    case VT_UI2: s.integer = v.uiVal; break;
    case VT_I4: s.integer = v.lVal; break;
    case VT_UI4: s.integer = v.ulVal; break;
    case VT_INT: s.integer = v.intVal; break;
    case VT_UINT: s.integer = v.uintVal; break;
    case VT_I8: s.integer = v.llVal; break;
    case VT_UI8:
      if (v.ullVal > ULONGLONG(std::numeric_limits<LONGLONG>::max())) {
        s.bigUnsigned = true;
        s.unsignedInteger = v.ullVal;
      } else {
        s.integer = LONGLONG(v.ullVal);
      }
      break;
    case VT_BOOL: s.integer = v.boolVal; break;
    case VT_R4: s.isReal = true; s.real = v.fltVal; break;
    case VT_R8: s.isReal = true; s.real = v.dblVal; break;
    case VT_DATE: s.isReal = true; s.real = v.date; break;
    default: break;
  }
  return s;
}

// Integer target range check and store; reals round half to even first.
template <class T>
HRESULT StoreInteger(const Scalar& s, T* out) {
  if (s.bigUnsigned) {
    // The value is above the signed 64-bit maximum here, so only a 64-bit unsigned target can take
    // it.
    if (std::numeric_limits<T>::is_signed || s.unsignedInteger > ULONGLONG(std::numeric_limits<T>::max()))
      return DISP_E_OVERFLOW;
    *out = static_cast<T>(s.unsignedInteger);
    return S_OK;
  }
  if (s.isReal) {
    if (!std::isfinite(s.real)) return DISP_E_OVERFLOW;
    double rounded = std::nearbyint(s.real);  // the default rounding mode: half to even
    // The upper test excludes max + 1 instead of including max, because the 64-bit maximum has no
    // exact double and rounds up to a power of two. For a BYTE the limit is 256: 254.5 rounds to
    // 254 and fits, while 255.5 rounds to 256 and overflows.
    if (rounded < double(std::numeric_limits<T>::min()) || rounded >= double(std::numeric_limits<T>::max()) + 1.0)
      return DISP_E_OVERFLOW;
    *out = static_cast<T>(rounded);
    return S_OK;
  }
  if (std::numeric_limits<T>::is_signed) {
    if (s.integer < LONGLONG(std::numeric_limits<T>::min()) || s.integer > LONGLONG(std::numeric_limits<T>::max()))
      return DISP_E_OVERFLOW;
  } else if (s.integer < 0 || ULONGLONG(s.integer) > ULONGLONG(std::numeric_limits<T>::max())) {
    return DISP_E_OVERFLOW;
  }
  *out = static_cast<T>(s.integer);
  return S_OK;
}

double RealOf(const Scalar& s) {
  if (s.isReal) return s.real;
  return s.bigUnsigned ? double(s.unsignedInteger) : double(s.integer);
}

// Formats with the "C" locale's decimal point whatever the process locale is.
std::string FormatReal(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
  std::string text(buffer);
  const char* point = std::localeconv()->decimal_point;
  if (point && point[0] && std::strcmp(point, ".") != 0) {
    size_t at = text.find(point);
    if (at != std::string::npos) text.replace(at, std::strlen(point), ".");
  }
  return text;
}

// Returns an empty text when the date is out of range, which ToText reports as overflow. The
// midnight test sees the time already rounded to seconds.
std::string FormatDate(double date) {
  SYSTEMTIME t;
  if (!VariantTimeToSystemTime(date, &t)) return std::string();
  char buffer[64];
  if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0)
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
  else
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
  return buffer;
}

std::string TrimNumberText(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Reads a decimal number in the "C" locale's form; false when the whole text is not one.
bool ParseNumber(const std::string& text, Scalar* s) {
  std::string t = TrimNumberText(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Whole numbers are tried first so that they stay exact in 64 bits; a double would lose digits
  // above 2^53. Text outside the LONGLONG range sets errno and goes on to be read as a real.
  long long integer = std::strtoll(t.c_str(), &end, 10);
  if (*end == '\0' && errno == 0) {
    *s = Scalar{false, integer, 0, false, 0.0};
    return true;
  }
  // Reals are parsed by hand around the locale's decimal point: "1.5" must read as 1.5 under any locale.
  std::string local = t;
  const char* point = std::localeconv()->decimal_point;
  size_t dot = local.find('.');
  // Only the copy is changed. The character test further down looks at the original text, so "1,5"
  // is refused even where strtod accepts the comma.
  if (dot != std::string::npos && point && std::strcmp(point, ".") != 0) local.replace(dot, 1, point);
  errno = 0;
  double real = std::strtod(local.c_str(), &end);
  if (*end != '\0' || end == local.c_str()) return false;
  // strtod also reads "inf", "nan" and hexadecimal numbers, which are no numbers here.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  *s = Scalar{true, 0, 0, false, real};
  return true;
}

bool ParseDate(const std::string& text, double* date) {
  SYSTEMTIME t{};
  unsigned y, mo, d, h = 0, mi = 0, se = 0;
  int consumed = 0;
  std::string s = TrimNumberText(text);
  if (std::sscanf(s.c_str(), "%4u-%2u-%2u%n", &y, &mo, &d, &consumed) != 3) return false;
  // Anything after the date must be a complete time that ends the text; a date followed by only
  // hours and minutes is refused.
  if (size_t(consumed) != s.size()) {
    int more = 0;
    if (std::sscanf(s.c_str() + consumed, " %2u:%2u:%2u%n", &h, &mi, &se, &more) != 3 ||
        size_t(consumed + more) != s.size())
      return false;
  }
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(se);
  // The calendar check is left to SystemTimeToVariantTime, so "2023-02-29" is well formed but
  // still refused.
  return y <= 9999 && SystemTimeToVariantTime(&t, date);
}

HRESULT MakeText(const std::string& text, VARIANT* out) {
  std::u16string wide = platform::Cp1252ToUtf16(text);
  out->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!out->bstrVal) return E_OUTOFMEMORY;
  // The type is set only once the text exists, so after a failed allocation the variant does not
  // claim to own a BSTR.
  out->vt = VT_BSTR;
  return S_OK;
}

// Converts a scalar into `vt`, writing into `out` only on success.
HRESULT FromScalar(const Scalar& s, VARTYPE vt, VARIANT* out) {
  VARIANT r;
  VariantInit(&r);
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_I1: hr = StoreInteger(s, &r.cVal); break;
    case VT_UI1: hr = StoreInteger(s, &r.bVal); break;
    case VT_I2: hr = StoreInteger(s, &r.iVal); break;
    case VT_UI2: hr = StoreInteger(s, &r.uiVal); break;
    case VT_I4: hr = StoreInteger(s, &r.lVal); break;
    case VT_UI4: hr = StoreInteger(s, &r.ulVal); break;
    case VT_INT: hr = StoreInteger(s, &r.intVal); break;
    case VT_UINT: hr = StoreInteger(s, &r.uintVal); break;
    case VT_I8: hr = StoreInteger(s, &r.llVal); break;
    case VT_UI8: hr = StoreInteger(s, &r.ullVal); break;
    case VT_R4: {
      double d = RealOf(s);
      // Checked before the cast, since converting a finite double beyond the float range, such as
      // 1e39, is undefined.
      if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) return DISP_E_OVERFLOW;
      r.fltVal = static_cast<float>(d);
      break;
    }
    case VT_R8:
      r.dblVal = RealOf(s);
      if (!std::isfinite(r.dblVal)) return DISP_E_OVERFLOW;
      break;
    case VT_DATE: {
      double d = RealOf(s);
      // Written as a negated range test so that NaN counts as overflow too.
      if (!(d >= kMinDate && d <= kMaxDate)) return DISP_E_OVERFLOW;
      r.date = d;
      break;
    }
    // A large unsigned value has integer 0, so bigUnsigned is tested separately; otherwise it
    // would turn into false.
    case VT_BOOL: r.boolVal = (s.isReal ? s.real != 0.0 : (s.integer != 0 || s.bigUnsigned)) ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  r.vt = vt;
  *out = r;
  return S_OK;
}

HRESULT ToText(const VARIANT& source, USHORT flags, VARIANT* out) {
  switch (source.vt) {
    case VT_EMPTY: return MakeText(std::string(), out);
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) return MakeText(source.boolVal ? "True" : "False", out);
      return MakeText(source.boolVal ? "-1" : "0", out);
    case VT_R4: return MakeText(FormatReal(source.fltVal, 7), out);
    case VT_R8: return MakeText(FormatReal(source.dblVal, 15), out);
    case VT_DATE: {
      std::string text = FormatDate(source.date);
      if (text.empty()) return DISP_E_OVERFLOW;
      return MakeText(text, out);
    }
    // Handled apart from the other integers because ScalarOf leaves integer at 0 for values above
    // the signed range.
    case VT_UI8: return MakeText(std::to_string(source.ullVal), out);
    default: {
      if (!IsNumber(source.vt)) return DISP_E_TYPEMISMATCH;
      return MakeText(std::to_string(ScalarOf(source).integer), out);
    }
  }
}

// Dates and the words True and False are tried first, then any target falls back to a number. So
// "1.5" converts to a date as 1.5 days, 1899-12-31 12:00, and "-1" or "0" to a boolean, which
// reads back both forms that ToText writes.
HRESULT FromText(BSTR text, VARTYPE vt, VARIANT* out) {
  std::string narrow = platform::Utf16ToCp1252(std::u16string_view(text ? text : u"", SysStringLen(text)));
  if (vt == VT_DATE) {
    double date;
    if (ParseDate(narrow, &date)) {
      VariantInit(out);
      out->vt = VT_DATE;
      out->date = date;
      return S_OK;
    }
  }
  if (vt == VT_BOOL) {
    std::string t = TrimNumberText(narrow);
    if (platform::CompareNoCase1252(t, "True") == 0 || platform::CompareNoCase1252(t, "False") == 0) {
      VariantInit(out);
      out->vt = VT_BOOL;
      out->boolVal = platform::CompareNoCase1252(t, "True") == 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
  }
  Scalar s;
  if (!ParseNumber(narrow, &s)) return DISP_E_TYPEMISMATCH;
  return FromScalar(s, vt, out);
}

}  // namespace

// Overwrites without freeing, so it is for fresh storage; on a variant that owns something it
// would leak. Use VariantClear there.
void VariantInit(VARIANTARG* v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  if (!IsHeldType(v->vt)) return DISP_E_BADVARTYPE;
  if (v->vt & VT_ARRAY) {
    // Locks are tested here, before anything changes, so the destroy call that follows cannot be
    // refused and its result needs no check.
    if (v->parray && v->parray->cLocks) return DISP_E_ARRAYISLOCKED;
    SafeArrayDestroy(v->parray);
  } else if (v->vt == VT_BSTR) {
    SysFreeString(v->bstrVal);
  } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
    // Also covers VT_DISPATCH: the pointers share the union, and IDispatch adds nothing to
    // IUnknown here.
    v->punkVal->Release();
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source) {
  if (!dest || !source) return E_INVALIDARG;
  // Copying a variant onto itself must stop here, or it would needlessly duplicate and then free
  // its own contents.
  if (dest == source) return S_OK;
  if (!IsHeldType(source->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy = *source;
  if (source->vt & VT_ARRAY) {
    HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
    if (FAILED(hr)) return hr;
  } else if (source->vt == VT_BSTR && source->bstrVal) {
    // Copied by byte length, so embedded NULs and an odd last byte survive.
    copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source->bstrVal), SysStringByteLen(source->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
    source->punkVal->AddRef();
  }
  // The duplicate is complete before the destination is released, so an earlier failure leaves the
  // destination unchanged. If the destination cannot be cleared, for example because its array is
  // locked, the duplicate is freed again.
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt) {
  if (!dest || !source) return E_INVALIDARG;
  if (!IsHeldType(source->vt) || !IsHeldType(vt)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = S_OK;
  // The order of these branches matters: equal types are deep-copied whatever they are, and
  // VT_EMPTY accepts any held source, before the null, array and error cases are refused.
  if (source->vt == vt) {
    hr = VariantCopy(&result, source);
  } else if (vt == VT_EMPTY) {
    hr = S_OK;
  } else if (source->vt == VT_NULL || vt == VT_NULL) {
    hr = DISP_E_TYPEMISMATCH;
  } else if ((source->vt & VT_ARRAY) || (vt & VT_ARRAY) || source->vt == VT_ERROR || vt == VT_ERROR) {
    hr = DISP_E_TYPEMISMATCH;
  } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
    if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
      // A successful QueryInterface hands over a counted reference, which the result then owns. A
      // null interface pointer takes the other branch and is a type mismatch.
      hr = source->punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch,
                                           reinterpret_cast<void**>(&result.punkVal));
      if (SUCCEEDED(hr)) result.vt = vt;
    } else {
      hr = DISP_E_TYPEMISMATCH;
    }
  } else if (source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) {
    hr = DISP_E_TYPEMISMATCH;
  } else if (vt == VT_BSTR) {
    hr = ToText(*source, flags, &result);
  } else if (source->vt == VT_BSTR) {
    hr = FromText(source->bstrVal, vt, &result);
  } else {
    hr = FromScalar(ScalarOf(*source), vt, &result);
  }
  if (FAILED(hr)) return hr;
  // The source is no longer needed at this point, which is what allows dest and source to be the
  // same variant. If clearing fails, the converted value is released so that its text or reference
  // does not leak.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}
