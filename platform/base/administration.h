// The workstation's start-up entries and automatic log-on, which the registry keys Run and Winlogon of the
// local machine stand for (registry.h).
//
// Start-up entries: each value of the Run key is an XDG autostart entry in the system's autostart folder
// (etc/xdg/autostart), which starts the value's command line when a user logs on. Only the entries the
// platform wrote are listed. The command line's program, when it is a suite path, becomes its local path.
//
// Automatic log-on: the display manager's setting, of GDM (etc/gdm3/daemon.conf, [daemon]
// AutomaticLoginEnable and AutomaticLogin) or LightDM (etc/lightdm/lightdm.conf, [Seat:*] autologin-user).
// Another display manager cannot be set (ERROR_NOT_SUPPORTED). A Linux display manager logs on without a
// password: none is ever stored.
//
// The system's own service reads the files directly and writes them through the privileged program
// quilmara-admin, which a polkit rule allows and which accepts only these two settings. The program lies in
// the installation's libexec/quilmara, found from this library's place in its lib/quilmara/lib.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/types.h"

namespace platform {

class AdministrationService {
 public:
  virtual ~AdministrationService() = default;
  // Whether this user may change the system's start-up entries and automatic log-on.
  virtual bool MayAdminister() = 0;
  // (value name, command line) of each entry the platform wrote, in no particular order. Texts are
  // Windows-1252, as the registry holds them.
  virtual std::vector<std::pair<std::string, std::string>> StartupEntries() = 0;
  // ERROR_SUCCESS or a Win32 code. Names match without case.
  virtual DWORD SetStartupEntry(const std::string& name, const std::string& commandLine) = 0;
  // ERROR_FILE_NOT_FOUND when there is no such entry.
  virtual DWORD DeleteStartupEntry(const std::string& name) = 0;
  // The automatic log-on: whether it is on, and the user it logs on ("" when none is set).
  virtual DWORD ReadAutoLogon(bool* enabled, std::string* user) = 0;
  // ERROR_NOT_SUPPORTED without a known display manager. LightDM keeps no user while it is off.
  virtual DWORD WriteAutoLogon(bool enabled, const std::string& user) = 0;
};

// The files under a root folder ("/" for the system itself): what the privileged program does, and, on a
// temporary root, the service of tests. May administer when the files can be written.
class FileAdministration : public AdministrationService {
 public:
  explicit FileAdministration(std::string root);
  bool MayAdminister() override;
  std::vector<std::pair<std::string, std::string>> StartupEntries() override;
  DWORD SetStartupEntry(const std::string& name, const std::string& commandLine) override;
  // The same, the entry starting `program` (a local path; empty: the command line's own program) with the
  // command line's arguments. The value reads back as the command line.
  DWORD SetStartupEntry(const std::string& name, const std::string& commandLine, const std::string& program);
  DWORD DeleteStartupEntry(const std::string& name) override;
  DWORD ReadAutoLogon(bool* enabled, std::string* user) override;
  DWORD WriteAutoLogon(bool enabled, const std::string& user) override;

  // The autostart entry's file for a value name.
  std::string EntryFile(const std::string& name) const;

 private:
  std::string m_root;
};

// Value names and user names that the privileged program accepts: 1 to 64 characters, printable, no
// path separators; command lines up to 4096 characters without control characters.
bool IsValidStartupName(const std::string& name);
bool IsValidCommandLine(const std::string& commandLine);
bool IsValidUserName(const std::string& user);

// What the privileged program checks beyond the form of its arguments, since a member of its group runs it
// without a password:
// - run-set: the action decides what may run, not the caller. The command line starts one of the programs the
//   installation offers for a log-on, TraceScope or Glancer, with at most one recording to open (an argument
//   that is no switch), and its program (the first item, as a local path) leads to that program's file in
//   `programFolder`: every folder on the way, each link followed and the file belong to root, and nobody else
//   may write them (a sticky folder of root's excepted, where nobody else moves root's entries). Gives the
//   resolved path in `program`, which the entry then starts, so that nothing changed later (a link pointed
//   elsewhere) changes what runs. No shell, no system program, no program of a user passes.
bool ResolveLogOnProgram(const std::string& commandLine, const std::string& programFolder, std::string* program);
// - autologon 0|1 NAME: the account exists, has a user id from 1000 to 59999 (the system's ordinary
//   accounts), belongs to none of the groups "sudo", "wheel", "adm" and "admin", and is the asking user's own
//   (`caller`, a user id) or belongs to the recorders' group (SystemGroupName("Quilmara Recorders"), the
//   recording workstations' accounts). Through the identity provider.
bool MayLogOnAutomatically(const std::string& user, uint32_t caller);

// Replaces the service for the whole process (null restores the system's). Not owned.
void SetAdministrationService(AdministrationService* service);
AdministrationService& CurrentAdministrationService();

}  // namespace platform
