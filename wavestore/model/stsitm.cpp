/*
 * Stores single events and the order in which they are sorted. An event points to a group that it
 * does not own, and keeps its property values by position in that group's key table, so a lookup
 * by key goes through the group first and then into CItmPropArray. That array packs its texts one
 * after another into a single buffer, each ended by a zero byte, and does its edits through
 * Splice. CStatusItemArray compares events by sample range alone. Loading converts older layouts
 * and accepts events with fewer values than their group has keys.
 */
#include "wavestore/model/stsitm.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "platform/base/coll_ob.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/ownedobject.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsoldchannel.h"

IMPLEMENT_SERIAL(CStatusItem, CObject, 1)
IMPLEMENT_DYNAMIC(CStatusItemArray, CSortedObArray)

namespace {

// Events and their value blocks carry separate schema words, so either layout can change without
// the other.
constexpr WORD kItemSchema = 4;
constexpr WORD kValuesSchema = 1;

}  // namespace

// ---- CItmPropArray ----

CItmPropArray::~CItmPropArray() = default;

// Walks over i texts from the start. With "2", "95" and an empty text the offsets are 0, 2 and 5,
// and Offset(3) gives 6, the length of all the data, so i may equal the count.
int CItmPropArray::Offset(int i) const {
  int offset = 0;
  for (int k = 0; k < i; ++k) offset += static_cast<int>(std::strlen(m_pData.get() + offset)) + 1;
  return offset;
}

int CItmPropArray::GetDataLength() const { return m_nCount > 0 ? Offset(m_nCount) : 0; }

void CItmPropArray::Reallocate(int capacity) {
  char* data = nullptr;
  try {
    // The parentheses zero the new bytes, and SetSize and Serialize depend on that. The old buffer
    // stays in place until the new one exists, so a failed allocation leaves the array unchanged.
    data = new char[static_cast<size_t>(capacity)]();
  } catch (const std::bad_alloc&) {
    KVT_ASSERT(false, "stsitm");
    AfxThrowMemoryException();
  }
  // Copies by capacity and not by data length, because Serialize calls this while the count is
  // still 0 and the data length would come out as 0.
  if (m_pData) std::memcpy(data, m_pData.get(), static_cast<size_t>(std::min(capacity, m_nCapacity)));
  m_pData.reset(data);
  m_nCapacity = capacity;
}

// Replaces a run of bytes by a text with its zero byte, or by nothing when the text is null.
// Putting "100" in place of "95" in "2", "95", "" has offset 2, removed 3 and inserted 4: the data
// grows from 6 to 7 bytes and the last byte moves from 5 to 6. The count is left to the caller,
// who must change it afterwards, since the length is measured with the old one.
void CItmPropArray::Splice(int offset, int removed, LPCSTR text) {
  int length = GetDataLength();
  int inserted = text ? static_cast<int>(std::strlen(text)) + 1 : 0;
  int newLength = length - removed + inserted;
  if (newLength > m_nCapacity) Reallocate(newLength);
  char* data = m_pData.get();
  // The tail must move before the text is written over its old place, and the two areas can
  // overlap, hence memmove.
  std::memmove(data + offset + inserted, data + offset + removed, static_cast<size_t>(length - offset - removed));
  if (inserted) std::memcpy(data + offset, text, static_cast<size_t>(inserted));
  if (newLength < length) std::memset(data + newLength, 0, static_cast<size_t>(length - newLength));
}

void CItmPropArray::SetSize(int n, int grow) {
  if (n == m_nCount) return;
  if (n <= 0) {
    RemoveAll();
    return;
  }
  if (n < m_nCount) {
    // Shrinking only lowers the count; the buffer and the bytes of the dropped texts stay.
    m_nCount = n;
    return;
  }
  // Every new text is one zero byte; the room behind it is for the value that will be set.
  int length = GetDataLength();
  // With 2 texts in 5 bytes, growing to 4 texts with grow 10 asks for 5 + 10 * 2 = 25 bytes. The
  // minimum of 1 leaves room for the zero byte of each new text.
  int room = length + std::max(grow, 1) * (n - m_nCount);
  if (m_nCapacity < room) Reallocate(room);
  // Texts dropped by an earlier shrink may still lie there.
  std::memset(m_pData.get() + length, 0, static_cast<size_t>(m_nCapacity - length));
  m_nCount = n;
}

// The pointer leads into the buffer and holds only until the next change of the array.
LPCSTR CItmPropArray::GetAt(int i) const {
  bool inside = i >= 0 && i < m_nCount;
  KVT_ASSERT(inside, "stsitm");
  return inside ? m_pData.get() + Offset(i) : "";
}

void CItmPropArray::SetAt(int i, LPCSTR text) {
  bool inside = i >= 0 && i < m_nCount;
  KVT_ASSERT(inside, "stsitm");
  if (!inside) return;
  int offset = Offset(i);
  Splice(offset, static_cast<int>(std::strlen(m_pData.get() + offset)) + 1, text ? text : "");
}

void CItmPropArray::Add(LPCSTR text) {
  Splice(GetDataLength(), 0, text ? text : "");
  ++m_nCount;
}

// Only positions of existing texts are accepted, so an empty array takes its first text through
// Add.
void CItmPropArray::InsertAt(int i, LPCSTR text) {
  bool inside = i >= 0 && i < m_nCount;
  KVT_ASSERT(inside, "stsitm");
  if (!inside) return;
  Splice(Offset(i), 0, text ? text : "");
  ++m_nCount;
}

void CItmPropArray::RemoveAt(int i) {
  bool inside = i >= 0 && i < m_nCount;
  KVT_ASSERT(inside, "stsitm");
  if (!inside) return;
  int offset = Offset(i);
  // The null text makes Splice close the gap without inserting anything, whereas an empty text
  // would leave a zero byte that counts as a value.
  Splice(offset, static_cast<int>(std::strlen(m_pData.get() + offset)) + 1, nullptr);
  --m_nCount;
}

void CItmPropArray::RemoveAll() {
  m_pData.reset();
  m_nCount = 0;
  m_nCapacity = 0;
}

void CItmPropArray::Copy(const CItmPropArray& other) {
  if (this == &other) return;
  // The buffer only grows here. A larger one is kept, and bytes behind the copied part do not
  // matter because the count bounds what is read.
  if (m_nCapacity < other.m_nCapacity) Reallocate(other.m_nCapacity);
  if (other.m_nCapacity > 0) std::memcpy(m_pData.get(), other.m_pData.get(), static_cast<size_t>(other.m_nCapacity));
  m_nCount = other.m_nCount;
}

void CItmPropArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kValuesSchema << static_cast<LONG>(m_nCount);
    // An empty array stores no length at all, and the loader returns at the same point when the
    // count is not positive.
    if (m_nCount > 0) {
      LONG length = GetDataLength();
      ar << length;
      ar.Write(m_pData.get(), static_cast<UINT>(length));
    }
    return;
  }
  WORD schema = 0;
  ar >> schema;
  if (schema > kValuesSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  LONG count = 0;
  ar >> count;
  RemoveAll();
  if (count <= 0) return;
  LONG length = 0;
  ar >> length;
  if (length < 0) AfxThrowArchiveException(CArchiveException::genericException);
  // Comes before Reallocate, so that the stored length is put to the archive before memory is
  // taken for it.
  ar.EnsureAvailable(static_cast<ULONGLONG>(length));
  if (length > 0) {
    Reallocate(length);
    ar.Read(m_pData.get(), static_cast<UINT>(length));
  }
  // Only texts that the buffer holds are counted; an unended last text is ended in one more byte.
  int stored = static_cast<int>(std::count(m_pData.get(), m_pData.get() + length, '\0'));
  if (length > 0 && m_pData[length - 1] != '\0') {
    Reallocate(length + 1);
    ++stored;
  }
  // If the stream claims 5 texts but its bytes hold 3, the count becomes 3. If it claims 2 and
  // holds 3, the third is ignored.
  m_nCount = std::min(count, stored);
}

// ---- CStatusItem ----

CStatusItem::CStatusItem() = default;

CStatusItem::CStatusItem(CStatusGroup* group, LONG beginSample, CSDateTime beginTime, LONG endSample,
                         CSDateTime endTime, LPCSTR channel, LPCSTR name, LPCSTR comments, COLORREF color,
                         UINT visibility)
    : m_pGroup(group),
      m_nBeginSample(beginSample),
      m_dtBegin(beginTime),
      m_nEndSample(endSample),
      m_dtEnd(endTime),
      m_strChannel(channel),
      m_strName(name),
      m_strComments(comments),
      m_color(color),
      m_nVisibility(visibility) {
  // Gives the event one empty value for each key of the group; a null group has no keys and leaves
  // the array empty.
  m_values.SetSize(GetNumProperties(), CItmPropArray::kGrowBy);
}

CStatusItem::~CStatusItem() = default;

CStatusItem& CStatusItem::operator=(const CStatusItem& other) {
  if (this == &other) return *this;
  // Both events then point to the same group object, while the values are copied into a buffer of
  // their own.
  m_pGroup = other.m_pGroup;
  m_nBeginSample = other.m_nBeginSample;
  m_dtBegin = other.m_dtBegin;
  m_nEndSample = other.m_nEndSample;
  m_dtEnd = other.m_dtEnd;
  m_strChannel = other.m_strChannel;
  m_strName = other.m_strName;
  m_strComments = other.m_strComments;
  m_color = other.m_color;
  m_nVisibility = other.m_nVisibility;
  m_values.Copy(other.m_values);
  return *this;
}

// Samples and times are set separately and neither is computed from the other, so a caller that
// moves an event has to update both.
void CStatusItem::SetSampleRange(LONG beginSample, LONG endSample) {
  m_nBeginSample = beginSample;
  m_nEndSample = endSample;
}

void CStatusItem::SetTimeRange(CSDateTime beginTime, CSDateTime endTime) {
  m_dtBegin = beginTime;
  m_dtEnd = endTime;
}

void CStatusItem::SetGroup(CStatusGroup* group) {
  m_pGroup = group;
  // Existing values are kept by position, not matched by key: value 0 now belongs to the new
  // group's key 0. Surplus values are dropped and missing ones added empty.
  m_values.SetSize(GetNumProperties(), CItmPropArray::kGrowBy);
}

int CStatusItem::GetNumProperties() const { return m_pGroup ? m_pGroup->GetNumProperties() : 0; }

bool CStatusItem::CheckIndex(int i) const {
  bool inside = i >= 0 && i < GetNumProperties();
  KVT_ASSERT(inside, "stsitm");
  return inside;
}

LPCSTR CStatusItem::GetPropertyKeyAt(int i) const {
  if (!m_pGroup || !CheckIndex(i)) return "";
  return m_pGroup->GetPropertyKeyAt(i);
}

LPCSTR CStatusItem::GetPropertyValueAt(int i) const {
  if (!m_pGroup || !CheckIndex(i)) return "";
  // Values read from a file may be fewer than the group's keys.
  return i < m_values.GetSize() ? m_values.GetAt(i) : "";
}

// An unknown key quietly gives an empty text here, whereas the setter by key reports it.
LPCSTR CStatusItem::GetPropertyValueAt(LPCSTR key) const {
  if (!m_pGroup || !key) return "";
  for (int i = 0; i < m_pGroup->GetNumProperties(); ++i)
    if (m_pGroup->GetPropertyKeyAt(i).CompareNoCase(key) == 0) return i < m_values.GetSize() ? m_values.GetAt(i) : "";
  return "";
}

void CStatusItem::SetPropertyValueAt(int i, LPCSTR value) {
  if (!m_pGroup || !CheckIndex(i)) return;
  // An event loaded with fewer values than keys is filled up first; otherwise SetAt would reject
  // the index and the value would be lost.
  if (i >= m_values.GetSize()) m_values.SetSize(GetNumProperties(), CItmPropArray::kGrowBy);
  m_values.SetAt(i, value);
}

void CStatusItem::SetPropertyValueAt(LPCSTR key, LPCSTR value) {
  if (!m_pGroup) return;
  for (int i = 0; key && i < m_pGroup->GetNumProperties(); ++i) {
    if (m_pGroup->GetPropertyKeyAt(i).CompareNoCase(key) == 0) {
      SetPropertyValueAt(i, value);
      return;
    }
  }
  // Reached for an unknown or null key; an event without a group has already returned without a
  // report.
  KVT_ASSERT(false, "stsitm");
}

void CStatusItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kItemSchema;
    // The archive writes an object in full the first time and a back-reference after that, so the
    // groups must be stored before their events for the loading below to accept them.
    ar << m_pGroup;
    ar << m_nBeginSample << m_dtBegin << m_nEndSample << m_dtEnd;
    ar << m_strChannel << m_strName << m_strComments;
    ar << m_color << m_nVisibility;
    m_values.Serialize(ar);
    return;
  }

  WORD schema = 0;
  ar >> schema;
  if (schema > kItemSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  // The group is one of the file's groups, written before (a back-reference); a new group would be owned
  // by nobody, and fails the read.
  m_pGroup = static_cast<CStatusGroup*>(COwnerReference(ar, this, RUNTIME_CLASS(CStatusGroup)).Get());
  ar >> m_nBeginSample >> m_dtBegin >> m_nEndSample >> m_dtEnd;
  if (schema >= 2) {
    ar >> m_strChannel;
  } else {
    // Only the label is kept; the index is read to get past it in the stream.
    short index = 0;
    m_strChannel = ReadOldMontageChannel(ar, index, m_pStreamMontage);
  }
  ar >> m_strName >> m_strComments;
  if (schema >= 3) {
    ar >> m_color >> m_nVisibility;
  } else {
    // Uses the group read above, which is why the group has to come first.
    m_color = m_pGroup ? m_pGroup->GetGroupColor() : 0;
    m_nVisibility = 1;
  }
  if (schema >= 4) {
    m_values.Serialize(ar);
    return;
  }
  // Older events stored their values as a text array.
  CStringArray values;
  values.Serialize(ar);
  // SetSize keeps the texts already there, so values held before loading must go first.
  m_values.RemoveAll();
  m_values.SetSize(static_cast<int>(values.GetSize()), CItmPropArray::kGrowBy);
  for (int i = 0; i < m_values.GetSize(); ++i) m_values.SetAt(i, values.GetAt(i));
}

// ---- CStatusItemArray ----

namespace {

// Begin first, then end; only the numbers count.
int CompareRanges(LONG begin1, LONG end1, LONG begin2, LONG end2) {
  // Compares instead of subtracting, which could overflow for values far apart. The range 100 to
  // 200 comes before 100 to 300, and both come before 150 to 160.
  if (begin1 != begin2) return begin1 < begin2 ? -1 : 1;
  if (end1 != end2) return end1 < end2 ? -1 : 1;
  return 0;
}

const CStatusItem* AsItem(const CObject* element) {
  bool item = element && element->IsKindOf(RUNTIME_CLASS(CStatusItem));
  KVT_ASSERT(item, "stsitm");
  return item ? static_cast<const CStatusItem*>(element) : nullptr;
}

}  // namespace

// Compares a bare sample range with an event, so a search needs no temporary event. It shares
// CompareRanges with the overload below; if the two differed, searches would not match the sorted
// order.
int CStatusItemArray::Compare(const void* key, const CObject* element) const {
  const Key* range = static_cast<const Key*>(key);
  const CStatusItem* item = AsItem(element);
  if (!range || !item) return 0;
  return CompareRanges(range->beginSample, range->endSample, item->GetBeginSample(), item->GetEndSample());
}

int CStatusItemArray::Compare(const CObject* first, const CObject* second) const {
  const CStatusItem* item1 = AsItem(first);
  const CStatusItem* item2 = AsItem(second);
  // Null or foreign elements are reported by AsItem and count as equal. Events with the same range
  // are equal too, whatever their channel or name.
  if (!item1 || !item2) return 0;
  return CompareRanges(item1->GetBeginSample(), item1->GetEndSample(), item2->GetBeginSample(), item2->GetEndSample());
}
