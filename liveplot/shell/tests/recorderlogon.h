// What the tests of the recorder's log-on share: the recorder's computer, on which anna runs the program and
// bernd logs on with the password "pw", and the catalogue's rights as the rights cache keeps them for a
// catalogue that cannot be reached (security on, no group masks).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/testsupport/identity.h"
#include "testsupport/tempfolder.h"

namespace shelltest {

class RecorderAccounts : public testsupport::MappedIdentity {
 public:
  RecorderAccounts() {
    users = {{1001, "anna"}, {1002, "bernd"}};
    groups = {{100, "users"}};
    groupsOfUser = {{1001, {100}}, {1002, {100}}};
  }
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    return user == "bernd" && password == "pw" ? 0 : ERROR_LOGON_FAILURE;
  }
};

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

}  // namespace shelltest
