// Automation data: BSTR texts, VARIANT values, SAFEARRAYs and OLE dates.
//
// A BSTR points at UTF-16 characters that follow a 32-bit length in bytes and end in a NUL character that
// the length does not count; it may hold NULs of its own. A null BSTR is the empty text. BSTRs and arrays
// are allocated here and freed only with SysFreeString / SafeArrayDestroy (or VariantClear for the ones a
// VARIANT owns).
//
// An OLE date (DATE) counts days since 1899-12-30 00:00 in a double; the fraction is the time of day, and
// for dates before that day the fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
#pragma once

#include "platform/base/com.h"

typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;
typedef double DATE;
typedef short VARIANT_BOOL;
typedef unsigned short VARTYPE;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

BSTR SysAllocString(const OLECHAR* text);
// `length` characters from `text`; with a null text the characters are zeroed.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `length` bytes from `bytes` (zeroed when null): a BSTR used as a byte buffer.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
// Replace *bstr with a new copy; FALSE (and *bstr unchanged) when memory runs out.
INT SysReAllocString(BSTR* bstr, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* bstr, const OLECHAR* text, UINT length);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

// The dispatch interface is only stored and passed by the suite; it makes no late-bound calls.
struct IDispatch : IUnknown {};
typedef IDispatch* LPDISPATCH;
QM_DEFINE_IID(IDispatch, "{00020400-0000-0000-C000-000000000046}");
constexpr IID IID_IDispatch = __uuidof(IDispatch);

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0xFFF,
};

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
typedef SAFEARRAYBOUND* LPSAFEARRAYBOUND;

// rgsabound holds cDims bounds, the last dimension first (as the system lays them out); use
// SafeArrayGetLBound/UBound with 1-based dimension numbers rather than reading it.
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  LPVOID pvData;
  SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

// Arrays of plain values only: the element types VT_UI1, VT_I1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT,
// VT_UINT, VT_R4, VT_R8, VT_DATE and VT_BOOL (null for any other type or a dimension count of 0). The
// elements start zeroed.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// DISP_E_ARRAYISLOCKED while data is accessed or the array is locked; null is S_OK.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and gives its elements (row-major in the last dimension first, as the system does).
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
// Dimension numbers count from 1; DISP_E_BADINDEX outside 1..cDims.
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// One element by its indices (one per dimension, the first dimension first); DISP_E_BADINDEX outside the
// bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    BYTE bVal;
    CHAR cVal;
    SHORT iVal;
    USHORT uiVal;
    INT intVal;
    UINT uintVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
  };
};
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANT;
typedef VARIANT* LPVARIANTARG;

#define V_VT(v) ((v)->vt)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_INT(v) ((v)->intVal)
#define V_UINT(v) ((v)->uintVal)
#define V_UI1(v) ((v)->bVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_DATE(v) ((v)->date)
#define V_BSTR(v) ((v)->bstrVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_ERROR(v) ((v)->scode)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)

// VariantChangeType flags. Without VARIANT_ALPHABOOL a boolean becomes the text "-1" or "0"; with it "True"
// or "False".
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02

void VariantInit(VARIANTARG* v);
// Frees what the variant owns (text, array, interface reference) and leaves it VT_EMPTY. DISP_E_BADVARTYPE
// (variant unchanged) for a type this platform does not hold.
HRESULT VariantClear(VARIANTARG* v);
// A deep copy: the text and array are duplicated, an interface gets a reference. The destination is cleared
// first.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// Converts between the empty and null variants, the numbers (VT_I1 to VT_UI8, VT_INT, VT_UINT, VT_R4,
// VT_R8), VT_BOOL, VT_DATE and VT_BSTR; VT_UNKNOWN and VT_DISPATCH turn into each other by QueryInterface.
// dest may be source. Numbers are written and read in the "C" locale (the system used the user's): a real
// number with up to 15 significant digits (7 for VT_R4), a date as "YYYY-MM-DD HH:MM:SS" (only the date
// part at midnight). Reals become integers by rounding half to even. A boolean counts as the number -1 or 0
// (so true does not fit an unsigned type), and any number other than 0 becomes true.
// DISP_E_OVERFLOW when the value does not fit the type, DISP_E_TYPEMISMATCH when there is no conversion
// (null to anything but null or empty, text that is no number or date, arrays to anything else),
// DISP_E_BADVARTYPE for a type that is not held here. On failure dest is unchanged.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt);

// OLE date <-> calendar time for the years 100 to 9999. The time is rounded to the nearest second and
// wMilliseconds is 0 (the other direction ignores wMilliseconds). FALSE outside the range or for an invalid
// calendar date.
INT VariantTimeToSystemTime(DOUBLE variantTime, LPSYSTEMTIME systemTime);
INT SystemTimeToVariantTime(LPSYSTEMTIME systemTime, DOUBLE* variantTime);
