// CBitArray: a serialisable array of bits.
//
// Bit i is bit (i mod 32) of 32-bit word i / 32, from the least significant bit. Stored form: DWORD bit
// count, then the words as a raw block (no data schema of its own; as an object it carries class schema 1).
// A size of 0xFFFFFFE1 or more is reported (unit BITARRAY) and refused; an index at or past the size is
// reported (unit bitarray) and the access then does nothing (reads give FALSE).
#pragma once

#include <vector>

#include "platform/base/archive.h"
#include "platform/base/object.h"

class CBitArray : public CObject {
  DECLARE_SERIAL(CBitArray)
 public:
  CBitArray() = default;
  explicit CBitArray(DWORD bits) { SetSize(bits); }

  // All bits clear afterwards.
  void SetSize(DWORD bits);
  DWORD GetSize() const { return m_nSize; }
  BOOL GetAt(DWORD index) const;
  BOOL operator[](DWORD index) const { return GetAt(index); }
  void SetAt(DWORD index);
  CBitArray& operator|=(DWORD index);
  CBitArray& operator&=(DWORD index);

  const std::vector<DWORD>& GetWords() const { return m_words; }

  void Serialize(CArchive& ar) override;

 private:
  bool Check(DWORD index) const;

  DWORD m_nSize = 0;
  std::vector<DWORD> m_words;
};
