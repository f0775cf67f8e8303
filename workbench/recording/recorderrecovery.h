// CRecorderRecovery: prepares a recording workstation so that, after a failure of the recorder or of the
// computer, the computer restarts, logs a chosen user on by itself and starts the recorder again with its
// restart command line; and tells whether the last shutdown was clean. Exported for the recorder program.
//
// Settings live in "hwsetup.ini" of the user's template folder, sections "Auto Recovery", "Volatile Auto
// Recovery" and "Prev Auto Recovery". The start-up command is the Run value "CAPTURON" and the automatic
// log-on the Winlogon values of the local machine; the platform maps both onto the system's autostart entry
// and display manager through its administration service, which decides who may change them. The
// System event log is the platform's, made from the login accounting; the restart goes to its power service.
//
// No password is kept: the automatic log-on of this platform needs none, so the stored default credentials
// hold the user name and an empty password, and the Winlogon password is never stored by the platform.
// A credential check asks the user's password and checks it through the platform's log-on.
//
// Failed preconditions are reported under the unit "RecorderRecovery". All operations run on the calling
// thread; none takes a lock.
#pragma once

#include <string>

#include "platform/base/cstring.h"

// Whether the calling user may change the start-up and log-on settings (1) or not (0). On this platform
// the rights are the administration service's answer for the calling user; nothing is logged on.
int GetPowerRights();
// Nothing to give back (see GetPowerRights).
void ReleasePowerRights();

class CRecorderRecovery {
 public:
  CRecorderRecovery();
  CRecorderRecovery(const CRecorderRecovery& other) = default;
  CRecorderRecovery& operator=(const CRecorderRecovery& other) = default;
  ~CRecorderRecovery() = default;

  // "RecoveryOn" of "Auto Recovery" (0 when the profile does not open).
  int GetRecoveryOn() const;
  // Adds 1 to "NumFailures"; 0 when the profile does not open.
  int IncrementNumFailures();
  // Gives both numbered file names of the Run value "CAPTURON" the last one's number plus 1. A Run key that
  // cannot be opened shows message 23584 and ends the process with exit code 1.
  void UpdateRegCmdLine();
  // Writes the start-up command and, with setLogOn, turns the automatic log-on of the user on, saving the
  // former log-on user in "Prev Auto Recovery". The password is not stored anywhere. 1 on success.
  int SetAutoRecState(const CString& commandLine, const CString& userName, const CString& password, int setLogOn);
  // Removes the start-up command and, with restoreLogOn, turns the automatic log-on off with the saved user
  // back in place. 1 on success.
  int ResetToPrevState(int restoreLogOn);
  int PrevSettingsExist() const;
  // 1 when the start before the current one ended without a clean shutdown.
  int AbnormalPrevShutdown() const;
  // Writes "Dummy" 1 and asks the power service for a restart; 0 without the rights or the privilege.
  int ShutdownComputer();
  // 1 when the platform's log-on accepts the name and password in the domain "DefaultDomainName".
  int ValidateUserCredentials(const CString& userName, const CString& password);
  // The automatic log-on user, when one is set. A Winlogon key that cannot be opened shows message 23584 and
  // ends the process with exit code 1.
  void GetCurrentUserName(CString& name) const;
  int HasRegistryAccess();

  // The default and the volatile log-on credentials; the password is always empty.
  void GetAutoDefCredentials(CString& userName, CString& password) const;
  void SaveAutoDefCredentials(const CString& userName, const CString& password);
  int GetVolatileAutoDefCreds(CString& userName, CString& password) const;
  void SaveVolatileAutoDefCreds(const CString& userName, const CString& password);
  void DeleteVolatileAutoDefCreds();

  void SaveWriteToDisk(int value);
  int GetWriteToDisk() const;

  // A shift of every character by an amount that depends on its position; Decript undoes Encript.
  static void Encript(CString& text);
  static void Decript(CString& text);

  const CString& GetProfilePath() const { return m_strProfile; }

 private:
  CString m_strProfile;
};

namespace recovery {

// The restart command line with both numbered names ("_" digits ".": the first after "/R:" and the last of
// the line) given the last one's number plus 1. False, with the failed precondition's line, when the line
// has no "/R:", no numbered name after it, or only one numbered name; the line is then left as it was.
bool NextRestartCommandLine(const std::string& commandLine, std::string* next, int* failedLine);

// What the System log's records say about the previous shutdown, fed newest first.
class ShutdownHistory {
 public:
  // Takes the records of a read buffer; false when a record's length does not fit the bytes (the walk ends).
  bool TakeRecords(const unsigned char* bytes, size_t size);
  void TakeEvent(unsigned int eventId);
  bool Decided() const { return m_decided; }
  // 1 when the previous start ended without a clean shutdown (also when the log ended undecided).
  int Abnormal() const { return m_decided ? m_abnormal : 1; }

 private:
  bool m_decided = false;
  int m_abnormal = 1;
  int m_starts = 0;
};

}  // namespace recovery
