#include "archivist/storage/kvtclipboard.h"

#include <cstring>
#include <unordered_map>

#include "platform/base/archive.h"
#include "platform/base/sharedfile.h"
#include "platform/ui/clipboard.h"

namespace {

constexpr UINT kBlockFlags = GMEM_DDESHARE | GMEM_MOVEABLE;
constexpr UINT kStep = 4096;

// A copy of the first `length` bytes of the block, exactly that long; null when there is no memory.
HGLOBAL CopyBlock(HGLOBAL block, SIZE_T length) {
  HGLOBAL copy = GlobalAlloc(kBlockFlags, length);
  if (!copy) return nullptr;
  if (length) std::memcpy(GlobalLock(copy), GlobalLock(block), length);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

}  // namespace

UINT KvtGetClipboardFormat(const CRuntimeClass* runtimeClass) {
  // Built on first use on the thread that owns the clipboard, and kept to the end of the process.
  static auto* formats = new std::unordered_map<const CRuntimeClass*, UINT>(10);
  auto found = formats->find(runtimeClass);
  if (found != formats->end()) return found->second;
  const UINT format = RegisterClipboardFormat(runtimeClass->m_lpszClassName);
  if (format) formats->emplace(runtimeClass, format);
  return format;
}

int KvtSetClipboardData(const CObject* object) {
  if (!object) return 0;
  CSharedFile file(kBlockFlags, kStep);
  {
    CArchive ar(&file, CArchive::store, kStep);
    try {
      ar.WriteObject(object);
      ar.Close();
    } catch (CException* e) {
      ar.Abort();
      e->Delete();
      return 0;
    }
  }
  const SIZE_T length = static_cast<SIZE_T>(file.GetLength());
  // The own class gets the file's block, which grew in steps; each base class an exact copy of the stream.
  HGLOBAL payload = file.Detach();
  if (!payload) return 0;
  for (const CRuntimeClass* runtimeClass = object->GetRuntimeClass(); runtimeClass;
       runtimeClass = runtimeClass->m_pBaseClass) {
    HGLOBAL next = nullptr;
    if (runtimeClass->m_pBaseClass) {
      next = CopyBlock(payload, length);
      if (!next) {
        GlobalFree(payload);
        return 0;
      }
    }
    // The clipboard owns what it accepted; what it refused, and the copies not yet handed over, go here.
    if (!SetClipboardData(KvtGetClipboardFormat(runtimeClass), payload)) {
      GlobalFree(payload);
      if (next) GlobalFree(next);
      return 0;
    }
    payload = next;
  }
  return 1;
}

CObject* KvtGetClipboardData(const CRuntimeClass* runtimeClass) {
  const UINT format = KvtGetClipboardFormat(runtimeClass);
  if (!format || !IsClipboardFormatAvailable(format)) return nullptr;
  HGLOBAL block = GetClipboardData(format);
  if (!block) return nullptr;
  CObject* object = nullptr;
  // The block is the clipboard's: the file only reads it and gives it back.
  CSharedFile file(kBlockFlags, kStep);
  try {
    file.SetHandle(block);
    CArchive ar(&file, CArchive::load, kStep);
    try {
      // The stream may come from any program of the user; a class other than the one asked for is refused
      // at its class record, before anything of it is made.
      object = ar.ReadObject(runtimeClass);
    } catch (CException*) {
      ar.Abort();
      throw;
    }
    ar.Abort();
  } catch (CException* e) {
    e->Delete();
    object = nullptr;
  }
  file.Detach();
  return object;
}
