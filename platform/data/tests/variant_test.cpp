// Values cross into COleVariant and back without changing kind or content.
#include <gtest/gtest.h>

#include "platform/data/variant.h"

using Ado::Value;

// 1 << 40 does not fit a LONG and must travel as VT_I8, while -42 stays VT_I4.
TEST(Variant, ValuesRoundTripWithTheCatalogueTypes) {
  struct Case {
    Value value;
    VARTYPE vt;
  } cases[] = {
      {Value(), VT_EMPTY},
      {Value::MakeNull(), VT_NULL},
      {Value(true), VT_BOOL},
      {Value(-42), VT_I4},
      {Value(int64_t{1} << 40), VT_I8},
      {Value(2.5), VT_R8},
      {Value("Gr\xF6\xDF" "e \xBD"), VT_BSTR},
      {Value(std::vector<BYTE>{0, 7, 255}), VT_ARRAY | VT_UI1},
  };
  for (const Case& c : cases) {
    COleVariant v = Ado::ToVariant(c.value);
    EXPECT_EQ(v.vt, c.vt) << c.value.AsText().GetString();
    EXPECT_EQ(Ado::FromVariant(v), c.value) << c.value.AsText().GetString();
  }
  // VARIANT_TRUE is -1. The loop would not notice a plain 1 here, since FromVariant takes any
  // nonzero boolVal as true.
  EXPECT_EQ(Ado::ToVariant(Value(true)).boolVal, VARIANT_TRUE);
}
