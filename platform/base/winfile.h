// Files and serial ports behind HANDLEs: CreateFile, ReadFile, WriteFile, FlushFileBuffers, the file pointer
// and length (SetFilePointer, SetFilePointerEx, SetEndOfFile, GetFileSize, GetFileSizeEx), and the settings
// of a serial port (GetCommState, SetCommState). CloseHandle (sync.h) closes them.
//
// Files. Names are suite paths (paths.h). Share modes bind the suite's processes as CFile's do (file.h): a
// handle opened without FILE_SHARE_READ or FILE_SHARE_WRITE refuses other handles that read or write, and
// one opened without FILE_SHARE_DELETE keeps the file from being deleted, moved or renamed through the
// platform (DeleteFile, MoveFile, CFile::Remove, CFile::Rename fail with a sharing violation, 32) while it
// is open. Other programs are not kept out. Handles are not inherited by started programs.
//
// Serial ports. "COMn" (also "\\.\COMn"; n from 1 to 255, any case) opens the device named by the REG_SZ
// value "COMn" of HKEY_LOCAL_MACHINE\System\Quilmara\SerialPorts, by default the system's n-th serial port
// /dev/ttyS(n-1). A port is opened exclusively: while one handle holds it, another CreateFile of it fails
// with ERROR_ACCESS_DENIED, in this process or another (also for programs outside the suite, unless they
// run as root). The port is used raw: no echo, no line editing, no character translation. Only
// OPEN_EXISTING opens a port.
#pragma once

#include "platform/base/sync.h"
#include "platform/base/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Asynchronous reads and writes are not offered: an OVERLAPPED given is ERROR_INVALID_PARAMETER.
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// INVALID_HANDLE_VALUE with the last error set on failure. CREATE_ALWAYS and OPEN_ALWAYS set the last error
// to ERROR_ALREADY_EXISTS when the file existed, else to 0. The file attributes of `flags` and the template
// are ignored; FILE_FLAG_WRITE_THROUGH makes each write reach the disk before it returns, and
// FILE_FLAG_RANDOM_ACCESS is taken as a hint that reads jump about (no read-ahead is asked for).
HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
#define CreateFileA CreateFile
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
// For a serial port: waits until every byte written has left.
BOOL FlushFileBuffers(HANDLE file);

// The file pointer of a file handle (not of a serial port: ERROR_INVALID_HANDLE), moved by a signed 64-bit
// distance from FILE_BEGIN, FILE_CURRENT or FILE_END. A position before the start fails with
// ERROR_NEGATIVE_SEEK (131) and leaves the pointer where it was; a position past the end is allowed (a write
// there lengthens the file, the gap reads as zeros). SetFilePointer takes the distance as its low part and,
// with `distanceHigh`, the high part, and gives back the new position's low part (its high part in
// *distanceHigh). Without `distanceHigh` the distance is the signed low part alone and a new position of
// 4 GiB or more fails with ERROR_INVALID_PARAMETER. It returns INVALID_SET_FILE_POINTER on failure; as that
// is also a valid low part, a caller with `distanceHigh` tells them apart by the last error (0 on success).
DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);
// Cuts or lengthens the file (the new part reads as zeros) to the handle's current pointer. Needs write
// access (ERROR_ACCESS_DENIED); other handles that read the file see the new length at once.
BOOL SetEndOfFile(HANDLE file);
// The file's length now, as any writer left it (this process's or another's). GetFileSize returns the low
// part and stores the high part in *sizeHigh; without `sizeHigh` a length of 4 GiB or more is given as its
// low part. On failure INVALID_FILE_SIZE with the last error set (and 0 on success, so that a length whose
// low part is 0xFFFFFFFF can be told apart).
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);

// Serial port settings. Every field is read and written; fields without a counterpart on the device keep
// what was set and read back so (XonLim, XoffLim, the special characters but XON/XOFF, fDsrSensitivity,
// fTXContinueOnXoff, fErrorChar, fNull, fAbortOnError).
#define CBR_110 110
#define CBR_300 300
#define CBR_600 600
#define CBR_1200 1200
#define CBR_2400 2400
#define CBR_4800 4800
#define CBR_9600 9600
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2
#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
typedef DCB* LPDCB;

// FALSE with ERROR_INVALID_HANDLE for a handle that is not a serial port. SetCommState refuses a baud rate
// the device does not know, a byte size outside 5 to 8, an unknown parity or stop-bit code, DSR output flow
// control and DTR handshaking (ERROR_INVALID_PARAMETER), and changes nothing then. Modem lines (DTR, RTS)
// are set where the device has them; a device without them (a pseudo-terminal) takes the rest.
BOOL GetCommState(HANDLE file, LPDCB dcb);
BOOL SetCommState(HANDLE file, LPDCB dcb);

namespace platform {

// Registry key under HKEY_LOCAL_MACHINE that names the devices of the serial ports.
inline constexpr char kSerialPortKey[] = "System\\Quilmara\\SerialPorts";

}  // namespace platform
