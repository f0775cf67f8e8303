// Sections of memory behind HANDLEs: CreateFileMapping, MapViewOfFile, UnmapViewOfFile. CloseHandle (sync.h)
// closes a section.
//
// Only sections without a file are offered (the "paging file" sections, for large blocks kept out of the
// heap): the file handle must be INVALID_HANDLE_VALUE and the section has no name; anything else fails with
// ERROR_NOT_SUPPORTED. A section is a memory file of this process, zero-filled, of the size given at its
// creation. Views stay valid after the section's handle is closed, until they are unmapped; two views of
// one section see the same bytes. Any thread may call these.
#pragma once

#include "platform/base/sync.h"
#include "platform/base/types.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu
// A view's offset that is not a multiple of the allocation granularity.
#define ERROR_MAPPED_ALIGNMENT 1132

// A section of the size (high and low 32 bits, not 0) with the protection PAGE_READWRITE or PAGE_READONLY.
// Null with the last error set on failure (ERROR_INVALID_PARAMETER for a size of 0 or another protection,
// ERROR_NOT_ENOUGH_MEMORY when the system has no room).
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCSTR name);
#define CreateFileMappingA CreateFileMapping
// Maps `bytes` of the section from the offset (0 bytes: to the section's end); the offset must be a
// multiple of 65,536 (ERROR_MAPPED_ALIGNMENT) and the view must lie within the section (ERROR_ACCESS_DENIED).
// FILE_MAP_WRITE (or FILE_MAP_ALL_ACCESS) maps for reading and writing and needs a PAGE_READWRITE section.
// Null with the last error set on failure.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow, SIZE_T bytes);
// The address must be one MapViewOfFile returned and not yet unmapped (else ERROR_INVALID_ADDRESS).
BOOL UnmapViewOfFile(LPCVOID baseAddress);
