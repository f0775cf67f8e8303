// Global memory blocks: the moveable memory that the clipboard and data exchange pass around.
//
// A block lives until GlobalFree; GMEM_MOVEABLE blocks are reached through GlobalLock, which counts
// locks (the address never changes here, but callers must not rely on that). GMEM_FIXED blocks are their
// own address. Handles are checked: a freed or foreign handle fails with ERROR_INVALID_HANDLE instead of
// touching memory. Thread-safe.
#pragma once

#include "platform/base/types.h"

typedef HANDLE HGLOBAL;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000

// New blocks are zero, with or without GMEM_ZEROINIT.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Resizes, keeping the contents (new bytes are zero); fails for locked moveable blocks.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL memory);
// TRUE while the block is still locked; FALSE with last error NO_ERROR when the last lock went, or with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL memory);
// Null on success, the handle when it fails.
HGLOBAL GlobalFree(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// The lock count in the low byte; GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL memory);
HGLOBAL GlobalHandle(LPCVOID memory);
