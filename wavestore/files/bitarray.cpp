/*
 * Packs bits into 32-bit words, with one bounds check in front of each single-bit access. Reading
 * from an archive fills local variables first, so a failing read leaves the object as it was.
 */
#include "wavestore/files/bitarray.h"

#include "bedrock/assertion.h"

IMPLEMENT_SERIAL(CBitArray, CObject, 1)

void CBitArray::SetSize(DWORD bits) {
  // From this size on bits + 31 no longer fits 32 bits: 0xFFFFFFE1 + 31 wraps to 0, which would
  // give a huge size without any words.
  if (bits >= 0xFFFFFFE1u) {
    KVT_ASSERT(false, "BITARRAY");
    return;
  }
  m_nSize = bits;
  m_words.assign((bits + 31) / 32, 0);
}

bool CBitArray::Check(DWORD index) const {
  if (index < m_nSize) return true;
  KVT_ASSERT(false, "bitarray");
  return false;
}

BOOL CBitArray::GetAt(DWORD index) const {
  if (!Check(index)) return FALSE;
  return (m_words[index / 32] >> (index % 32)) & 1u ? TRUE : FALSE;
}

void CBitArray::SetAt(DWORD index) {
  if (Check(index)) m_words[index / 32] |= 1u << (index % 32);
}

CBitArray& CBitArray::operator|=(DWORD index) {
  SetAt(index);
  return *this;
}

// The operand is a bit position, not a mask: the bit at index is cleared.
CBitArray& CBitArray::operator&=(DWORD index) {
  if (Check(index)) m_words[index / 32] &= ~(1u << (index % 32));
  return *this;
}

void CBitArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_nSize;
    if (!m_words.empty()) ar.Write(m_words.data(), static_cast<UINT>(m_words.size() * sizeof(DWORD)));
    return;
  }
  DWORD bits = 0;
  ar >> bits;
  if (bits >= 0xFFFFFFE1u) AfxThrowArchiveException(CArchiveException::genericException);
  std::vector<DWORD> words((bits + 31) / 32);
  ar.EnsureAvailable(words.size() * sizeof(DWORD));
  if (!words.empty()) ar.Read(words.data(), static_cast<UINT>(words.size() * sizeof(DWORD)));
  m_nSize = bits;
  m_words = std::move(words);
}
