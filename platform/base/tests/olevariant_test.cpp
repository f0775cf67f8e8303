/*
 * Exercises COleVariant as an owning wrapper around VARIANT, and _com_error as the carrier of an
 * HRESULT with its error information. The variant tests follow a value through construction,
 * copying, assignment, conversion and hand-over, checking the type tag as well as the content,
 * since both decide equality. Failed conversions arrive as COleException pointers that the catcher
 * deletes. The last test passes an error object through the thread's error slot into a thrown
 * _com_error.
 */
#include "platform/base/olevariant.h"

#include <gtest/gtest.h>

#include "testsupport/raises.h"

#include "platform/base/comerror.h"
#include "platform/base/lasterror.h"

namespace {

TEST(COleVariant, ConstructorsGiveTypeAndValue) {
  EXPECT_EQ(COleVariant().vt, VT_EMPTY);
  // The literal is split because a hex escape swallows following hex digits, and "e" is one. The
  // bytes are in the Windows-1252 code page and must come out as UTF-16.
  COleVariant text("Gr\xFC\xDF" "e");
  ASSERT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(text.bstrVal), u"Grüße");
  // A null string gives a string variant, not VT_EMPTY.
  EXPECT_EQ(COleVariant(static_cast<LPCSTR>(nullptr)).vt, VT_BSTR);
  EXPECT_EQ(COleVariant(CString("abc")), COleVariant("abc"));
  EXPECT_EQ(COleVariant(BYTE(7)).vt, VT_UI1);
  EXPECT_EQ(COleVariant(short(-3)).iVal, -3);
  // A short tagged VT_BOOL is normalised: 5 becomes VARIANT_TRUE, which is -1.
  EXPECT_EQ(COleVariant(short(5), VT_BOOL).boolVal, VARIANT_TRUE);
  EXPECT_EQ(COleVariant(LONG(123456)).lVal, 123456);
  EXPECT_EQ(COleVariant(LONG(0x80004005), VT_ERROR).scode, E_FAIL);
  EXPECT_EQ(COleVariant(1.5f).vt, VT_R4);
  COleVariant date(36526.5, VT_DATE);
  EXPECT_EQ(date.vt, VT_DATE);
  EXPECT_EQ(date.date, 36526.5);
  // A double may be tagged as a date, but asking for VT_I4 is refused with an exception rather
  // than converted.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { COleVariant(1.0, VT_I4); }));

  CByteArray bytes;
  bytes.Add(1);
  bytes.Add(0);
  bytes.Add(255);
  COleVariant blob(bytes);
  ASSERT_EQ(blob.vt, VT_ARRAY | VT_UI1);
  LONG upper = 0;
  // The bound is the highest index, not the count: three bytes indexed from 0 give 2.
  SafeArrayGetUBound(blob.parray, 1, &upper);
  EXPECT_EQ(upper, 2);
  CByteArray back;
  blob.GetByteArrayFromVariantArray(back);
  ASSERT_EQ(back.GetSize(), 3);
  EXPECT_EQ(back[2], 255);
}

// The comparison as callers make it, a variant against a plain VARIANT (two COleVariants would leave C++20 to
// weigh the call against its reversed form).
bool Same(const COleVariant& a, const VARIANT& b) { return a == b; }

TEST(COleVariant, CopiesAreDeepAndAssignmentKeepsCompatibleTypes) {
  COleVariant a("one");
  COleVariant b(a);
  // Different pointers show that the copy has its own string, so assigning to b later cannot
  // change or free the one in a.
  EXPECT_NE(a.bstrVal, b.bstrVal);
  EXPECT_TRUE(Same(a, b));
  b = "two";
  EXPECT_FALSE(Same(a, b));
  EXPECT_EQ(std::u16string(a.bstrVal), u"one");

  COleVariant flag(short(0), VT_BOOL);
  // Assigning a short to a VT_BOOL variant keeps the tag and normalises 9 to VARIANT_TRUE;
  // likewise a double assigned to a VT_DATE variant stays a date.
  flag = short(9);
  EXPECT_EQ(flag.vt, VT_BOOL);
  EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
  COleVariant when(1.0, VT_DATE);
  when = 2.0;
  EXPECT_EQ(when.vt, VT_DATE);
  COleVariant changes("text");
  // Where the present type does not suit the new value, the tag follows the value: string to
  // VT_I4, then VT_I4 to VT_R8.
  changes = LONG(5);
  EXPECT_EQ(changes.vt, VT_I4);
  changes = 2.5;
  EXPECT_EQ(changes.vt, VT_R8);

  EXPECT_FALSE(Same(COleVariant(LONG(1)), COleVariant(short(1))));  // same value, other type
}

TEST(COleVariant, ChangeTypeThrowsAndKeepsTheValueOnFailure) {
  COleVariant v("42");
  v.ChangeType(VT_I2);
  EXPECT_EQ(v.vt, VT_I2);
  EXPECT_EQ(v.iVal, 42);

  COleVariant bad("not a number");
  try {
    bad.ChangeType(VT_I4);
    FAIL() << "no exception";
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(COleException::Process(e), DISP_E_TYPEMISMATCH);
    // The exception is thrown by pointer, so whoever catches it has to release it with Delete.
    e->Delete();
  }
  EXPECT_EQ(bad.vt, VT_BSTR);

  COleVariant target;
  COleVariant source(LONG(300));
  // With a source argument the conversion reads from the source and writes to the target, leaving
  // the source's type as it was.
  target.ChangeType(VT_BSTR, &source);
  EXPECT_EQ(std::u16string(target.bstrVal), u"300");
  EXPECT_EQ(source.vt, VT_I4);
}

TEST(COleVariant, AttachAndDetachHandOverOwnership) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = SysAllocString(u"owned");
  // The pointer is kept so that the checks can tell a moved string from a copied one.
  BSTR held = raw.bstrVal;
  COleVariant v(LONG(1));
  v.Attach(raw);
  // Attach empties the VARIANT it takes from, which leaves a single owner to free the string.
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(v.bstrVal, held);
  VARIANT out = v.Detach();
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(out.bstrVal, held);
  // After Detach the string belongs to `out`, and the wrapper's destructor no longer frees it.
  VariantClear(&out);

  CByteArray bytes;
  try {
    COleVariant(LONG(1)).GetByteArrayFromVariantArray(bytes);
    FAIL() << "no exception";
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, DISP_E_TYPEMISMATCH);
    e->Delete();
  }
}

TEST(ComError, CarriesCodeMessageAndErrorInformation) {
  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(u"Spalte \u00fcbersch\u00e4tzt"));
  create->SetSource(const_cast<LPOLESTR>(u"Catalogue"));
  IErrorInfo* info = nullptr;
  ASSERT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  create->Release();

  ASSERT_EQ(SetErrorInfo(0, info), S_OK);
  // The thread's error slot holds its own reference, so the object outlives this release; `info`
  // serves below just for comparing pointers.
  info->Release();
  IErrorInfo* taken = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
  ASSERT_EQ(taken, info);
  IErrorInfo* again = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);  // taking it clears the thread's error
  EXPECT_EQ(again, nullptr);

  try {
    // The reference obtained from GetErrorInfo passes to the exception, so the test does not
    // release `taken` itself.
    throw _com_error(E_FAIL, taken);
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_FAIL);
    EXPECT_STREQ(e.ErrorMessage(), "Unspecified error");
    EXPECT_EQ(e.Description(), CString("Spalte \xFC" "bersch\xE4tzt"));
    EXPECT_EQ(e.Source(), CString("Catalogue"));
    _com_error copy = e;
    EXPECT_EQ(copy.Description(), e.Description());
  }

  // Messages come from the system text where there is one, otherwise from a numbered form: code
  // 0x0201 is 513 in decimal.
  struct MessageCase {
    HRESULT hr;
    const char* text;
  } messages[] = {
      {REGDB_E_CLASSNOTREG, "Class not registered"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
      {MAKE_HRESULT(1, FACILITY_ITF, 0x0201), "IDispatch error #513"},
      {static_cast<HRESULT>(0x8123ABCD), "Unknown error 0x8123ABCD"},
  };
  for (const MessageCase& m : messages) {
    _com_error e(m.hr);
    EXPECT_STREQ(e.ErrorMessage(), m.text);
    // A code thrown without an error object has no description, even when it has a message.
    EXPECT_TRUE(e.Description().IsEmpty());
  }
  EXPECT_EQ(_com_error(MAKE_HRESULT(1, FACILITY_ITF, 0x0201)).WCode(), 0x0201);
  EXPECT_EQ(_com_error(E_FAIL).WCode(), 0);
  EXPECT_THROW(_com_issue_error(E_POINTER), _com_error);
}

}  // namespace
