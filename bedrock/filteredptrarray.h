// An ordered list of untyped pointers seen through a predicate: while filtering is on, sizes, indexes and
// element access count only the elements the filter accepts; the full list stays intact. Nothing is cached:
// every lookup walks the list and asks the filter afresh (the lists hold a few dozen plug-ins).
#pragma once

#include <list>

#include "platform/base/types.h"

class CBooleanFilter {
 public:
  virtual ~CBooleanFilter() = default;
  // True when the element is to be seen.
  virtual bool operator()(void* element) = 0;
};

class CFilteredPtrArray {
 public:
  CFilteredPtrArray(CBooleanFilter* filter = nullptr) { SetFilter(filter); }
  CFilteredPtrArray(const CFilteredPtrArray& other) = default;
  CFilteredPtrArray& operator=(const CFilteredPtrArray& other) = default;
  ~CFilteredPtrArray() { Clear(); }

  void Add(void* element) { m_elements.push_back(element); }
  void Clear() { m_elements.clear(); }
  // A non-null filter also switches filtering on; a null one leaves the switch as it was.
  void SetFilter(CBooleanFilter* filter);
  void ApplyFilter(bool apply) { m_applyFilter = apply; }
  bool DoesFiltering() const { return m_applyFilter && m_filter != nullptr; }

  DWORD GetAbsoluteSize() const { return static_cast<DWORD>(m_elements.size()); }
  DWORD GetSize() const;
  // The position in the full list of the visible element with that index; -1 when there is none.
  int GetAbsoluteIndex(int index) const;
  // The visible element with that index; an index at or beyond the size yields the last visible element,
  // and an empty view yields null.
  void* operator[](int index) const;

 private:
  std::list<void*> m_elements;  // not owned
  CBooleanFilter* m_filter = nullptr;
  bool m_applyFilter = false;
};
