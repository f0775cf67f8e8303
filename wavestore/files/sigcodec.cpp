#include "wavestore/files/sigcodec.h"

#include "wavestore/model/wavestoreassert.h"

IMPLEMENT_DYNAMIC(CSigCoDec, CObject)

CSigCoDec& CSigCoDec::operator=(const CSigCoDec&) {
  WAVESTORE_ASSERT(false, "SIGCODEC");
  return *this;
}
