// Facts about the computer, its user and the session: names, the network adapter's address, when the computer
// started, whether the user sits elsewhere, and the user's locale for numbers and measures.
//
// Every answer comes from one replaceable source (platform::SystemInfo), so tests can give their own. The
// default source asks the system at each call; none of them changes the process's state (the process locale
// in particular stays "C").
#pragma once

#include <string>

#include "platform/base/types.h"

#define MAX_COMPUTERNAME_LENGTH 15
#define UNLEN 256

// The computer's name (see SystemInfo::ComputerName). `size` holds the buffer's size in characters; on
// success it receives the name's length without the NUL. A buffer too small: FALSE, ERROR_BUFFER_OVERFLOW,
// and `size` receives the size needed with the NUL.
BOOL GetComputerName(LPSTR buffer, LPDWORD size);
// The computer's name in one of its forms: ComputerNameNetBIOS as GetComputerName, ComputerNameDnsHostname
// (see SystemInfo::DnsHostName). Sizes as GetComputerName; ERROR_INVALID_PARAMETER for another form.
enum COMPUTER_NAME_FORMAT { ComputerNameNetBIOS = 0, ComputerNameDnsHostname = 1 };
BOOL GetComputerNameEx(COMPUTER_NAME_FORMAT format, LPSTR buffer, LPDWORD size);
// The user's login name. On success `size` receives the length with the NUL; a buffer too small: FALSE,
// ERROR_INSUFFICIENT_BUFFER, and `size` receives the size needed.
BOOL GetUserName(LPSTR buffer, LPDWORD size);

namespace platform {

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  // The host name up to its first dot, in upper case and cut to 15 characters, as the system's computer
  // names were (Windows-1252).
  virtual std::string ComputerName();
  // The host name up to its first dot, in its own case (Windows-1252).
  virtual std::string DnsHostName();
  // The login name of the process's effective user (Windows-1252).
  virtual std::string UserName();
  // The 6-byte hardware address of the first network adapter. Adapters with a device behind them come before
  // virtual ones (bridges, tunnels), each group in the order of the adapters' names, so the answer stays the
  // same while containers and tunnels come and go; the loopback and adapters without an address are skipped.
  // False when there is none.
  virtual bool AdapterAddress(BYTE address[6]);
  // The system's identity of this computer: the 32 lower-case hexadecimal digits of its machine id
  // (/etc/machine-id, else /var/lib/dbus/machine-id), which differs between installations and survives
  // reboots and renames. Empty when neither file holds one.
  virtual std::string MachineIdentity();
  // When the computer started, in seconds since 1970-01-01 UTC: the wall clock less the time since boot
  // (suspended time included), so it does not wrap as a 32-bit tick count does.
  virtual LONGLONG BootTime();
  // Whether the user works from another computer: logged in over SSH (SSH_CONNECTION or SSH_CLIENT set), or
  // showing on the X display of another host (DISPLAY with a host part that is not this computer). A
  // process without a display at all, as in unattended runs, is not remote.
  virtual bool IsRemoteSession();
  // The user's numeric and measurement conventions, from LC_ALL, LC_NUMERIC / LC_MEASUREMENT or LANG in that
  // order; a locale that is not installed answers as "C" (decimal point, metric).
  virtual bool LocaleUsesDecimalComma();
  virtual bool LocaleIsMetric();
};

// Replaces the source for the whole process (null restores the system's). Not owned.
void SetSystemInfo(SystemInfo* info);
SystemInfo& CurrentSystemInfo();

}  // namespace platform
