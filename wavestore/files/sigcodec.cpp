#include "wavestore/files/sigcodec.h"

#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CSigCoDec, CObject)

CSigCoDec& CSigCoDec::operator=(const CSigCoDec&) {
  KVT_ASSERT(false, "SIGCODEC");
  return *this;
}
