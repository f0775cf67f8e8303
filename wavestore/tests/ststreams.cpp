/*
 * Turns objects and raw words into archive bytes, and hands such bytes back to a reader through
 * one loading CArchive over a memory file.
 */
#include "ststreams.h"

IMPLEMENT_SERIAL(CStsTestMontage, CLogicalMontage, 1)

CStsTestMontage::CStsTestMontage(std::initializer_list<const char*> labels) {
  for (const char* label : labels) {
    // Inserting at the current count appends, so channel i and label i belong together.
    InsertBaseChannel(GetNumChannels(), 256, 1, 1, 0);
    m_labels.Add(CString(label));
  }
}

void CStsTestMontage::Serialize(CArchive& ar) {
  CLogicalMontage::Serialize(ar);
  m_labels.Serialize(ar);
}

namespace wstest {

Bytes StoreStream(const std::function<void(CArchive&)>& write) { return ArchiveBytes(write); }

void LoadStream(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  read(ar);
  ar.Close();
}

Bytes MontageChannel(std::initializer_list<const char*> labels, short index) {
  CStsTestMontage montage(labels);
  return StoreStream([&](CArchive& ar) { ar << &montage << index; });
}

Bytes NoMontage(short index) {
  Bytes b;
  // CArchive writes a null object pointer as a zero tag word, so no class or object data follows.
  Put16(b, 0);
  Put16(b, static_cast<WORD>(index));
  return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace wstest
