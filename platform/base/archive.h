// CArchive: the suite's object stream, read and written byte for byte.
//
// Layout (all little-endian, no padding): primitive items; counts (WORD, or WORD 0xFFFF + DWORD); texts
// (length prefix BYTE / 0xFF + WORD / 0xFF 0xFFFF + DWORD, then Windows-1252 bytes; a reader also accepts
// 16-bit texts after 0xFF 0xFFFE); object references with class descriptions and back-references, classes
// and objects sharing one sequence of indices starting at 1 (0 is the null object).
//
// Every failure raises CArchiveException (generic 1, read-only 2, end of file 3, write-only 4, bad index 5,
// bad class 6, bad schema 7, buffer full 8); failures of the file underneath raise its CFileException.
// Lengths and counts read from a stream are checked against what the file can still hold, so a damaged
// file fails with end of file instead of asking for memory it never stored.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/base/object.h"

class CFile;

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // The file must stay open for the archive's lifetime. Every archive of the suite uses 4096 bytes.
  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  // A storing archive writes out its buffer; a loading one gives back what it read ahead (the file is
  // positioned after the last byte consumed).
  void Close();
  // Closes without writing or throwing.
  void Abort();
  void Flush();

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsBufferEmpty() const;
  CFile* GetFile() const { return m_pFile; }

  // Raw blocks. Read returns the number of bytes obtained (short only at the end of the file).
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);

  // Primitive items.
  CArchive& operator<<(BYTE value);
  CArchive& operator<<(WORD value);
  CArchive& operator<<(LONG value);
  CArchive& operator<<(DWORD value);
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  CArchive& operator<<(char value) { return *this << static_cast<BYTE>(value); }
  CArchive& operator<<(signed char value) { return *this << static_cast<BYTE>(value); }
  CArchive& operator<<(short value) { return *this << static_cast<WORD>(value); }
  CArchive& operator<<(bool value) { return *this << static_cast<BYTE>(value ? 1 : 0); }
  CArchive& operator<<(LONGLONG value);
  CArchive& operator<<(ULONGLONG value);
  CArchive& operator>>(BYTE& value);
  CArchive& operator>>(WORD& value);
  CArchive& operator>>(LONG& value);
  CArchive& operator>>(DWORD& value);
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(char& value);
  CArchive& operator>>(signed char& value);
  CArchive& operator>>(short& value);
  CArchive& operator>>(bool& value);
  CArchive& operator>>(LONGLONG& value);
  CArchive& operator>>(ULONGLONG& value);

  // Counts of the collections.
  void WriteCount(DWORD_PTR count);
  DWORD_PTR ReadCount();

  // Texts.
  friend CArchive& operator<<(CArchive& ar, const CString& text);
  friend CArchive& operator>>(CArchive& ar, CString& text);
  static void WriteStringLength(CArchive& ar, DWORD_PTR length);
  // The length of the text that follows; *unicode tells whether it counts 16-bit units.
  static DWORD_PTR ReadStringLength(CArchive& ar, bool* unicode);

  // Text lines (no length prefix): WriteString writes the bytes as they are; ReadString reads up to and
  // without the line break ("\r\n" or "\n"), FALSE at the end of the file with nothing read.
  void WriteString(LPCSTR text);
  BOOL ReadString(CString& text);

  // Object references.
  void WriteObject(const CObject* object);
  // Reads a reference; with an expected class, an object of another class fails with bad class.
  // A new object belongs to the caller.
  CObject* ReadObject(const CRuntimeClass* expected);
  friend CArchive& operator<<(CArchive& ar, const CObject* object) {
    ar.WriteObject(object);
    return ar;
  }
  friend CArchive& operator>>(CArchive& ar, CObject*& object) {
    object = ar.ReadObject(nullptr);
    return ar;
  }

  // Class descriptions alone.
  void WriteClass(const CRuntimeClass* runtimeClass);
  CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, UINT* schema = nullptr, DWORD* objectTag = nullptr);
  void SerializeClass(const CRuntimeClass* runtimeClass);

  // The schema of the object being read when its class is VERSIONABLE_SCHEMA; (UINT)-1 otherwise or once
  // asked.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }
  // Enters an object in the map without writing or reading it, so that later references to it are
  // back-references.
  void MapObject(const CObject* object);

  // The document the stream belongs to, for objects that need it while loading (not owned).
  void* m_pDocument = nullptr;

 private:
  void FillBuffer(UINT needed);
  void CheckRemaining(ULONGLONG bytes);  // throws end of file when fewer bytes are left
  template <typename T>
  void Put(T value);
  template <typename T>
  T Get();
  void ThrowArchive(int cause);

  CFile* m_pFile;
  UINT m_nMode;
  std::vector<BYTE> m_buffer;
  UINT m_nBufSize;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  bool m_closed = false;
  UINT m_nObjectSchema = static_cast<UINT>(-1);

  // Storing: identity of an object or class -> index. Loading: index -> object or class.
  std::unordered_map<const void*, DWORD> m_storeMap;
  struct Loaded {
    CObject* object;
    CRuntimeClass* runtimeClass;
  };
  std::vector<Loaded> m_loadArray;  // index 0 is the null object
  DWORD m_nMapCount = 1;
};

// Elements of the typed collections: plain elements as raw bytes, elements with their own writer
// (texts, objects) one by one.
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
