/*
 * Looks texts up in the module that contains LoadText, found by the function's own address.
 */
#include "commons/commonstext.h"

#include "platform/base/module.h"
#include "platform/ui/resource.h"

namespace commons {

CString LoadText(UINT id) {
  CString text;
  QmLoadString(platform::ModuleOf(reinterpret_cast<const void*>(&LoadText)), id, text);
  return text;
}

}  // namespace commons
