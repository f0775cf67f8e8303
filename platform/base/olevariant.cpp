/*
 * Gives a VARIANT value semantics: it is filled from texts, numbers, byte arrays or other
 * variants, compared, converted, and released on destruction. Automation calls report through
 * HRESULTs, which Check turns into exceptions. TextVariant and BytesVariant build owning values as
 * plain structs, which constructors adopt directly and assignments put in place through Replace. A
 * plain VARIANT has no destructor, so a BSTR or array must have exactly one holder that clears it;
 * Attach and Detach keep to this by emptying the side that gives the value up.
 */
#include "platform/base/olevariant.h"

#include <cstring>

#include "platform/base/comerror.h"
#include "platform/base/encoding.h"

IMPLEMENT_DYNAMIC(COleException, CException)

BOOL COleException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!error || maxError == 0) return FALSE;
  _com_error text(m_sc);
  // strncpy adds no terminator when the text fills the space, so the last byte is set separately.
  // With maxError 1 nothing is copied and the result is an empty text.
  std::strncpy(error, text.ErrorMessage(), maxError - 1);
  error[maxError - 1] = '\0';
  return TRUE;
}

// Goes by the dynamic class of the exception. A null pointer fails both casts and so gives
// E_UNEXPECTED as well.
SCODE COleException::Process(const CException* exception) {
  const auto* ole = dynamic_cast<const COleException*>(exception);
  if (ole) return ole->m_sc;
  if (dynamic_cast<const CMemoryException*>(exception)) return E_OUTOFMEMORY;
  return E_UNEXPECTED;
}

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

namespace {

// Out of memory is singled out first because it is also a failure code and would otherwise become
// a COleException. Success codes other than S_OK, such as S_FALSE, pass.
void Check(HRESULT hr) {
  if (hr == E_OUTOFMEMORY) AfxThrowMemoryException();
  if (FAILED(hr)) AfxThrowOleException(hr);
}

// Builds the value in a scratch variant first, so a failure leaves the target as it was.
void Replace(VARIANT* target, VARIANT& value) {
  // The old value is released before the struct copy overwrites its pointers. The copy moves
  // ownership to the target, so the caller must not clear `value` afterwards.
  Check(VariantClear(target));
  *target = value;
}

// The returned struct owns its BSTR, and whoever receives it must clear it.
VARIANT TextVariant(LPCSTR text) {
  VARIANT v;
  VariantInit(&v);
  std::u16string wide = platform::Cp1252ToUtf16(text ? text : "");
  v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!v.bstrVal) AfxThrowMemoryException();
  v.vt = VT_BSTR;
  return v;
}

VARIANT BytesVariant(const CByteArray& bytes) {
  VARIANT v;
  VariantInit(&v);
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.GetSize()));
  if (!array) AfxThrowMemoryException();
  // A new vector holds its elements contiguously at pvData, so one block copy fills it. Empty
  // input gives an array of zero elements, not a null one.
  if (bytes.GetSize() > 0) std::memcpy(array->pvData, bytes.GetData(), static_cast<size_t>(bytes.GetSize()));
  v.vt = VT_ARRAY | VT_UI1;
  v.parray = array;
  return v;
}

}  // namespace

COleVariant::COleVariant() { VariantInit(this); }

COleVariant::COleVariant(const VARIANT& source) {
  VariantInit(this);
  Check(VariantCopy(this, &source));
}

COleVariant::COleVariant(const VARIANT* source) {
  VariantInit(this);
  if (source) Check(VariantCopy(this, source));
}

COleVariant::COleVariant(const COleVariant& source) : VARIANT() {
  VariantInit(this);
  Check(VariantCopy(this, &source));
}

// The whole struct is overwritten, so no VariantInit is needed. If TextVariant throws, the
// destructor does not run for the unfinished object and the unset vt is never read.
COleVariant::COleVariant(LPCSTR text) { *static_cast<VARIANT*>(this) = TextVariant(text); }

COleVariant::COleVariant(const CString& text) { *static_cast<VARIANT*>(this) = TextVariant(text); }

COleVariant::COleVariant(BYTE value) {
  VariantInit(this);
  vt = VT_UI1;
  bVal = value;
}

COleVariant::COleVariant(short value, VARTYPE type) {
  VariantInit(this);
  if (type != VT_I2 && type != VT_BOOL) AfxThrowInvalidArgException();
  vt = type;
  if (type == VT_BOOL)
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  else
    iVal = value;
}

COleVariant::COleVariant(LONG value, VARTYPE type) {
  VariantInit(this);
  switch (type) {
    case VT_I4: lVal = value; break;
    case VT_INT: intVal = value; break;
    case VT_UINT: uintVal = static_cast<UINT>(value); break;
    case VT_ERROR: scode = value; break;
    case VT_BOOL: boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: AfxThrowInvalidArgException();
  }
  vt = type;
}

COleVariant::COleVariant(float value) {
  VariantInit(this);
  vt = VT_R4;
  fltVal = value;
}

COleVariant::COleVariant(double value, VARTYPE type) {
  VariantInit(this);
  if (type != VT_R8 && type != VT_DATE) AfxThrowInvalidArgException();
  vt = type;
  // DATE is a double that shares the union's storage with dblVal, so one store serves both types.
  dblVal = value;
}

COleVariant::COleVariant(const CByteArray& bytes) { *static_cast<VARIANT*>(this) = BytesVariant(bytes); }

// The result is ignored rather than passed to Check, because an exception must not leave a
// destructor.
COleVariant::~COleVariant() { VariantClear(this); }

const COleVariant& COleVariant::operator=(const VARIANT& source) {
  Check(VariantCopy(this, &source));
  return *this;
}

const COleVariant& COleVariant::operator=(const COleVariant& source) {
  // The cast selects the VARIANT overload; without it this operator would call itself. The
  // operator has to exist, since the implicit one would copy the raw struct and leave two owners
  // of one BSTR.
  return *this = static_cast<const VARIANT&>(source);
}

const COleVariant& COleVariant::operator=(LPCSTR text) {
  // The new text is complete before the old value is cleared, so it may even be read from this
  // variant's own storage.
  VARIANT v = TextVariant(text);
  Replace(this, v);
  return *this;
}

// Goes through a plain pointer, so the text ends at its first NUL.
const COleVariant& COleVariant::operator=(const CString& text) { return *this = text.GetString(); }

// A number assigned to a variant of a type that can hold it in the same way (a short to VT_BOOL, a LONG to
// VT_ERROR or VT_BOOL, a double to VT_DATE) keeps that type; any other variant takes the value's own type.
const COleVariant& COleVariant::operator=(BYTE value) {
  Clear();
  vt = VT_UI1;
  bVal = value;
  return *this;
}

const COleVariant& COleVariant::operator=(short value) {
  if (vt == VT_BOOL) {
    // A boolean owns no memory and can be overwritten without Clear. Assigning 5 stores
    // VARIANT_TRUE, which is -1, not 5.
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
  }
  Clear();
  vt = VT_I2;
  iVal = value;
  return *this;
}

const COleVariant& COleVariant::operator=(LONG value) {
  // The types listed own nothing, so the number is replaced in place. Any other value, for example
  // a BSTR, has to be released by Clear before vt changes, or its memory would be lost.
  switch (vt) {
    case VT_I4: lVal = value; return *this;
    case VT_INT: intVal = value; return *this;
    case VT_ERROR: scode = value; return *this;
    case VT_BOOL: boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; return *this;
    default: break;
  }
  Clear();
  vt = VT_I4;
  lVal = value;
  return *this;
}

const COleVariant& COleVariant::operator=(float value) {
  Clear();
  vt = VT_R4;
  fltVal = value;
  return *this;
}

const COleVariant& COleVariant::operator=(double value) {
  if (vt == VT_DATE) {
    date = value;
    return *this;
  }
  Clear();
  vt = VT_R8;
  dblVal = value;
  return *this;
}

const COleVariant& COleVariant::operator=(const CByteArray& bytes) {
  VARIANT v = BytesVariant(bytes);
  Replace(this, v);
  return *this;
}

BOOL COleVariant::operator==(const VARIANT& other) const {
  if (vt != other.vt) return FALSE;
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return TRUE;
    case VT_I1:
    // Signed and unsigned types of one width share the same storage, and equality of the bits does
    // not depend on the sign, so one member serves both. The wider integers below do the same.
    case VT_UI1: return bVal == other.bVal;
    case VT_I2:
    case VT_UI2: return iVal == other.iVal;
    case VT_BOOL: return boolVal == other.boolVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return lVal == other.lVal;
    case VT_I8:
    case VT_UI8: return llVal == other.llVal;
    case VT_R4: return fltVal == other.fltVal;
    case VT_R8: return dblVal == other.dblVal;
    case VT_DATE: return date == other.date;
    case VT_BSTR:
      // A null BSTR has length 0 and therefore equals an empty one; the literals only keep null
      // pointers away from memcmp. Comparing byte lengths first ensures that memcmp stays inside
      // both texts.
      return SysStringByteLen(bstrVal) == SysStringByteLen(other.bstrVal) &&
             std::memcmp(bstrVal ? bstrVal : u"", other.bstrVal ? other.bstrVal : u"", SysStringByteLen(bstrVal)) == 0;
    case VT_UNKNOWN:
    case VT_DISPATCH: return punkVal == other.punkVal;
    default: break;
  }
  if (vt & VT_ARRAY) {
    SAFEARRAY* a = parray;
    SAFEARRAY* b = other.parray;
    // Two null arrays are equal; a null and a real one are not, even if the real one has no
    // elements.
    if (!a || !b) return a == b;
    if (a->cDims != b->cDims || a->cbElements != b->cbElements) return FALSE;
    // Multiplies up the elements of all dimensions: 2 by 3 elements of 4 bytes make count 6, and
    // 24 bytes are compared.
    size_t count = 1;
    for (UINT d = 0; d < a->cDims; ++d) {
      // Lower bounds count too: an array indexed 0 to 2 differs from one indexed 1 to 3 with the
      // same contents.
      if (a->rgsabound[d].cElements != b->rgsabound[d].cElements || a->rgsabound[d].lLbound != b->rgsabound[d].lLbound)
        return FALSE;
      count *= a->rgsabound[d].cElements;
    }
    return std::memcmp(a->pvData, b->pvData, count * a->cbElements) == 0;
  }
  // A type with neither a case above nor the VT_ARRAY bit never compares equal.
  return FALSE;
}

void COleVariant::Clear() { Check(VariantClear(this)); }

void COleVariant::ChangeType(VARTYPE type, LPVARIANT source) {
  // With no source the variant is both input and output, which VariantChangeType allows.
  Check(VariantChangeType(this, source ? source : this, 0, type));
}

void COleVariant::Attach(VARIANT& source) {
  // Clear comes first because the struct copy would overwrite the only pointer to the old value.
  // The source is then reset so that the value is not released twice.
  Clear();
  *static_cast<VARIANT*>(this) = source;
  VariantInit(&source);
}

VARIANT COleVariant::Detach() {
  VARIANT value = *this;
  // VariantInit only resets the type and releases nothing, which is needed here as the copy now
  // owns the value.
  VariantInit(this);
  return value;
}

void COleVariant::GetByteArrayFromVariantArray(CByteArray& bytes) const {
  if (vt != (VT_ARRAY | VT_UI1) || !parray) AfxThrowOleException(DISP_E_TYPEMISMATCH);
  size_t count = 1;
  // The dimensions are flattened: a 2 by 3 array gives 6 bytes in storage order.
  for (UINT d = 0; d < parray->cDims; ++d) count *= parray->rgsabound[d].cElements;
  bytes.SetSize(static_cast<INT_PTR>(count));
  if (count) std::memcpy(bytes.GetData(), parray->pvData, count);
}

void COleVariant::SetString(LPCSTR text, VARTYPE type) {
  if (type != VT_BSTR) AfxThrowInvalidArgException();
  *this = text;
}
