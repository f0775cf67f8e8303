/*
 * Holds filter settings per sampling frequency and trace, picks the one that fits a trace and
 * wraps the trace's formula in a filter call. A CFilter is an ordered list of items in which
 * frequency, trace type and label together are unique when edited through Add, Insert and Replace.
 * CFilterSet owns a list of such filters and keeps it in the user's "default.flt": GetInstance
 * loads it once, Refresh reads it again and Update writes it back. Changes stay in memory until
 * Update is called.
 */
#include "wavestore/model/filter.h"

#include <algorithm>

#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/replacefile.h"
#include "bedrock/assertion.h"

namespace {

constexpr char kFilterUnit[] = "filter";
constexpr UINT kPhoticTrace = 17;
constexpr UINT kDigitalInputTrace = 28;
// These values are stored with each item, so changing them would change the meaning of saved sets.
constexpr UINT kClassIir = 1;
constexpr UINT kClassFir = 2;

LPCSTR NotNull(LPCSTR text) { return text ? text : ""; }

}  // namespace

// ---- CFilter -------------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CFilter, CObject, 1)

CFilter& CFilter::operator=(const CFilter& other) {
  if (this == &other) return *this;
  m_strName = other.m_strName;
  m_wType = other.m_wType;
  m_items = other.m_items;
  return *this;
}

// Numbers are cut to their low 16 bits before the duplicate search, which therefore compares the
// values that will really be kept: a frequency of 65537 becomes 1 and clashes with an existing 1.
CFilter::Item CFilter::MakeItem(UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order,
                                float cut1, float cut2) {
  Item item;
  item.frequency = static_cast<WORD>(frequency);
  item.traceType = static_cast<WORD>(traceType);
  item.label = NotNull(label);
  item.filterClass = static_cast<WORD>(filterClass);
  item.order = static_cast<WORD>(order);
  item.cut1 = cut1;
  item.cut2 = cut2;
  return item;
}

// Looks for an item with the same frequency, trace type and label, ignoring case in the label. The
// item at except is passed over; -1 passes over none.
int CFilter::FindSelection(const Item& item, INT_PTR except) const {
  for (size_t i = 0; i < m_items.size(); ++i) {
    const Item& other = m_items[i];
    if (static_cast<INT_PTR>(i) != except && other.frequency == item.frequency &&
        other.traceType == item.traceType && other.label.CompareNoCase(item.label) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

const CFilter::Item& CFilter::At(UINT i) const {
  if (i >= m_items.size()) AfxThrowInvalidArgException();
  return m_items[i];
}

BOOL CFilter::Add(UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order, float cut1,
                  float cut2) {
  return Insert(GetNumItems(), frequency, traceType, label, filterClass, order, cut1, cut2);
}

BOOL CFilter::Insert(UINT index, UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order,
                     float cut1, float cut2) {
  // An index equal to the size is allowed and appends, which is how Add uses it.
  if (index > m_items.size()) AfxThrowInvalidArgException();
  Item item = MakeItem(frequency, traceType, label, filterClass, order, cut1, cut2);
  if (FindSelection(item, -1) >= 0) return FALSE;
  m_items.insert(m_items.begin() + index, item);
  return TRUE;
}

BOOL CFilter::Replace(UINT index, UINT frequency, UINT traceType, LPCSTR label, UINT filterClass, UINT order,
                      float cut1, float cut2) {
  // Called only for its range check, which throws before anything changes.
  At(index);
  Item item = MakeItem(frequency, traceType, label, filterClass, order, cut1, cut2);
  // Leaving out the item itself lets it keep its key while its class, order or cut-offs change.
  if (FindSelection(item, index) >= 0) return FALSE;
  m_items[index] = item;
  return TRUE;
}

void CFilter::Delete(UINT index) {
  if (index >= m_items.size()) {
    KVT_ASSERT(false, kFilterUnit);
    return;
  }
  m_items.erase(m_items.begin() + index);
}

// Searches from the most specific item to the most general, the frequency having to match each
// time: type and label, then type with an empty label, then type 0 with an empty label. Given
// items (5, "C3"), (5, "") and (0, "") at one frequency, a trace of type 5 labelled "c3" takes the
// first, "C4" the second, and type 6 the third. Photic and digital input traces get -1 whatever
// the items say.
int CFilter::GetFilterSelection(UINT frequency, UINT traceType, LPCSTR label) const {
  if (traceType == kPhoticTrace || traceType == kDigitalInputTrace) return -1;
  const CString trace(NotNull(label));
  auto find = [&](auto matches) -> int {
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& item) {
      return item.frequency == frequency && matches(item);
    });
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
  };
  int i = find([&](const Item& item) { return item.traceType == traceType && item.label.CompareNoCase(trace) == 0; });
  if (i < 0) i = find([&](const Item& item) { return item.traceType == traceType && item.label.IsEmpty(); });
  if (i < 0) i = find([&](const Item& item) { return item.traceType == 0 && item.label.IsEmpty(); });
  return i;
}

CString CFilter::GetFilteredFormula(LPCSTR formula, UINT frequency, UINT traceType, LPCSTR label) const {
  int i = GetFilterSelection(frequency, traceType, label);
  // Without a matching item the formula goes back unchanged.
  if (i < 0) return CString(NotNull(formula));
  const Item& item = m_items[i];
  LPCSTR call;
  if (item.filterClass == kClassIir) {
    call = "IIR(%s,%u,%u,%f,%f)";
  } else if (item.filterClass == kClassFir) {
    call = "FIR(%s,%u,%u,%f,%f)";
  } else {
    KVT_ASSERT(false, kFilterUnit);
    return CString();
  }
  // CString::Format works in the "C" locale: the cut-offs always carry a decimal point, which the formula
  // language requires whatever the user's locale.
  CString text;
  // The casts match the %u and %f of the format. Formula "A" with filter type 1, order 4 and
  // cut-offs 0.5 and 70 in the IIR class gives "IIR(A,1,4,0.500000,70.000000)".
  text.Format(call, NotNull(formula), static_cast<UINT>(m_wType), static_cast<UINT>(item.order),
              static_cast<double>(item.cut1), static_cast<double>(item.cut2));
  return text;
}

void CFilter::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName << m_wType;
    ar.WriteCount(m_items.size());
    for (const Item& item : m_items)
      ar << item.frequency << item.traceType << item.label << item.filterClass << item.order << item.cut1
         << item.cut2;
    return;
  }
  // Everything is read into locals and moved to the members at the end, so a read that throws
  // leaves the filter as it was.
  CString name;
  WORD type;
  ar >> name >> type;
  DWORD_PTR count = ar.ReadCount();
  std::vector<Item> items(count);
  for (Item& item : items)
    ar >> item.frequency >> item.traceType >> item.label >> item.filterClass >> item.order >> item.cut1 >>
        item.cut2;
  m_strName = name;
  m_wType = type;
  m_items = std::move(items);
}

// ---- CFilterSet ----------------------------------------------------------------------------------------

IMPLEMENT_SERIAL(CFilterSet, CObject, 1)

CFilterSet::~CFilterSet() { DeleteAll(); }

// The static initialiser runs once, even when threads race for the first call. A failed Refresh
// just leaves the set empty, and the caller must not delete the returned pointer.
CFilterSet* CFilterSet::GetInstance() {
  static CFilterSet* const instance = [] {
    static CFilterSet set;
    set.Refresh();
    return &set;
  }();
  return instance;
}

CFilter& CFilterSet::At(UINT i) const {
  if (i >= m_filters.size()) {
    KVT_ASSERT(false, kFilterUnit);
    AfxThrowInvalidArgException();
  }
  return *m_filters[i];
}

CFilter& CFilterSet::operator[](UINT i) { return At(i); }
const CFilter& CFilterSet::operator[](UINT i) const { return At(i); }

// The set owns the new filter; the pointer is valid until that filter is deleted or the set is
// reloaded.
CFilter* CFilterSet::AddNew() {
  m_filters.push_back(new CFilter);
  return m_filters.back();
}

void CFilterSet::DeleteAt(UINT i) {
  if (i >= m_filters.size()) {
    KVT_ASSERT(false, kFilterUnit);
    return;
  }
  delete m_filters[i];
  m_filters.erase(m_filters.begin() + i);
}

void CFilterSet::DeleteAll() {
  for (CFilter* filter : m_filters) delete filter;
  m_filters.clear();
}

// Overwrites the filters both sets have, appends copies of the extra ones and deletes any surplus
// from the end. Going from 3 filters to 1 overwrites the first and deletes two, so pointers to the
// overwritten filters stay valid.
CFilterSet& CFilterSet::operator=(const CFilterSet& other) {
  if (this == &other) return *this;
  size_t common = std::min(m_filters.size(), other.m_filters.size());
  for (size_t i = 0; i < common; ++i) *m_filters[i] = *other.m_filters[i];
  for (size_t i = common; i < other.m_filters.size(); ++i) *AddNew() = *other.m_filters[i];
  while (m_filters.size() > other.m_filters.size()) DeleteAt(GetNumFilters() - 1);
  return *this;
}

CString CFilterSet::GetFileName() { return CString(KvtGetUserPath()) + "default.flt"; }

BOOL CFilterSet::Refresh() {
  // Emptied before the file is opened, so a missing file leaves an empty set and not the former
  // one.
  DeleteAll();
  CFile file;
  if (!file.Open(GetFileName(), CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    // The exception arrives as a pointer and has to be released through its own Delete.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CFilterSet::Update() {
  // The set replaces "default.flt" whole: readers and a crash see the old set or the new one, never a part.
  return platform::ReplaceFileContents(GetFileName(), [this](CFile& file) {
    CArchive ar(&file, CArchive::store, 4096);
    Serialize(ar);
    // Close flushes the archive's buffer, so a write error shows up here, before success is
    // returned.
    ar.Close();
    return TRUE;
  });
}

void CFilterSet::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kDataSchema;
    ar.WriteCount(m_filters.size());
    for (const CFilter* filter : m_filters) ar.WriteObject(filter);
    return;
  }
  WORD schema;
  ar >> schema;
  // The schema must match exactly, so older layouts are refused as well as newer ones.
  if (schema != kDataSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  DWORD_PTR count = ar.ReadCount();
  // Filters are taken only once the whole list is read. Each entry must be a new filter: a null or a
  // back-reference to a filter already read would put one object in the set twice.
  std::vector<CFilter*> loaded;
  try {
    for (DWORD_PTR i = 0; i < count; ++i) {
      CFilter* filter = static_cast<CFilter*>(ar.ReadObject(RUNTIME_CLASS(CFilter)));
      if (!filter || std::find(loaded.begin(), loaded.end(), filter) != loaded.end())
        AfxThrowArchiveException(CArchiveException::badIndex);
      loaded.push_back(filter);
    }
  } catch (...) {
    // Each filter is in loaded once, so each is freed once. The set still holds its former filters
    // when the exception goes on.
    for (CFilter* filter : loaded) delete filter;
    throw;
  }
  // The former filters must be freed first, since the move replaces the only list of pointers to
  // them.
  DeleteAll();
  m_filters = std::move(loaded);
}
