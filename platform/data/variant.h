// Record-set values as the catalogue code holds them: COleVariant. Empty and NULL map to VT_EMPTY and
// VT_NULL, booleans to VT_BOOL, integers to VT_I4 (VT_I8 beyond 32 bits), floating point to VT_R8, texts to
// VT_BSTR, bytes to a VT_ARRAY | VT_UI1 vector.
#pragma once

#include "platform/base/olevariant.h"
#include "platform/data/adovalue.h"

namespace Ado {

COleVariant ToVariant(const Value& value);
// Variants of other types are converted to text (dates, currency, decimals); a variant that cannot be turned
// into text throws COleException.
Value FromVariant(const VARIANT& variant);

}  // namespace Ado
