// CFloatArray and CDoubleArray: growable arrays of numbers with their own archive form.
//
// Archive form (little-endian): a 16-bit element count, then the elements (4 bytes each for float, 8 for
// double). The count limits a stored array to 65,535 elements; a larger array is refused with the archive
// failure (generic cause) before anything is written, so the stream is never left with a count that does
// not match what follows.
//
// A bad index is a failed precondition (reported under the unit FLOATARR or DOUBLARR); when the user goes
// on from the report, the call raises CInvalidArgException instead of touching memory outside the array.
// Not thread-safe: one thread at a time.
#pragma once

#include <vector>

#include "platform/base/archive.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

template <class T>
class CKvNumberArray : public CObject {
 public:
  int GetSize() const { return static_cast<int>(m_data.size()); }
  int GetUpperBound() const { return GetSize() - 1; }
  // Grow-by -1 keeps the stored step. New elements are zero. New size 0 frees the buffer.
  void SetSize(int newSize, int growBy = -1);
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { SetSize(0); }

  T GetAt(int index) const { return m_data[Checked(index)]; }
  void SetAt(int index, T value) { m_data[Checked(index)] = value; }
  T& ElementAt(int index) { return m_data[Checked(index)]; }
  T operator[](int index) const { return GetAt(index); }
  T& operator[](int index) { return ElementAt(index); }
  const T* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
  T* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

  // Returns the new element's index.
  int Add(T value);
  void SetAtGrow(int index, T value);
  // An index at or past the end grows the array to index + count; the elements between stay zero.
  void InsertAt(int index, T value, int count = 1);
  // Inserts all elements of another array of the same class, in their order.
  void InsertAt(int index, CKvNumberArray* other);
  void RemoveAt(int index, int count = 1);

  void Serialize(CArchive& ar) override;

 protected:
  CKvNumberArray() = default;
  // The unit named in failure reports.
  virtual const char* UnitName() const = 0;

 private:
  size_t Checked(int index) const;
  void Grow(size_t newSize);

  std::vector<T> m_data;
  int m_nGrowBy = 0;
};

class CFloatArray : public CKvNumberArray<float> {
  DECLARE_SERIAL(CFloatArray)
 public:
  CFloatArray() = default;

 protected:
  const char* UnitName() const override { return "FLOATARR"; }
};

class CDoubleArray : public CKvNumberArray<double> {
  DECLARE_SERIAL(CDoubleArray)
 public:
  CDoubleArray() = default;

 protected:
  const char* UnitName() const override { return "DOUBLARR"; }
};
