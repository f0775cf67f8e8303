/*
 * Holds the growable array logic shared by the float and double arrays, on top of a std::vector.
 * Calls that lengthen the array pass through Grow, which fills new elements with zero and turns
 * the vector's allocation failures into the platform's memory exception. A bad index or count ends
 * in Refuse, which throws before an element is changed.
 */
#include "commons/numarray.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"

namespace {

// A failed precondition: the report first, then the call is refused.
[[noreturn]] void Refuse(const char* unit, LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, unit, line);
  AfxThrowInvalidArgException();
}

}  // namespace

template <class T>
size_t CKvNumberArray<T>::Checked(int index) const {
  if (index < 0 || index >= GetSize()) Refuse(UnitName(), __LINE__);
  return static_cast<size_t>(index);
}

template <class T>
void CKvNumberArray<T>::Grow(size_t newSize) {
  try {
    if (newSize > m_data.capacity()) {
      // With capacity 100, a step of 10 and 101 elements wanted, the candidates are 101, 110 and
      // 150, so 150 are reserved.
      size_t step = static_cast<size_t>(m_nGrowBy);
      // Geometric growth as well, so that appending one element at a time stays linear overall.
      m_data.reserve(std::max({newSize, m_data.capacity() + step, m_data.capacity() + m_data.capacity() / 2}));
    }
    m_data.resize(newSize, T(0));
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  } catch (const std::length_error&) {
    AfxThrowMemoryException();
  }
}

template <class T>
void CKvNumberArray<T>::SetSize(int newSize, int growBy) {
  if (newSize < 0) Refuse(UnitName(), __LINE__);
  if (growBy != -1) m_nGrowBy = std::max(growBy, 0);
  if (newSize == 0) {
    m_data.clear();
    m_data.shrink_to_fit();
    return;
  }
  Grow(static_cast<size_t>(newSize));
}

template <class T>
int CKvNumberArray<T>::Add(T value) {
  int index = GetSize();
  SetAtGrow(index, value);
  return index;
}

template <class T>
void CKvNumberArray<T>::SetAtGrow(int index, T value) {
  if (index < 0) Refuse(UnitName(), __LINE__);
  // The index is widened before 1 is added, so the largest int does not overflow.
  if (index >= GetSize()) Grow(static_cast<size_t>(index) + 1);
  m_data[static_cast<size_t>(index)] = value;
}

template <class T>
void CKvNumberArray<T>::InsertAt(int index, T value, int count) {
  if (index < 0 || count < 1) Refuse(UnitName(), __LINE__);
  size_t at = static_cast<size_t>(index);
  size_t n = static_cast<size_t>(count);
  size_t oldSize = m_data.size();
  if (at >= oldSize) {
    // Inserting 2 values at index 5 of 3 elements gives size 7, with elements 3 and 4 left at
    // zero.
    Grow(at + n);
  } else {
    Grow(oldSize + n);
    std::move_backward(m_data.begin() + static_cast<std::ptrdiff_t>(at),
                       m_data.begin() + static_cast<std::ptrdiff_t>(oldSize), m_data.end());
  }
  std::fill_n(m_data.begin() + static_cast<std::ptrdiff_t>(at), n, value);
}

template <class T>
void CKvNumberArray<T>::InsertAt(int index, CKvNumberArray* other) {
  if (!other || index < 0 || other->GetRuntimeClass() != GetRuntimeClass()) Refuse(UnitName(), __LINE__);
  if (other->m_data.empty()) return;
  std::vector<T> source(other->m_data);  // the array may be inserted into itself
  // This opens the gap with the first value as filler, and the copy below overwrites it.
  InsertAt(index, source[0], static_cast<int>(source.size()));
  std::copy(source.begin(), source.end(), m_data.begin() + index);
}

template <class T>
void CKvNumberArray<T>::RemoveAt(int index, int count) {
  // Subtracting avoids index + count, which could overflow: with 10 elements, index 8 and count 3
  // are refused because 8 exceeds 7.
  if (index < 0 || count < 0 || index > GetSize() - count) Refuse(UnitName(), __LINE__);
  m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
}

template <class T>
void CKvNumberArray<T>::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The count is stored in 16 bits, so a larger array is refused before anything is written.
    if (m_data.size() > 0xFFFF) AfxThrowArchiveException(CArchiveException::genericException);
    ar << static_cast<WORD>(m_data.size());
    for (T value : m_data) ar << value;
  } else {
    WORD count = 0;
    ar >> count;
    ar.EnsureAvailable(static_cast<ULONGLONG>(count) * sizeof(T));
    SetSize(0);
    SetSize(count);
    for (T& value : m_data) ar >> value;
  }
}

// The template bodies stand in this source file, so other sources can link only the types
// instantiated here.
template class CKvNumberArray<float>;
template class CKvNumberArray<double>;

IMPLEMENT_SERIAL(CFloatArray, CObject, 0)
IMPLEMENT_SERIAL(CDoubleArray, CObject, 0)
