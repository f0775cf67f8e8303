#pragma once
// Made-up computers' accounts for tests, through the platform's replaceable identity provider.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/identity.h"

namespace testsupport {

// A computer whose accounts are the maps below: the look-ups answer from them, every logon and share
// connection is refused, and the network has no domains and no domain controllers. Fakes derive from it and
// answer what their test needs.
class MappedIdentity : public platform::IdentityProvider {
 public:
  uint32_t processUser = 1001;
  std::map<uint32_t, std::string> users;
  std::map<uint32_t, std::string> groups;
  std::map<uint32_t, std::vector<uint32_t>> groupsOfUser;

  uint32_t ProcessUserId() override { return processUser; }
  bool UserByName(const std::string& name, uint32_t* uid) override { return Find(users, name, uid); }
  bool UserName(uint32_t uid, std::string* name) override { return Name(users, uid, name); }
  bool GroupByName(const std::string& name, uint32_t* gid) override { return Find(groups, name, gid); }
  bool GroupName(uint32_t gid, std::string* name) override { return Name(groups, gid, name); }
  std::string FullName(uint32_t) override { return ""; }
  std::vector<uint32_t> GroupsOfUser(uint32_t uid) override {
    auto found = groupsOfUser.find(uid);
    return found == groupsOfUser.end() ? std::vector<uint32_t>{} : found->second;
  }
  std::vector<uint32_t> MembersOfGroup(uint32_t gid) override {
    std::vector<uint32_t> members;
    for (const auto& [uid, list] : groupsOfUser)
      if (std::find(list.begin(), list.end(), gid) != list.end()) members.push_back(uid);
    return members;
  }
  std::vector<uint32_t> AllGroups() override {
    std::vector<uint32_t> all;
    for (const auto& entry : groups) all.push_back(entry.first);
    return all;
  }
  DWORD Authenticate(const std::string&, const std::string&) override { return ERROR_LOGON_FAILURE; }
  DWORD ConnectShare(const std::string&, const std::string&, const std::string&) override { return ERROR_BAD_NET_NAME; }
  std::vector<std::string> NetworkDomains() override { return {}; }
  bool DomainController(const std::string&, std::string*) override { return false; }
  bool DomainGroups(const std::string&, std::vector<std::string>*) override { return false; }

 protected:
  static bool Find(const std::map<uint32_t, std::string>& table, const std::string& name, uint32_t* id) {
    for (const auto& [key, value] : table)
      if (value == name) return (*id = key, true);
    return false;
  }
  static bool Name(const std::map<uint32_t, std::string>& table, uint32_t id, std::string* name) {
    auto found = table.find(id);
    return found != table.end() && (*name = found->second, true);
  }
};

// The accounts of a computer on which anna (1001) alone runs the process, in no group, on a network without
// domains whose shares refuse every connection.
class LoneUser : public MappedIdentity {
 public:
  LoneUser() { users = {{1001, "anna"}}; }
};

}  // namespace testsupport
