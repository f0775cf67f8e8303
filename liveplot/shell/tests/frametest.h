// What the tests of the main frame share: its bars as the user sees them, the accounts of a computer on
// which one user logs on, and the catalogue's rights as the rights cache keeps them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/testsupport/identity.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"

namespace frametest {

// The frame's bars by id, as the user sees them.
inline std::map<UINT, uitest::BarPlace> BarsById(HWND frame) {
  std::map<UINT, uitest::BarPlace> bars;
  for (const uitest::BarPlace& place : uitest::BarLayout(frame)) bars[place.id] = place;
  return bars;
}
// The ids of the visible bars, in the order the frame made them.
inline std::vector<UINT> ShownBars(HWND frame) {
  std::vector<UINT> shown;
  for (const uitest::BarPlace& place : uitest::BarLayout(frame))
    if (place.visible) shown.push_back(place.id);
  return shown;
}

// The computer's accounts: anna runs the program, `user` logs on with `password`. The log-ons tried are
// counted.
class LogonAccounts : public testsupport::MappedIdentity {
 public:
  LogonAccounts(std::string user, std::string password) : m_user(std::move(user)), m_password(std::move(password)) {
    users = {{1001, "anna"}, {1002, m_user}};
    groups = {{100, "users"}};
    groupsOfUser = {{1001, {100}}, {1002, {100}}};
  }
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    ++tried;
    return user == m_user && password == m_password ? 0 : ERROR_LOGON_FAILURE;
  }
  int tried = 0;

 private:
  std::string m_user;
  std::string m_password;
};

// The catalogue's rights as the rights cache keeps them, for a catalogue that cannot be reached: security on,
// no group masks.
inline void PutRightsCache() {
  ASSERT_TRUE(WritePrivateProfileString("Database", "DbConnectStr", "NIRGENDS$Katalog", KvDBaseIniPath()));
  ASSERT_TRUE(WritePrivateProfileString("Database", "DbTrueServerName", "NIRGENDS", KvDBaseIniPath()));
  CKorvantaDatabase::ResetProcessState();
  CPermissions::ResetProcessState();
  const std::string connect = "NIRGENDS$Katalog";
  std::string bytes = std::string(1, static_cast<char>(connect.size())) + connect + std::string("\x36\0\0\0", 4) +
                      std::string(1, '\0') + std::string("\x01\0", 2);
  bytes += std::string(54 * 4, '\0');
  std::string cache;
  ASSERT_TRUE(platform::NativePath(CPermissions::RightsCachePath(), &cache, true));
  std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
  testsupport::WriteBytes(cache, bytes);
  std::filesystem::permissions(cache, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace frametest
