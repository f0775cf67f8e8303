/*
 * Keeps the Windows-style last error for each thread, translates errno values into Windows codes
 * and turns codes into English text. A failed system call goes through SetLastErrorFromErrno,
 * which maps the errno and stores the result for GetLastError; FormatMessage later looks the code
 * up in the text table. LocalAlloc and LocalFree sit on malloc and free, and FormatMessage's
 * allocated buffers come from the same heap, so LocalFree can release them.
 */
#include "platform/base/lasterror.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// One value per thread, so a failure elsewhere cannot overwrite the code between a failed call and
// its GetLastError. A new thread starts with 0, which is ERROR_SUCCESS.
thread_local DWORD t_lastError = 0;

struct ErrorText {
  DWORD code;
  const char* text;
};

// Searched from the top by SystemErrorText, so the order is free and the first entry for a code
// wins. The texts carry no line ending; FormatMessage adds it.
constexpr ErrorText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_ACCESS, "The access code is invalid."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_NETWORK_ACCESS_DENIED, "Network access is denied."},
    {ERROR_BAD_NET_NAME, "The network name cannot be found."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_OPEN_FAILED, "The system cannot open the device or file specified."},
    {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {WAIT_TIMEOUT, "The wait operation timed out."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
    {ERROR_PARTIAL_COPY, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_FILE_INVALID, "The volume for a file has been externally altered so that the opened file is no longer valid."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_NOT_FOUND, "Element not found."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_CONNECTION_REFUSED, "The remote computer refused the network connection."},
    {ERROR_NOT_ALL_ASSIGNED, "Not all privileges or groups referenced are assigned to the caller."},
    {ERROR_NO_SUCH_USER, "The specified account does not exist."},
    {ERROR_NO_SUCH_GROUP, "The specified group does not exist."},
    {ERROR_LOGON_FAILURE, "The user name or password is incorrect."},
    {ERROR_NONE_MAPPED, "No mapping between account names and security IDs was done."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
    {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
};

// Tells whether the folder that should hold path exists, which lets ENOENT be split into a missing
// file and a missing folder. "/a/b/c" tests "/a/b", while "c" and "/c" answer true without asking
// the file system.
bool FolderOfExists(const char* path) {
  std::string p(path);
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return true;  // relative to the current folder, which exists
  // The only slash is the root's. Cutting there would leave an empty string, for which stat fails
  // although the root exists.
  if (slash == 0) return true;
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder; a plain file in that
  // place does not.
  return ::stat(p.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
// Success does not reset the value in this code: FormatMessage leaves it as it was when it
// succeeds, so it means something only after a call has reported failure.
void SetLastError(DWORD error) { t_lastError = error; }

namespace platform {

// Maps by errno alone except for ENOENT, where nativePath refines the answer; it may be null. No
// errno other than 0 maps to ERROR_SUCCESS, so a failure cannot turn into success on the way.
DWORD Win32ErrorFromErrno(int err, const char* nativePath) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    // For "/tmp/none/x" with no folder "/tmp/none" the result is ERROR_PATH_NOT_FOUND; if the
    // folder is there and only x is missing, it is ERROR_FILE_NOT_FOUND. Without a path the file
    // is taken to be what is missing.
    case ENOENT: return nativePath && !FolderOfExists(nativePath) ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    // Opening a folder as a file is reported as denied access, as Windows does.
    case EISDIR: return ERROR_ACCESS_DENIED;
    // Both the limit of the process (EMFILE) and that of the whole system (ENFILE) give the same
    // code.
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    // A full disk, an exhausted quota and a file beyond the size limit all mean that the data
    // could not be stored, and callers see one code for them.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    // EAGAIN is what a non-blocking file lock reports when someone else holds it. On Linux
    // EWOULDBLOCK has the same value, so a separate case for it would not compile.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    // On Linux EOPNOTSUPP has the same value and is covered by this case.
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_GEN_FAILURE;
    default: return ERROR_GEN_FAILURE;
  }
}

// Takes the errno as an argument, so the caller can save it before clean-up calls change it.
// Looking up the folder for ENOENT may itself change errno, so errno should not be read again
// afterwards. The code is also returned, for callers that hand it on directly.
DWORD SetLastErrorFromErrno(int err, const char* nativePath) {
  DWORD code = Win32ErrorFromErrno(err, nativePath);
  SetLastError(code);
  return code;
}

// A code missing from the table still gets a text: 99999 gives "Unknown error 99999.". The result
// is therefore never empty, and FormatMessage has no failure for an unknown code.
std::string SystemErrorText(DWORD error) {
  for (const ErrorText& t : kTexts)
    if (t.code == error) return t.text;
  return "Unknown error " + std::to_string(error) + ".";
}

}  // namespace platform

// Handles system messages only. The source, the language and the insert arguments are unnamed and
// have no effect. Returns the length without the terminating zero, or 0 with the last error set.
DWORD FormatMessage(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The system's texts end in CR LF, which callers strip or show as they are.
  std::string text = platform::SystemErrorText(messageId) + "\r\n";
  // With this flag buffer is really the address of a char* that receives the new block, and size
  // is not looked at. The caller owns the block and releases it with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(buffer) = out;
    return static_cast<DWORD>(text.size());
  }
  // Equal is too small as well, since the terminating zero needs a byte. "Access is denied." has
  // 17 characters, 19 with CR LF, so size must be at least 20. On failure the buffer is left
  // untouched, not filled with a shortened text.
  if (size <= text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Null is accepted, as free ignores it. The null result is the Windows sign of success. Memory
// from another allocator, such as CoTaskMemAlloc, should not be passed here.
void* LocalFree(void* memory) {
  std::free(memory);
  return nullptr;
}

void* LocalAlloc(UINT flags, size_t bytes) {
  // malloc(0) may return null, which a caller would take for lack of memory; one byte gives an
  // empty request a real pointer that LocalFree can release.
  if (bytes == 0) bytes = 1;
  // Only LMEM_ZEROINIT is looked at. The result is the address itself, not a handle that must be
  // locked first, and without the flag the contents are undefined.
  return (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
}
