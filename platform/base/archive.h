// CArchive: the suite's object stream, read and written byte for byte.
//
// Layout (all little-endian, no padding): primitive items; counts (WORD, or WORD 0xFFFF + DWORD); texts
// (length prefix BYTE / 0xFF + WORD / 0xFF 0xFFFF + DWORD, then Windows-1252 bytes; a reader also accepts
// 16-bit texts after 0xFF 0xFFFE); object references with class descriptions and back-references, classes
// and objects sharing one sequence of indices starting at 1 (0 is the null object).
//
// Every failure raises CArchiveException (generic 1, read-only 2, end of file 3, write-only 4, bad index 5,
// bad class 6, bad schema 7); failures of the file underneath raise its CFileException.
// Lengths and counts read from a stream are checked against what the file can still hold, so a damaged
// file fails with end of file instead of asking for memory it never stored.
//
// An archive is used by one thread at a time. After a failure the stream position is undefined: the
// archive should only be closed or aborted.
#pragma once

#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/base/object.h"

class CFile;

// The operators below rely on these identities: `int` goes out as LONG and `unsigned` as DWORD (4 bytes),
// with no second overload that could make `ar << 5` ambiguous; 64-bit values need LONGLONG/ULONGLONG.
static_assert(std::is_same_v<LONG, int> && std::is_same_v<DWORD, UINT>, "LONG must be int, DWORD unsigned int");
static_assert(std::endian::native == std::endian::little, "the stream is little-endian and copied as it lies");

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // The file must stay open for the archive's lifetime. Every archive of the suite uses 4096 bytes; sizes
  // below 128 are raised to 128 (a caller's buffer smaller than that is then not used).
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  // Closes the archive unless it was closed, aborted, or opened with bNoFlushOnDelete. A failure to write
  // out the buffer here is lost: call Close() to see it.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  // A storing archive writes out its buffer; a loading one seeks the file back over what it read ahead (the
  // file is positioned after the last byte consumed). The file stays open.
  void Close();
  // Detaches from the file without writing or throwing.
  void Abort();
  // As Close(), but the archive stays usable.
  void Flush();

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsBufferEmpty() const { return m_lpBufCur == (IsLoading() ? m_lpBufMax : m_lpBufStart); }
  // Null once the archive is closed or aborted.
  CFile* GetFile() const { return m_pFile; }

  // Raw blocks. Read returns the number of bytes obtained (short only at the end of the file).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count) {
    CheckStoring();
    if (count <= static_cast<size_t>(m_lpBufMax - m_lpBufCur)) {
      std::memcpy(m_lpBufCur, buffer, count);
      m_lpBufCur += count;
    } else {
      WriteThrough(buffer, count);
    }
  }

  // Throws end of file (3) when fewer than `bytes` bytes are left to read (buffered plus the rest of the
  // file). Readers call it with the size a count or length announces, before allocating for it.
  void EnsureAvailable(ULONGLONG bytes);

  // Primitive items. int and UINT are LONG and DWORD (4 bytes), short is a WORD, char a BYTE.
  // They are inline: an event list or a montage writes and reads thousands of them, and a call per value
  // cost more than the copy.
  CArchive& operator<<(BYTE value) { Put(value); return *this; }
  CArchive& operator<<(WORD value) { Put(value); return *this; }
  CArchive& operator<<(LONG value) { Put(value); return *this; }
  CArchive& operator<<(DWORD value) { Put(value); return *this; }
  CArchive& operator<<(float value) { Put(value); return *this; }
  CArchive& operator<<(double value) { Put(value); return *this; }
  CArchive& operator<<(LONGLONG value) { Put(value); return *this; }
  CArchive& operator<<(ULONGLONG value) { Put(value); return *this; }
  CArchive& operator<<(char value) { return *this << static_cast<BYTE>(value); }
  CArchive& operator<<(signed char value) { return *this << static_cast<BYTE>(value); }
  CArchive& operator<<(short value) { return *this << static_cast<WORD>(value); }
  CArchive& operator<<(bool value) { return *this << static_cast<BYTE>(value ? 1 : 0); }
  // A C string goes out as a text; without this it would silently convert to bool.
  CArchive& operator<<(LPCSTR text);
  CArchive& operator>>(BYTE& value) { value = Get<BYTE>(); return *this; }
  CArchive& operator>>(WORD& value) { value = Get<WORD>(); return *this; }
  CArchive& operator>>(LONG& value) { value = Get<LONG>(); return *this; }
  CArchive& operator>>(DWORD& value) { value = Get<DWORD>(); return *this; }
  CArchive& operator>>(float& value) { value = Get<float>(); return *this; }
  CArchive& operator>>(double& value) { value = Get<double>(); return *this; }
  CArchive& operator>>(LONGLONG& value) { value = Get<LONGLONG>(); return *this; }
  CArchive& operator>>(ULONGLONG& value) { value = Get<ULONGLONG>(); return *this; }
  CArchive& operator>>(char& value) { value = static_cast<char>(Get<BYTE>()); return *this; }
  CArchive& operator>>(signed char& value) { value = static_cast<signed char>(Get<BYTE>()); return *this; }
  CArchive& operator>>(short& value) { value = static_cast<short>(Get<WORD>()); return *this; }
  CArchive& operator>>(bool& value) { value = Get<BYTE>() != 0; return *this; }

  // Counts of the collections. ReadCount fails with end of file when the count exceeds the bytes left,
  // since every element takes at least one byte; a collection still checks count * element size.
  void WriteCount(DWORD_PTR count);
  DWORD_PTR ReadCount();

  // Texts. A 16-bit text in the stream is converted to Windows-1252 (characters it lacks become '?').
  friend CArchive& operator<<(CArchive& ar, const CString& text) {
    DWORD_PTR length = static_cast<DWORD_PTR>(text.GetLength());
    if (length < 0xFF)
      ar << static_cast<BYTE>(length);
    else
      WriteStringLength(ar, length);
    ar.Write(text.GetString(), static_cast<UINT>(length));
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, CString& text);
  // Lengths up to 0xFFFFFFFF; a longer one fails with generic (1).
  static void WriteStringLength(CArchive& ar, DWORD_PTR length);
  // The length of the text that follows; *unicode (may be null) tells whether it counts 16-bit units.
  static DWORD_PTR ReadStringLength(CArchive& ar, bool* unicode);

  // Object references. Writing a class that cannot be stored (no schema, or a name of 64 or more
  // characters) fails with bad class (6).
  void WriteObject(const CObject* object);
  // Reads a reference; with an expected class, an object of another class fails with bad class. A new
  // object belongs to the caller; a back-reference returns the object read earlier (owned as before).
  // When a new object's data fails to read, the object is deleted and forgotten by the archive, together
  // with the objects read while reading it (they belonged to it).
  CObject* ReadObject(const CRuntimeClass* expected);
  friend CArchive& operator<<(CArchive& ar, const CObject* object) {
    ar.WriteObject(object);
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, CObject*& object) {
    object = ar.ReadObject(nullptr);
    return ar;
  }

  // Class tags alone. ReadClass returns null for an object tag when objectTag is given (the tag is stored
  // there) and fails with bad index otherwise; *schema receives the stored class schema.
  void WriteClass(const CRuntimeClass* runtimeClass);
  CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, UINT* schema = nullptr,
                           DWORD* objectTag = nullptr);
  void SerializeClass(const CRuntimeClass* runtimeClass);

  // The stored schema of the object being read when its class is VERSIONABLE_SCHEMA; (UINT)-1 otherwise
  // or once asked.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }
  // Enters an object in the map without writing or reading it, so that later references to it are
  // back-references.
  void MapObject(const CObject* object);

  // The document the stream belongs to, for objects that need it while loading (not owned).
  void* m_pDocument = nullptr;

 private:
  struct Loaded {
    CObject* object;              // null for a class, or for an object forgotten after a failed read
    CRuntimeClass* runtimeClass;  // null for an object
    UINT schema;                  // stored class schema of a class entry
  };

  // Storing: the objects and classes written so far, each with its index (archive.cpp).
  class StoreMap;

  // The mode and state are checked in line for every value; only raising the failure is out of line.
  void CheckLoading() {
    if (!m_pFile || !(m_nMode & load)) [[unlikely]]
      ThrowNotLoading();
  }
  void CheckStoring() {
    if (!m_pFile || (m_nMode & load)) [[unlikely]]
      ThrowNotStoring();
  }
  [[noreturn]] void ThrowNotLoading();
  [[noreturn]] void ThrowNotStoring();
  void FillBuffer(UINT needed);
  void WriteBuffer();
  // Write() for a block that does not fit in what is left of the buffer.
  void WriteThrough(const void* buffer, UINT count);
  template <typename T>
  void Put(T value) {
    CheckStoring();
    if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T)) [[unlikely]]
      WriteBuffer();
    std::memcpy(m_lpBufCur, &value, sizeof(T));
    m_lpBufCur += sizeof(T);
  }
  template <typename T>
  T Get() {
    CheckLoading();
    if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T)) [[unlikely]]
      FillBuffer(sizeof(T));
    T value;
    std::memcpy(&value, m_lpBufCur, sizeof(T));
    m_lpBufCur += sizeof(T);
    return value;
  }
  [[noreturn]] void ThrowArchive(int cause);
  // Gives an object or class that is not stored yet the next index.
  DWORD MapStored(const void* key);
  void AddLoaded(const Loaded& entry);

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<BYTE> m_ownBuffer;
  UINT m_nBufSize;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;  // loading: end of the bytes read ahead; storing: end of the buffer
  UINT m_nObjectSchema = static_cast<UINT>(-1);
  UINT m_nDepth = 0;  // objects being read inside one another

  // Storing: identity of an object or class -> index. Loading: index -> object or class (index 0 is the
  // null object).
  std::unique_ptr<StoreMap> m_storeMap;  // made at the first object or class stored
  std::vector<Loaded> m_loadArray;
};

// Elements of the typed collections: plain elements as raw bytes, elements with their own writer
// (texts) one by one.
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* elements, DWORD_PTR count);
template <>
void SerializeElements<CString>(CArchive& ar, CString* elements, DWORD_PTR count);

template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* elements, DWORD_PTR count) {
  // Plain elements are stored as they lie in memory, little-endian, in chunks so that a count larger than
  // 32 bits of bytes cannot overflow.
  DWORD_PTR remaining = count * sizeof(TYPE);
  BYTE* p = reinterpret_cast<BYTE*>(elements);
  while (remaining > 0) {
    UINT chunk = remaining > 0x40000000 ? 0x40000000u : static_cast<UINT>(remaining);
    if (ar.IsStoring())
      ar.Write(p, chunk);
    else
      ar.Read(p, chunk);
    p += chunk;
    remaining -= chunk;
  }
}
