#include "platform/base/cnumber.h"

#include <cstdlib>
#include <locale.h>

namespace platform {

double StrToDoubleC(const char* text, char** end) {
  // Made once and never freed: the conversions of every thread share it.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (!text) {
    if (end) *end = nullptr;
    return 0.0;
  }
  return ::strtod_l(text, end, c);
}

}  // namespace platform
