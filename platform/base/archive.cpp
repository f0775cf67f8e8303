#include "platform/base/archive.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/encoding.h"
#include "platform/base/file.h"

namespace {

// Tags of an object reference.
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
// Indices given by one archive, classes and objects together.
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
// Class names are matched exactly and are shorter than this.
constexpr WORD kMaxClassNameLength = 64;
// Objects read inside one another. The suite nests a few levels; a hostile stream that nests every new
// object in the previous one must fail before the stack runs out.
constexpr UINT kMaxReadDepth = 1000;
constexpr UINT kMinBufferSize = 128;
// Entries the store map makes room for at its first entry: an event list or a montage with its
// electrodes. A larger stream doubles the table a few times.
constexpr size_t kStoreMapReserve = 1024;
constexpr size_t kBlockKeys = 1024;
// The most a thread keeps for its next store map: slots and key blocks for 16,384 entries (256 KB).
constexpr size_t kSpareSlots = 32768;
constexpr size_t kSpareBlocks = 16;

// The memory of the last store map a thread released, taken by the thread's next storing archive (the
// slots cleared, the key blocks as they are). A program that writes stream after stream then neither
// allocates the map again nor has the allocator hand its pages back to the system and fault them in anew,
// which cost more than the map's work. One spare per thread; an archive opened while another one on the
// same thread holds the spare allocates its own.
struct SpareStoreMemory {
  std::vector<DWORD> slots;  // all 0, or empty
  std::vector<std::unique_ptr<const void*[]>> blocks;
  ~SpareStoreMemory() { gone = true; }
  // Set once the thread's spare is destroyed at thread exit; an archive destroyed after it keeps nothing.
  static thread_local bool gone;
};
thread_local bool SpareStoreMemory::gone = false;
thread_local SpareStoreMemory t_spare;

}  // namespace

// The objects and classes a storing archive has written, each with its index (1, 2, ... in the order
// mapped). An open-addressing table of 32-bit slots (linear probing, at most half full) over the keys
// themselves, which lie in index order in blocks that never move. A slot holds an index (at most
// kMaxMapCount, 30 bits) and two bits of the key's hash, so that most slots of another key are passed
// without reading that key. An entry costs no allocation of its own, and the table stays small (10,000
// objects take 128 KB of slots and 80 KB of keys). The table is reserved at the first entry for the count a
// stream usually holds and doubles beyond it.
class CArchive::StoreMap {
 public:
  StoreMap() {
    if (!SpareStoreMemory::gone && !t_spare.slots.empty()) {
      m_slots.swap(t_spare.slots);
      m_blocks.swap(t_spare.blocks);
      SetSize(m_slots.size());
    } else {
      Rehash(kFirstSlots);
    }
  }

  ~StoreMap() {
    if (SpareStoreMemory::gone || !t_spare.slots.empty() || m_slots.size() > kSpareSlots) return;
    std::fill(m_slots.begin(), m_slots.end(), 0);
    m_blocks.resize(std::min(m_blocks.size(), kSpareBlocks));
    t_spare.slots.swap(m_slots);
    t_spare.blocks.swap(m_blocks);
  }
  StoreMap(const StoreMap&) = delete;
  StoreMap& operator=(const StoreMap&) = delete;

  // The index of a mapped object or class; 0 when it is not mapped.
  DWORD Find(const void* key) {
    // Objects of one class follow one another: the class found last is asked for again at once.
    if (key == m_lastKey) return m_lastIndex;
    uint64_t hash = Hash(key);
    DWORD tag = Tag(hash);
    for (size_t i = hash >> m_shift;; i = (i + 1) & m_mask) {
      DWORD slot = m_slots[i];
      if (slot == 0) return 0;
      if ((slot & kTagBits) == tag && Key(slot & kIndexBits) == key) {
        m_lastKey = key;
        m_lastIndex = slot & kIndexBits;
        return m_lastIndex;
      }
    }
  }

  // Maps a key that Find did not find to the next index (at most kMaxMapCount) and returns that index.
  // A failed allocation leaves the map as it was.
  DWORD Add(const void* key) {
    if (m_count == m_blocks.size() * kBlockKeys)
      m_blocks.push_back(std::make_unique_for_overwrite<const void*[]>(kBlockKeys));
    if ((m_count + 1) * 2 > m_slots.size()) Rehash(m_slots.size() * 2);
    DWORD index = static_cast<DWORD>(++m_count);
    Key(index) = key;
    Place(key, index);
    return index;
  }

  size_t Count() const { return m_count; }

 private:
  static constexpr DWORD kIndexBits = 0x3FFFFFFF;
  static constexpr DWORD kTagBits = ~kIndexBits;
  static_assert(kMaxMapCount <= kIndexBits);
  // The first table holds the reserved count at most half full.
  static constexpr size_t kFirstSlots = std::bit_ceil(kStoreMapReserve * 2);

  // Fibonacci hashing: objects lie at multiples of their alignment, and the multiply spreads those low
  // zero bits over the top bits, which pick the slot.
  static uint64_t Hash(const void* key) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
  }
  // Two bits from below the ones that pick the slot in any table of up to 2^32 slots.
  static DWORD Tag(uint64_t hash) { return static_cast<DWORD>(hash) & kTagBits; }
  const void*& Key(DWORD index) const { return m_blocks[(index - 1) / kBlockKeys][(index - 1) % kBlockKeys]; }
  void Place(const void* key, DWORD index) {
    uint64_t hash = Hash(key);
    size_t i = hash >> m_shift;
    while (m_slots[i]) i = (i + 1) & m_mask;
    m_slots[i] = index | Tag(hash);
  }
  void SetSize(size_t slots) {
    m_shift = 64 - std::countr_zero(slots);
    m_mask = slots - 1;
  }
  // Allocates before it changes anything.
  void Rehash(size_t slots) {
    std::vector<DWORD> table(slots, 0);
    m_slots.swap(table);
    SetSize(slots);
    for (DWORD index = 1; index <= m_count; ++index) Place(Key(index), index);
  }

  std::vector<DWORD> m_slots;  // index | tag, 0 when free; a power of two in size
  std::vector<std::unique_ptr<const void*[]>> m_blocks;  // key of index i at [(i - 1) / kBlockKeys]
  size_t m_count = 0;
  const void* m_lastKey = nullptr;  // the key found last, and its index
  DWORD m_lastIndex = 0;
  int m_shift = 64;   // 64 - log2(slots)
  size_t m_mask = 0;  // slots - 1
};

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer) : m_pFile(file), m_nMode(mode) {
  if (!file) AfxThrowInvalidArgException();
  if (bufferSize >= static_cast<int>(kMinBufferSize) && buffer) {
    m_nBufSize = static_cast<UINT>(bufferSize);
    m_lpBufStart = static_cast<BYTE*>(buffer);
  } else {
    m_nBufSize = std::max(kMinBufferSize, bufferSize > 0 ? static_cast<UINT>(bufferSize) : 0u);
    m_ownBuffer.resize(m_nBufSize);
    m_lpBufStart = m_ownBuffer.data();
  }
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
  if (IsLoading()) m_loadArray.push_back({nullptr, nullptr, 0});
}

CArchive::~CArchive() {
  if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    } catch (...) {
    }
  }
  m_pFile = nullptr;
}

void CArchive::Close() {
  if (!m_pFile) return;
  Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

void CArchive::Flush() {
  if (!m_pFile) ThrowArchive(CArchiveException::genericException);
  if (IsLoading()) {
    if (m_lpBufMax != m_lpBufCur) m_pFile->Seek(-static_cast<LONGLONG>(m_lpBufMax - m_lpBufCur), CFile::current);
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
  } else {
    WriteBuffer();
  }
}

void CArchive::ThrowArchive(int cause) {
  CString name;
  if (m_pFile) name = m_pFile->GetFilePath();
  AfxThrowArchiveException(cause, name.IsEmpty() ? nullptr : name.GetString());
}

void CArchive::ThrowNotLoading() {
  ThrowArchive(m_pFile ? CArchiveException::writeOnly : CArchiveException::genericException);
}

void CArchive::ThrowNotStoring() {
  ThrowArchive(m_pFile ? CArchiveException::readOnly : CArchiveException::genericException);
}

// Moves what is left to the front of the buffer and reads ahead until at least `needed` bytes are there.
void CArchive::FillBuffer(UINT needed) {
  UINT left = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
  if (left && m_lpBufCur != m_lpBufStart) std::memmove(m_lpBufStart, m_lpBufCur, left);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + left;
  while (left < needed) {
    UINT got = m_pFile->Read(m_lpBufMax, m_nBufSize - left);
    if (got == 0) ThrowArchive(CArchiveException::endOfFile);
    left += got;
    m_lpBufMax += got;
  }
}

void CArchive::WriteBuffer() {
  if (m_lpBufCur != m_lpBufStart) {
    UINT n = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
    m_lpBufCur = m_lpBufStart;
    m_pFile->Write(m_lpBufStart, n);
  }
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckLoading();
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_lpBufCur == m_lpBufMax) {
      UINT rest = count - done;
      if (rest >= m_nBufSize) {
        // Large blocks go straight from the file to the caller.
        UINT got = m_pFile->Read(out + done, rest);
        if (got == 0) break;
        done += got;
        continue;
      }
      m_lpBufCur = m_lpBufMax = m_lpBufStart;
      UINT got = m_pFile->Read(m_lpBufStart, m_nBufSize);
      if (got == 0) break;
      m_lpBufMax += got;
    }
    UINT n = std::min(count - done, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    std::memcpy(out + done, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
  }
  return done;
}

void CArchive::WriteThrough(const void* buffer, UINT count) {
  const BYTE* in = static_cast<const BYTE*>(buffer);
  while (count > 0) {
    UINT space = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (count <= space) {
      std::memcpy(m_lpBufCur, in, count);
      m_lpBufCur += count;
      return;
    }
    if (m_lpBufCur == m_lpBufStart) {
      m_pFile->Write(in, count);
      return;
    }
    std::memcpy(m_lpBufCur, in, space);
    m_lpBufCur += space;
    in += space;
    count -= space;
    WriteBuffer();
  }
}

void CArchive::EnsureAvailable(ULONGLONG bytes) {
  CheckLoading();
  ULONGLONG buffered = static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
  if (bytes <= buffered) return;
  ULONGLONG length = m_pFile->GetLength();
  ULONGLONG position = m_pFile->GetPosition();
  ULONGLONG inFile = length > position ? length - position : 0;
  if (bytes - buffered > inFile) ThrowArchive(CArchiveException::endOfFile);
}

CArchive& CArchive::operator<<(LPCSTR text) { return *this << CString(text); }

void CArchive::WriteCount(DWORD_PTR count) {
  if (count > 0xFFFFFFFFu) ThrowArchive(CArchiveException::genericException);
  if (count < 0xFFFF) {
    *this << static_cast<WORD>(count);
  } else {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
  }
}

DWORD_PTR CArchive::ReadCount() {
  WORD w;
  *this >> w;
  DWORD_PTR count = w;
  if (w == 0xFFFF) {
    DWORD d;
    *this >> d;
    count = d;
  }
  EnsureAvailable(count);
  return count;
}

void CArchive::WriteStringLength(CArchive& ar, DWORD_PTR length) {
  if (length < 0xFF) {
    ar << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else if (length <= 0xFFFFFFFFu) {
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
  } else {
    ar.ThrowArchive(CArchiveException::genericException);
  }
}

DWORD_PTR CArchive::ReadStringLength(CArchive& ar, bool* unicode) {
  if (unicode) *unicode = false;
  BYTE b;
  ar >> b;
  if (b < 0xFF) return b;
  WORD w;
  ar >> w;
  if (w == 0xFFFE) {
    // 16-bit text: the length follows again, counting 16-bit units.
    if (unicode) *unicode = true;
    ar >> b;
    if (b < 0xFF) return b;
    ar >> w;
  }
  if (w < 0xFFFF) return w;
  DWORD d;
  ar >> d;
  return d;
}

CArchive& operator>>(CArchive& ar, CString& text) {
  bool unicode = false;
  DWORD_PTR length = CArchive::ReadStringLength(ar, &unicode);
  ULONGLONG bytes = static_cast<ULONGLONG>(length) * (unicode ? 2 : 1);
  ar.EnsureAvailable(bytes);
  if (length > static_cast<DWORD_PTR>(INT_MAX)) ar.ThrowArchive(CArchiveException::genericException);
  if (!unicode) {
    std::string s(length, '\0');
    if (ar.Read(s.data(), static_cast<UINT>(length)) != length) ar.ThrowArchive(CArchiveException::endOfFile);
    text = CString(std::move(s));
  } else {
    std::u16string units(length, u'\0');
    if (ar.Read(units.data(), static_cast<UINT>(bytes)) != bytes) ar.ThrowArchive(CArchiveException::endOfFile);
    text = CString(platform::Utf16ToCp1252(units));
  }
  return ar;
}

DWORD CArchive::MapStored(const void* key) {
  if (!m_storeMap) m_storeMap = std::make_unique<StoreMap>();
  if (m_storeMap->Count() >= kMaxMapCount) ThrowArchive(CArchiveException::badIndex);
  return m_storeMap->Add(key);
}

void CArchive::AddLoaded(const Loaded& entry) {
  if (m_loadArray.size() > kMaxMapCount) ThrowArchive(CArchiveException::badIndex);
  m_loadArray.push_back(entry);
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass) {
  CheckStoring();
  if (!runtimeClass) AfxThrowInvalidArgException();
  if (DWORD index = m_storeMap ? m_storeMap->Find(runtimeClass) : 0) {
    if (index < kBigObjectTag)
      *this << static_cast<WORD>(kClassTag | index);
    else
      *this << kBigObjectTag << (kBigClassTag | index);
    return;
  }
  // A class the reader could not match or check must not reach the stream.
  size_t nameLength = std::strlen(runtimeClass->m_lpszClassName);
  if (runtimeClass->m_wSchema == 0xFFFF || nameLength >= kMaxClassNameLength)
    ThrowArchive(CArchiveException::badClass);
  *this << kNewClassTag << static_cast<WORD>(runtimeClass->m_wSchema & ~VERSIONABLE_SCHEMA)
        << static_cast<WORD>(nameLength);
  Write(runtimeClass->m_lpszClassName, static_cast<UINT>(nameLength));
  MapStored(runtimeClass);
}

void CArchive::WriteObject(const CObject* object) {
  CheckStoring();
  if (!object) {
    *this << kNullTag;
    return;
  }
  if (DWORD index = m_storeMap ? m_storeMap->Find(object) : 0) {
    if (index < kBigObjectTag)
      *this << static_cast<WORD>(index);
    else
      *this << kBigObjectTag << index;
    return;
  }
  WriteClass(object->GetRuntimeClass());
  // Mapped before its data, so that references to it from inside its own data are back-references.
  MapStored(object);
  const_cast<CObject*>(object)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, UINT* schema, DWORD* objectTag) {
  CheckLoading();
  WORD w;
  *this >> w;
  bool newClass = w == kNewClassTag;
  DWORD tag;
  if (w == kBigObjectTag)
    *this >> tag;
  else
    tag = (w & kClassTag) ? (kBigClassTag | (w & 0x7FFF)) : w;

  if (!(tag & kBigClassTag)) {
    if (!objectTag) ThrowArchive(CArchiveException::badIndex);
    *objectTag = tag;
    return nullptr;
  }

  CRuntimeClass* runtimeClass;
  UINT storedSchema;
  if (newClass) {
    WORD classSchema, nameLength;
    *this >> classSchema >> nameLength;
    char name[kMaxClassNameLength];
    if (nameLength >= kMaxClassNameLength || Read(name, nameLength) != nameLength ||
        std::memchr(name, '\0', nameLength))
      ThrowArchive(CArchiveException::badClass);
    name[nameLength] = '\0';
    runtimeClass = CRuntimeClass::FromName(name);
    if (!runtimeClass || runtimeClass->m_wSchema == 0xFFFF) ThrowArchive(CArchiveException::badClass);
    if (!(runtimeClass->m_wSchema & VERSIONABLE_SCHEMA) && classSchema != runtimeClass->m_wSchema)
      ThrowArchive(CArchiveException::badSchema);
    storedSchema = classSchema;
    AddLoaded({nullptr, runtimeClass, storedSchema});
  } else {
    DWORD index = tag & ~kBigClassTag;
    if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].runtimeClass)
      ThrowArchive(CArchiveException::badIndex);
    runtimeClass = m_loadArray[index].runtimeClass;
    storedSchema = m_loadArray[index].schema;
  }
  if (expected && !runtimeClass->IsDerivedFrom(expected)) ThrowArchive(CArchiveException::badClass);
  if (schema) *schema = storedSchema;
  return runtimeClass;
}

void CArchive::SerializeClass(const CRuntimeClass* runtimeClass) {
  if (IsStoring())
    WriteClass(runtimeClass);
  else
    ReadClass(runtimeClass);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
  UINT schema = 0;
  DWORD objectTag = 0;
  CRuntimeClass* runtimeClass = ReadClass(expected, &schema, &objectTag);
  if (!runtimeClass) {
    if (objectTag >= m_loadArray.size()) ThrowArchive(CArchiveException::badIndex);
    if (objectTag == 0) return nullptr;
    CObject* object = m_loadArray[objectTag].object;
    if (!object) ThrowArchive(CArchiveException::badIndex);
    if (expected && !object->IsKindOf(expected)) ThrowArchive(CArchiveException::badClass);
    return object;
  }

  if (m_nDepth >= kMaxReadDepth) ThrowArchive(CArchiveException::genericException);
  std::unique_ptr<CObject> object(runtimeClass->CreateObject());
  if (!object) ThrowArchive(CArchiveException::badClass);
  size_t first = m_loadArray.size();
  AddLoaded({object.get(), nullptr, 0});
  m_nObjectSchema = (runtimeClass->m_wSchema & VERSIONABLE_SCHEMA) ? schema : static_cast<UINT>(-1);
  ++m_nDepth;
  try {
    object->Serialize(*this);
  } catch (...) {
    // The object is deleted on the way out, and with it whatever it had read; none of them may be
    // returned by a later reference.
    --m_nDepth;
    for (size_t i = first; i < m_loadArray.size(); ++i) m_loadArray[i].object = nullptr;
    throw;
  }
  --m_nDepth;
  return object.release();
}

UINT CArchive::GetObjectSchema() {
  UINT schema = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);
  return schema;
}

void CArchive::MapObject(const CObject* object) {
  if (!object) return;
  if (IsStoring()) {
    if (!m_storeMap || !m_storeMap->Find(object)) MapStored(object);
  } else {
    AddLoaded({const_cast<CObject*>(object), nullptr, 0});
  }
}

template <>
void SerializeElements<CString>(CArchive& ar, CString* elements, DWORD_PTR count) {
  for (DWORD_PTR i = 0; i < count; ++i) {
    if (ar.IsStoring())
      ar << elements[i];
    else
      ar >> elements[i];
  }
}
