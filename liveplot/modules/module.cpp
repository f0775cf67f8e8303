/*
 * Gives CModule its runtime class and reads modules back from an archive.
 */
#include "liveplot/modules/module.h"

#include "platform/base/archive.h"

IMPLEMENT_DYNAMIC(CModule, CObject)

CArchive& operator>>(CArchive& ar, CModule*& module) {
  module = static_cast<CModule*>(ar.ReadObject(RUNTIME_CLASS(CModule)));
  return ar;
}
