// The workstation the recovery tests run on: the platform's administration on a temporary system root with
// a display manager's configuration, a power service that notes restart requests, made-up accounts, and
// login-accounting records the test writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/administration.h"
#include "platform/base/eventlog.h"
#include "platform/base/identity.h"
#include "platform/base/power.h"
#include "platform/base/testsupport/identity.h"
#include "testsupport/loginaccounting.h"
#include "testsupport/tempfolder.h"

namespace wbtest {

class TestAdministration : public platform::FileAdministration {
 public:
  using FileAdministration::FileAdministration;
  bool MayAdminister() override { return allowed; }
  bool allowed = true;
};

class NotedPower : public platform::PowerService {
 public:
  bool MayRestart() override { return allowed; }
  DWORD Restart() override {
    ++restarts;
    return ERROR_SUCCESS;
  }
  bool allowed = true;
  int restarts = 0;
};

// Two accounts: ana (password "pw") and ben.
class TwoAccounts : public testsupport::MappedIdentity {
 public:
  TwoAccounts() { users = {{1001, "ana"}, {1002, "ben"}}; }
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    return user == "ana" && password == "pw" ? 0 : ERROR_LOGON_FAILURE;
  }
};

using testsupport::LoginRecord;
constexpr LoginRecord kBoot = LoginRecord::kBoot, kCleanShutdown = LoginRecord::kShutdown, kLogin = LoginRecord::kLogin;

// Installs the services on a fresh system root with a GDM configuration; removes them when it goes.
class Workstation {
 public:
  Workstation() {
    std::filesystem::create_directories(m_root / "system/etc/xdg/autostart");
    std::filesystem::create_directories(m_root / "system/etc/gdm3");
    std::ofstream(m_root / "system/etc/gdm3/daemon.conf") << "[daemon]\n";
    admin = std::make_unique<TestAdministration>(m_root / "system");
    platform::SetAdministrationService(admin.get());
    platform::SetPowerService(&power);
    platform::SetIdentityProvider(&accounts);
  }
  ~Workstation() {
    platform::SetAdministrationService(nullptr);
    platform::SetPowerService(nullptr);
    platform::SetIdentityProvider(nullptr);
    platform::SetLoginAccountingFile("");
  }
  void WriteLoginAccounting(const std::string& bytes) {
    std::ofstream(m_root / "wtmp", std::ios::binary) << bytes;
    platform::SetLoginAccountingFile(m_root / "wtmp");
  }
  // The start-up entries as (name, command line).
  std::map<std::string, std::string> Entries() {
    std::map<std::string, std::string> entries;
    for (const auto& [name, command] : admin->StartupEntries()) entries[name] = command;
    return entries;
  }
  std::string AutoLogon() {
    bool on = false;
    std::string user;
    admin->ReadAutoLogon(&on, &user);
    return (on ? "on " : "off ") + user;
  }

  std::unique_ptr<TestAdministration> admin;
  NotedPower power;
  TwoAccounts accounts;

 private:
  testsupport::TempFolder m_root{"workstation"};
};

}  // namespace wbtest
