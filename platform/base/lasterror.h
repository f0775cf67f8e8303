// The system's last error: a Win32 error code per thread, with the numbers and texts the suite reports.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/base/types.h"

#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_BAD_FORMAT 11
#define ERROR_INVALID_ACCESS 12
#define ERROR_INVALID_DATA 13
#define ERROR_OUTOFMEMORY 14
#define ERROR_INVALID_DRIVE 15
#define ERROR_CURRENT_DIRECTORY 16
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_SEEK 25
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_LOCK_VIOLATION 33
#define ERROR_HANDLE_EOF 38
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_NOT_SUPPORTED 50
#define ERROR_BAD_NETPATH 53
#define ERROR_NETWORK_ACCESS_DENIED 65
#define ERROR_BAD_NET_NAME 67
#define ERROR_FILE_EXISTS 80
#define ERROR_CANNOT_MAKE 82
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BROKEN_PIPE 109
#define ERROR_OPEN_FAILED 110
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_DISK_FULL 112
#define ERROR_CALL_NOT_IMPLEMENTED 120
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BAD_PATHNAME 161
#define ERROR_BUSY 170
#define ERROR_ALREADY_EXISTS 183
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_MORE_DATA 234
#define WAIT_TIMEOUT 258
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_DIRECTORY 267
#define ERROR_NOT_OWNER 288
#define ERROR_TOO_MANY_POSTS 298
#define ERROR_PARTIAL_COPY 299
#define ERROR_INVALID_ADDRESS 487
#define ERROR_OPERATION_ABORTED 995
#define ERROR_IO_PENDING 997
#define ERROR_NOACCESS 998
#define ERROR_INVALID_FLAGS 1004
#define ERROR_FILE_INVALID 1006
#define ERROR_KEY_DELETED 1018
#define ERROR_NOT_FOUND 1168
#define ERROR_CANCELLED 1223
#define ERROR_CONNECTION_REFUSED 1225
#define ERROR_NOT_ALL_ASSIGNED 1300
#define ERROR_NONE_MAPPED 1332
#define ERROR_LOGON_FAILURE 1326
#define ERROR_NO_SUCH_USER 1317
#define ERROR_NO_SUCH_GROUP 1319
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_INVALID_THREAD_ID 1444
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_TIMEOUT 1460
#define ERROR_DEVICE_NOT_CONNECTED 1167
#define ERROR_NOT_ENOUGH_QUOTA 1816

DWORD GetLastError();
void SetLastError(DWORD error);

namespace platform {

// The Win32 code for an errno value. For ENOENT the code depends on the path: 3 (path not found) when the
// folder that should hold the file does not exist, 2 (file not found) otherwise.
DWORD Win32ErrorFromErrno(int err, const char* nativePath = nullptr);
// Sets the last error from errno (and the path, as above) and returns the code set.
DWORD SetLastErrorFromErrno(int err, const char* nativePath = nullptr);

// The system's text for an error code, without a trailing line break ("Unknown error 1234." for codes the
// platform does not know).
std::string SystemErrorText(DWORD error);

}  // namespace platform

// The part of FormatMessage the suite uses: FORMAT_MESSAGE_FROM_SYSTEM into a caller's buffer, or into a
// buffer the call allocates (free it with LocalFree). Returns the number of characters written.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                    va_list* arguments);
void* LocalFree(void* memory);
// A block for LocalFree; LMEM_ZEROINIT zeroes it. Null when there is no memory.
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
void* LocalAlloc(UINT flags, size_t bytes);
