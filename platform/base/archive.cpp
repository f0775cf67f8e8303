#include "platform/base/archive.h"

#include <algorithm>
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

}  // namespace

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

void CArchive::CheckLoading() {
  if (!m_pFile) ThrowArchive(CArchiveException::genericException);
  if (!IsLoading()) ThrowArchive(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() {
  if (!m_pFile) ThrowArchive(CArchiveException::genericException);
  if (IsLoading()) ThrowArchive(CArchiveException::readOnly);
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

template <typename T>
void CArchive::Put(T value) {
  CheckStoring();
  if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T)) WriteBuffer();
  std::memcpy(m_lpBufCur, &value, sizeof(T));
  m_lpBufCur += sizeof(T);
}

template <typename T>
T CArchive::Get() {
  CheckLoading();
  if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T)) FillBuffer(sizeof(T));
  T value;
  std::memcpy(&value, m_lpBufCur, sizeof(T));
  m_lpBufCur += sizeof(T);
  return value;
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

void CArchive::Write(const void* buffer, UINT count) {
  CheckStoring();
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

CArchive& CArchive::operator<<(BYTE value) { Put(value); return *this; }
CArchive& CArchive::operator<<(WORD value) { Put(value); return *this; }
CArchive& CArchive::operator<<(LONG value) { Put(value); return *this; }
CArchive& CArchive::operator<<(DWORD value) { Put(value); return *this; }
CArchive& CArchive::operator<<(float value) { Put(value); return *this; }
CArchive& CArchive::operator<<(double value) { Put(value); return *this; }
CArchive& CArchive::operator<<(LONGLONG value) { Put(value); return *this; }
CArchive& CArchive::operator<<(ULONGLONG value) { Put(value); return *this; }
CArchive& CArchive::operator<<(LPCSTR text) { return *this << CString(text); }

CArchive& CArchive::operator>>(BYTE& value) { value = Get<BYTE>(); return *this; }
CArchive& CArchive::operator>>(WORD& value) { value = Get<WORD>(); return *this; }
CArchive& CArchive::operator>>(LONG& value) { value = Get<LONG>(); return *this; }
CArchive& CArchive::operator>>(DWORD& value) { value = Get<DWORD>(); return *this; }
CArchive& CArchive::operator>>(float& value) { value = Get<float>(); return *this; }
CArchive& CArchive::operator>>(double& value) { value = Get<double>(); return *this; }
CArchive& CArchive::operator>>(LONGLONG& value) { value = Get<LONGLONG>(); return *this; }
CArchive& CArchive::operator>>(ULONGLONG& value) { value = Get<ULONGLONG>(); return *this; }
CArchive& CArchive::operator>>(char& value) { value = static_cast<char>(Get<BYTE>()); return *this; }
CArchive& CArchive::operator>>(signed char& value) { value = static_cast<signed char>(Get<BYTE>()); return *this; }
CArchive& CArchive::operator>>(short& value) { value = static_cast<short>(Get<WORD>()); return *this; }
CArchive& CArchive::operator>>(bool& value) { value = Get<BYTE>() != 0; return *this; }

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

CArchive& operator<<(CArchive& ar, const CString& text) {
  CArchive::WriteStringLength(ar, static_cast<DWORD_PTR>(text.GetLength()));
  ar.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
  return ar;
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

DWORD CArchive::NextStoreIndex() {
  if (m_nMapCount > kMaxMapCount) ThrowArchive(CArchiveException::badIndex);
  return m_nMapCount++;
}

void CArchive::AddLoaded(const Loaded& entry) {
  if (m_loadArray.size() > kMaxMapCount) ThrowArchive(CArchiveException::badIndex);
  m_loadArray.push_back(entry);
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass) {
  CheckStoring();
  if (!runtimeClass) AfxThrowInvalidArgException();
  auto it = m_storeMap.find(runtimeClass);
  if (it != m_storeMap.end()) {
    DWORD index = it->second;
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
  m_storeMap[runtimeClass] = NextStoreIndex();
}

void CArchive::WriteObject(const CObject* object) {
  CheckStoring();
  if (!object) {
    *this << kNullTag;
    return;
  }
  auto it = m_storeMap.find(object);
  if (it != m_storeMap.end()) {
    DWORD index = it->second;
    if (index < kBigObjectTag)
      *this << static_cast<WORD>(index);
    else
      *this << kBigObjectTag << index;
    return;
  }
  WriteClass(object->GetRuntimeClass());
  // Mapped before its data, so that references to it from inside its own data are back-references.
  m_storeMap[object] = NextStoreIndex();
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
    if (!m_storeMap.count(object)) m_storeMap[object] = NextStoreIndex();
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
