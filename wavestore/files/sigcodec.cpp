/*
 * Supplies the base behaviour of the codecs and the table head they can share: StoreTable writes
 * it and LoadTable reads the same fields in the same order, so the two must change together.
 */
#include "wavestore/files/sigcodec.h"

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"

IMPLEMENT_DYNAMIC(CSigCoDec, CObject)

CSigCoDec& CSigCoDec::operator=(const CSigCoDec&) {
  KVT_ASSERT(false, "SIGCODEC");
  return *this;
}

const short* CSigCoDec::StoredSamples(const CByteArray&, const std::vector<WORD>&, CSDateTime&) const {
  return nullptr;
}

void CSigCoDec::StoreTable(CArchive& ar, WORD recSize, WORD samplesRecord, const std::vector<WORD>& table) {
  // Four WORDs come first, so a table of three channels takes 8 + 6 = 14 bytes.
  ar << static_cast<WORD>(1) << static_cast<WORD>(table.size()) << recSize << samplesRecord;
  if (!table.empty()) ar.Write(table.data(), static_cast<UINT>(table.size() * sizeof(WORD)));
}

void CSigCoDec::LoadTable(CArchive& ar, WORD* recSize, WORD* samplesRecord, std::vector<WORD>* table) {
  WORD schema = 0;
  ar >> schema;
  // Schema 0 is accepted too and read with the same layout as 1.
  if (schema > 1) AfxThrowArchiveException(CArchiveException::badSchema);
  WORD channels = 0;
  ar >> channels >> *recSize >> *samplesRecord;
  if (*samplesRecord == 0) AfxThrowArchiveException(CArchiveException::genericException);
  ar.EnsureAvailable(static_cast<size_t>(channels) * sizeof(WORD));
  table->assign(channels, 0);
  if (!table->empty()) ar.Read(table->data(), static_cast<UINT>(table->size() * sizeof(WORD)));
}
