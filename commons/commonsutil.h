// Name tables of the suite's codes, machine helpers, and the per-user folders, file queries and ini-value
// helpers of Commons.
//
// Text results: a constant text lives as long as the library. A function that composes its text returns a
// pointer into a buffer of its own that the next call of the same function on the same thread overwrites
// (each thread has its own); copy the text before calling again. The folder functions keep one text for
// the process, built on the first call.
//
// Codes outside a table give "???"; for the filter, file-format and sleep-stage functions such a code is
// also a failed precondition (reported under the unit CommonsUtil).
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

// ---- Name tables ---------------------------------------------------------------------------------------

LPCSTR KvtGetFilterClassName(UINT code);
LPCSTR KvtGetFilterTypeName(UINT code);
LPCSTR KvtGetTraceTypeName(UINT traceType);
UINT KvtGetTraceTypeDefaultUnits(UINT traceType);
LPCSTR KvtGetUnitName(UINT unit);
// Index 0 to 28 of the base sampling frequencies, in hertz (0 after the report for other indexes).
UINT KvtGetBaseFrequency(UINT index);
// The samples of a channel per record: samples per record x channel rate / base rate (0 when the base rate
// is 0).
UINT KvtGetSamplesChannel(UINT samplesPerRecord, UINT baseFrequency, UINT channelFrequency);
LPCSTR KvtGetFileFormatName(UINT format);
// Without the dot.
LPCSTR KvtGetFileExtensionName(UINT format);
// The file-type code of an extension without the dot (any case); 0 when none matches or for null.
UINT KvtGetFileType(LPCSTR extension);
LPCSTR KvtGetFileTypeName(UINT fileType);
LPCSTR KvtGetMapTypeName(UINT mapType);
// staging: 2 adult, 1 neonatal.
LPCSTR KvtGetSleepStageName(UINT stage, int staging);
// Red in the low byte; grey (127, 127, 127) after the report for a stage without colour.
COLORREF KvtGetSleepStageColor(UINT stage, int staging);
LPCSTR KvtGetStorageStatusName(UINT state);
LPCSTR KvtGetReadStatusName(UINT state);

// ---- Machine helpers -----------------------------------------------------------------------------------

// Screen pixels per millimetre, measured once per process; a site's calibrated values in the template
// folder's Screen.ini (section "Screen info", keys "Logical Pixel in X" and "Logical Pixel in Y") win.
float KvtGetLogPixelsX();
float KvtGetLogPixelsY();
// Non-zero when the user's locale measures in metric units, or writes decimals with a comma.
int KvtIsLocaleMetric();
int KvtIsLocaleComma();
// Busy-waits on the performance counter; does not yield and handles no messages.
void KvtDelay(UINT milliseconds);
// 0 for an empty text, else 1 + the number of separators.
UINT GetNumWords(LPCSTR text, char separator);
// The word at the index, unchanged (may be empty); empty after the report when there is no such word.
CString GetWordAt(LPCSTR text, UINT index, char separator);
LPCSTR KvtGetQuilmaraVersion(int selector);
// "Company Name" of section "Distributor Info" in the template folder's KvDBase.Ini, else "Korvanta"; at
// most 255 characters.
LPCSTR KvtGetDistributorCompanyName();

namespace commons {
// The screen's logical pixels per inch that the resolution functions measure (96 by default); tests and
// sites without a display set their own before the first measurement.
void SetScreenPixelsPerInch(int x, int y);
}  // namespace commons

// ---- Folders and files ---------------------------------------------------------------------------------

// Folders under the user root, each ending with a backslash. The processing-settings and MfcIni folders are
// created on the first call (errors ignored); TEMPLATE and ReportTemplates are never created here.
LPCSTR KvtGetUserPath();
LPCSTR KvtGetRptTemplatePath();
LPCSTR KvtGetProcSettingsPath();
LPCSTR KvtGetMfcIniFolderPath();
// The folder of the Commons library, and folders beside it.
LPCSTR KvtGetModuleDir();
LPCSTR KvtGetAddDrvFolderPath();
LPCSTR KvtGetVcrControlFolderPath();
LPCSTR KvtGetDvControlFolderPath();
// The program's file name without folder and extension, followed by ".ini".
LPCSTR KvtGetAppIniFileName();

// 1 when the first match of the path (wildcards allowed) exists and is not a folder.
int KvtCheckFileExist(LPCSTR path);
// The size of the first match; 0 when nothing matches.
ULONGLONG KvtGetFileSize(LPCSTR path);
// 1 and the attribute bits of the first match; 0 (attributes untouched) when nothing matches.
int KvtGetFileAttributes(LPCSTR path, DWORD* attributes);
// The bytes of all files in the folder and its sub-folders. Sub-folders named "DV" (video) are left out:
// at the first level unless includeVideo is set, deeper always.
ULONGLONG KvtGetFolderSize(LPCSTR folder, int includeVideo);
// "1.50 KB", "512 Byte": two decimals from 1024 bytes on.
CString KvtFormatFileSize(ULONGLONG bytes);
// The capacity and the free bytes of the volume holding the path (null or empty: the current folder's).
int KvtGetStorageDeviceSpace(LPCSTR path, ULONGLONG* capacity);
int KvtGetStorageDeviceFreeSpace(LPCSTR path, ULARGE_INTEGER& freeBytes);
// The free bytes formatted into `text` ("Unbekannt" when the query fails, which returns 0 and leaves *out
// alone), and through `out` when it is not null; with showWaitNote a please-wait note naming the path
// shows for the duration of the call.
int KvtGetStorageDeviceFreeSpace(LPCSTR path, CString& text, ULONGLONG* out, int showWaitNote);
// The same with the note, as a text; *out is 0 when the query fails.
CString KvtGetStorageDeviceFreeSpace(LPCSTR path, ULONGLONG* out);

// Single values of Windows ini files through the private-profile functions.
int WritePrivateProfileInt(LPCSTR section, LPCSTR key, int value, LPCSTR file);
// Each byte as two letters "A" to "P": low four bits first.
int WritePrivateProfileBinary(LPCSTR section, LPCSTR key, const BYTE* bytes, UINT count, LPCSTR file);
// 1 and a new byte array (the caller deletes it with delete[]); 0 with null and 0 when there is no value.
int GetPrivateProfileBinary(LPCSTR section, LPCSTR key, BYTE** bytes, UINT* count, LPCSTR file);
// The value (at most 4,094 characters) or the default (null: empty).
CString GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file);

// ---- Mail ------------------------------------------------------------------------------------------------
// Short text e-mails through an SMTP server (port 25; 10 s for the connection and the greeting). They block
// while they talk to the server, show the wait cursor and belong to the user-interface thread.

// 1 when the server answers its greeting and HELO.
int KvtCheckSMTP(CString server);
// Sends the message to each recipient in turn, each copy naming only its own recipient. Returns the failure
// lines: "SMTP Verbindung für Server <server> fehlgeschlagen\n" when the server cannot be reached (nothing
// sent), else one "Versenden der E-Mailnachricht für <address> fehlgeschlagen\n " per recipient that was
// refused. A sender, recipient or subject with a line end or another control character is never sent (it
// would add commands or headers): it fails like a refusal. No recipient is a failed precondition.
CString KvtSendMail(CString server, CString sender, CStringArray& recipients, CString subject, CString body);
// Plausibility only: an at sign after the first character and before the last three, no second at sign, no
// "." first and none right after the at sign.
int KvtIsValidEmail(CString address);
// Splits a typed list at any run of ";", "," and blanks: the plausible addresses go into `addresses`, the
// others come back, each followed by "\r\n".
CString KvtParseEmailAddrs(CString list, CStringArray& addresses);
