#include "platform/base/sharedfile.h"

IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes)
    : CMemFile(growBytes), m_allocFlags(allocFlags), m_growStep(growBytes) {}

// The base destructor would free the buffer with malloc's free: the block goes here, where Free is still ours.
CSharedFile::~CSharedFile() { Close(); }

HGLOBAL CSharedFile::Detach() {
  HGLOBAL memory = m_memory;
  if (memory) GlobalUnlock(memory);
  m_memory = nullptr;
  CMemFile::Detach();
  m_growBytes = m_growStep;
  return memory;
}

void CSharedFile::SetHandle(HGLOBAL memory) {
  Close();
  BYTE* data = static_cast<BYTE*>(GlobalLock(memory));
  if (!data) AfxThrowMemoryException();
  m_memory = memory;
  // A fixed attachment: the whole block is the content and the file cannot grow out of it.
  Attach(data, static_cast<UINT>(GlobalSize(memory)), 0);
}

void CSharedFile::Close() {
  if (m_memory && !m_autoDelete) {
    GlobalUnlock(m_memory);
    m_memory = nullptr;
  }
  CMemFile::Close();
  m_growBytes = m_growStep;
}

BYTE* CSharedFile::Alloc(SIZE_T bytes) {
  HGLOBAL memory = GlobalAlloc(m_allocFlags, bytes);
  BYTE* data = memory ? static_cast<BYTE*>(GlobalLock(memory)) : nullptr;
  if (!data) {
    if (memory) GlobalFree(memory);
    AfxThrowMemoryException();
  }
  m_memory = memory;
  return data;
}

BYTE* CSharedFile::Realloc(BYTE*, SIZE_T bytes) {
  GlobalUnlock(m_memory);
  HGLOBAL grown = GlobalReAlloc(m_memory, bytes, GMEM_MOVEABLE);
  if (!grown) {
    GlobalLock(m_memory);
    AfxThrowMemoryException();
  }
  m_memory = grown;
  return static_cast<BYTE*>(GlobalLock(grown));
}

void CSharedFile::Free(BYTE*) {
  if (!m_memory) return;
  GlobalUnlock(m_memory);
  GlobalFree(m_memory);
  m_memory = nullptr;
}
