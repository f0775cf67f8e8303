/*
 * Implements the filtered view by walking the list and counting the accepted elements, so an index
 * refers to what the filter accepts at that moment.
 */
#include "bedrock/filteredptrarray.h"

void CFilteredPtrArray::SetFilter(CBooleanFilter* filter) {
  m_filter = filter;
  if (filter) m_applyFilter = true;
}

DWORD CFilteredPtrArray::GetSize() const {
  if (!DoesFiltering()) return GetAbsoluteSize();
  DWORD count = 0;
  for (void* element : m_elements)
    if ((*m_filter)(element)) ++count;
  return count;
}

int CFilteredPtrArray::GetAbsoluteIndex(int index) const {
  if (index < 0 || static_cast<DWORD>(index) >= GetSize()) return -1;
  if (!DoesFiltering()) return index;
  int visible = 0, position = 0;
  for (void* element : m_elements) {
    // The counter advances only on accepted elements: if the filter accepts positions 1 and 3,
    // index 1 returns 3.
    if ((*m_filter)(element) && visible++ == index) return position;
    ++position;
  }
  return -1;
}

void* CFilteredPtrArray::operator[](int index) const {
  DWORD size = GetSize();
  if (size == 0) return nullptr;
  // A negative index also yields the last visible element.
  if (index < 0 || static_cast<DWORD>(index) >= size) index = static_cast<int>(size) - 1;
  int visible = 0;
  for (void* element : m_elements) {
    bool seen = !DoesFiltering() || (*m_filter)(element);
    if (seen && visible++ == index) return element;
  }
  return nullptr;
}
