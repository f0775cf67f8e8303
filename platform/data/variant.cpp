/*
 * Converts record-set values to COleVariant and back, switching on the value's kind in one
 * direction and on the variant's type in the other. The two functions share no state. The way back
 * accepts more types than the way out produces: smaller integers and VT_R4 are widened, and a type
 * without a case of its own goes through text.
 */
#include "platform/data/variant.h"

#include <limits>

namespace Ado {

COleVariant ToVariant(const Value& value) {
  switch (value.GetKind()) {
    case Value::Null: {
      COleVariant v;
      v.vt = VT_NULL;
      return v;
    }
    case Value::Bool: return COleVariant(static_cast<short>(value.AsInt() ? 1 : 0), VT_BOOL);
    case Value::Int: {
      int64_t i = value.AsInt();
      // 2147483647 still goes out as VT_I4, 2147483648 as VT_I8.
      if (i >= std::numeric_limits<LONG>::min() && i <= std::numeric_limits<LONG>::max())
        return COleVariant(static_cast<LONG>(i));
      COleVariant v;
      v.vt = VT_I8;
      v.llVal = i;
      return v;
    }
    case Value::Double: return COleVariant(value.AsDouble());
    case Value::Text: return COleVariant(value.AsText());
    case Value::Binary: {
      CByteArray bytes;
      bytes.SetSize(static_cast<INT_PTR>(value.AsBytes().size()));
      // An empty vector may have a null data(), which memcpy must not be given.
      if (!value.AsBytes().empty()) std::memcpy(bytes.GetData(), value.AsBytes().data(), value.AsBytes().size());
      return COleVariant(bytes);
    }
    default: return COleVariant();
  }
}

Value FromVariant(const VARIANT& variant) {
  switch (variant.vt) {
    case VT_EMPTY: return Value();
    case VT_NULL: return Value::MakeNull();
    case VT_BOOL: return Value(variant.boolVal != 0);
    case VT_I2: return Value(static_cast<int>(variant.iVal));
    case VT_I4: return Value(static_cast<int>(variant.lVal));
    case VT_INT: return Value(variant.intVal);
    case VT_UI1: return Value(static_cast<int>(variant.bVal));
    // Widened to 64 bits, since 4294967295 does not fit an int.
    case VT_UINT: return Value(static_cast<int64_t>(variant.uintVal));
    case VT_I8: return Value(static_cast<int64_t>(variant.llVal));
    case VT_R4: return Value(static_cast<double>(variant.fltVal));
    case VT_R8: return Value(variant.dblVal);
    case VT_ARRAY | VT_UI1: {
      CByteArray bytes;
      COleVariant(variant).GetByteArrayFromVariantArray(bytes);
      return Value(std::vector<BYTE>(bytes.GetData(), bytes.GetData() + bytes.GetSize()));
    }
    default: {
      // ChangeType works in place, so the text is made on a copy of the const argument.
      COleVariant text(variant);
      text.ChangeType(VT_BSTR);
      return Value(CString(text.bstrVal ? static_cast<const char16_t*>(text.bstrVal) : u""));
    }
  }
}

}  // namespace Ado
