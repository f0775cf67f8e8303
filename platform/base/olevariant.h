// COleVariant: a VARIANT that owns its value, and COleException, which its failed conversions throw.
//
// Texts go in and out as Windows-1252 (CString, LPCSTR) and are held as BSTR. A failed conversion throws a
// COleException with the HRESULT; running out of memory throws the memory exception. In both cases the
// variant keeps its previous value.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/base/oleauto.h"

class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
  // The status code an exception carries; an exception of another class gives E_UNEXPECTED.
  static SCODE Process(const CException* exception);

  SCODE m_sc;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);

class COleVariant : public VARIANT {
 public:
  COleVariant();
  COleVariant(const VARIANT& source);
  COleVariant(const VARIANT* source);
  COleVariant(const COleVariant& source);
  // A text (VT_BSTR); a null pointer gives the empty text.
  COleVariant(LPCSTR text);
  COleVariant(const CString& text);
  COleVariant(BYTE value);
  // vt: VT_I2 or VT_BOOL (any non-zero value becomes VARIANT_TRUE).
  COleVariant(short value, VARTYPE vt = VT_I2);
  // vt: VT_I4, VT_INT, VT_UINT, VT_ERROR or VT_BOOL.
  COleVariant(LONG value, VARTYPE vt = VT_I4);
  COleVariant(float value);
  // vt: VT_R8 or VT_DATE.
  COleVariant(double value, VARTYPE vt = VT_R8);
  // The bytes as a one-dimensional array of VT_UI1 starting at index 0.
  COleVariant(const CByteArray& bytes);
  ~COleVariant();

  const COleVariant& operator=(const VARIANT& source);
  const COleVariant& operator=(const COleVariant& source);
  const COleVariant& operator=(LPCSTR text);
  const COleVariant& operator=(const CString& text);
  const COleVariant& operator=(BYTE value);
  const COleVariant& operator=(short value);
  const COleVariant& operator=(LONG value);
  const COleVariant& operator=(float value);
  const COleVariant& operator=(double value);
  const COleVariant& operator=(const CByteArray& bytes);

  // Same type and same value (texts and byte arrays by content, interfaces by pointer).
  BOOL operator==(const VARIANT& other) const;
  BOOL operator!=(const VARIANT& other) const { return !(*this == other); }

  operator LPVARIANT() { return this; }
  operator const VARIANT*() const { return this; }

  void Clear();
  // Converts `source` (this variant when null) to vt and keeps the result here.
  void ChangeType(VARTYPE vt, LPVARIANT source = nullptr);
  // Takes over the value of `source` (which is left VT_EMPTY) after clearing this one.
  void Attach(VARIANT& source);
  // Hands the value to the caller, who must clear it; this variant is left VT_EMPTY.
  VARIANT Detach();
  // The bytes of a VT_ARRAY | VT_UI1 value; COleException(DISP_E_TYPEMISMATCH) for any other type.
  void GetByteArrayFromVariantArray(CByteArray& bytes) const;
  void SetString(LPCSTR text, VARTYPE vt = VT_BSTR);
};
