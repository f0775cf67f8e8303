#include "platform/base/globalmem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/lasterror.h"

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158
#endif

namespace {

struct Block {
  bool moveable = false;
  UINT locks = 0;
  std::unique_ptr<uint8_t[]> data;
  SIZE_T size = 0;
};

std::mutex g_globalMemMutex;
// Moveable blocks are known by their Block address, fixed ones by their data address.
std::unordered_map<HGLOBAL, std::unique_ptr<Block>>& Blocks() {
  static auto* blocks = new std::unordered_map<HGLOBAL, std::unique_ptr<Block>>;
  return *blocks;
}

Block* Find(HGLOBAL memory) {
  auto it = Blocks().find(memory);
  return it == Blocks().end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto block = std::make_unique<Block>();
  block->moveable = (flags & GMEM_MOVEABLE) != 0;
  block->size = bytes;
  // A zero-size allocation still gets an address, so that fixed blocks stay distinct. Zero with or without
  // GMEM_ZEROINIT: a block goes whole where it goes (the clipboard hands its every byte to other programs),
  // also the part its writer left unused, which must not carry whatever the process's memory held before.
  block->data.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]());
  if (!block->data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HGLOBAL handle = block->moveable ? static_cast<HGLOBAL>(block.get()) : static_cast<HGLOBAL>(block->data.get());
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  Blocks().emplace(handle, std::move(block));
  return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  Block* block = Find(memory);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (block->moveable && block->locks > 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const SIZE_T keep = std::min(bytes, block->size);
  std::memcpy(data.get(), block->data.get(), keep);
  if (bytes > keep) std::memset(data.get() + keep, 0, bytes - keep);
  if (block->moveable) {
    block->data = std::move(data);
    block->size = bytes;
    return memory;
  }
  // A fixed block is its address, so it moves to a new handle.
  auto node = Blocks().extract(memory);
  node.mapped()->data = std::move(data);
  node.mapped()->size = bytes;
  HGLOBAL handle = node.mapped()->data.get();
  node.key() = handle;
  Blocks().insert(std::move(node));
  return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  Block* block = Find(memory);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (block->moveable && block->locks < GMEM_LOCKCOUNT) ++block->locks;
  return block->data.get();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  Block* block = Find(memory);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!block->moveable || block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  if (Blocks().erase(memory) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  Block* block = Find(memory);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

UINT GlobalFlags(HGLOBAL memory) {
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  Block* block = Find(memory);
  return block ? block->locks : GMEM_INVALID_HANDLE;
}

HGLOBAL GlobalHandle(LPCVOID memory) {
  std::lock_guard<std::mutex> lock(g_globalMemMutex);
  for (auto& [handle, block] : Blocks())
    if (block->data.get() == memory) return handle;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}
