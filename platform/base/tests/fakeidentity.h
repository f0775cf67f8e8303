// A made-up computer's accounts for the identity tests, through the platform's replaceable identity provider.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/identity.h"
#include "platform/base/testsupport/identity.h"

namespace {

// Accounts of a made-up computer: alice (1001) and carol (1003) are administrators, bob (1002) is an
// ordinary user whose account has expired.
class FakeIdentity : public testsupport::MappedIdentity {
 public:
  // Group 2001 is what makes an administrator. Carol has it second in her list, after staff, so
  // code that looks at the first group alone would miss her.
  FakeIdentity() {
    users = {{1001, "alice"}, {1002, "bob"}, {1003, "carol"}};
    groups = {{100, "users"}, {2001, "quilmara-administrators"}, {2002, "staff"}};
    groupsOfUser = {{1001, {100, 2001}}, {1002, {100}}, {1003, {2002, 2001}}};
  }
  std::vector<std::string> domains = {"KLINIK", "WORKGROUP"};

  // The name is UTF-8, with two bytes for the u umlaut; other users have an empty full name.
  std::string FullName(uint32_t uid) override { return uid == 1001 ? "Alice M\xC3\xBCller" : ""; }
  // The name is noted before the decision, so failed attempts show up in authenticated too. Bob
  // gets the expired error whatever the password; the others must match byte for byte.
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    authenticated.push_back(user);
    if (user == "bob") return ERROR_ACCOUNT_EXPIRED;
    return (user == "alice" && password == "s\xC3\xA9same") || (user == "carol" && password == "pw") ? 0
                                                                                                      : ERROR_LOGON_FAILURE;
  }
  // The credentials are ignored; the server name alone decides.
  DWORD ConnectShare(const std::string& remote, const std::string&, const std::string&) override {
    return remote == "\\\\EEGSRV" ? 0 : ERROR_BAD_NET_NAME;
  }
  std::vector<std::string> NetworkDomains() override { return domains; }
  // Empty until a test fills it, keyed by the server name exactly as the caller passes it.
  std::map<std::string, std::pair<std::string, NETSETUP_JOIN_STATUS>> joins;
  // On false the outputs keep what the caller had in them.
  bool ServerJoin(const std::string& server, std::string* name, NETSETUP_JOIN_STATUS* status) override {
    auto found = joins.find(server);
    if (found == joins.end()) return false;
    *name = found->second.first;
    *status = found->second.second;
    return true;
  }
  bool DomainController(const std::string& domain, std::string* controller) override {
    if (domain != "KLINIK") return false;
    *controller = "DC01";
    return true;
  }
  // Accepts the controller name that DomainController gives for KLINIK. The fourth group starts
  // with the single byte C4, which is not UTF-8, unlike the full name above.
  bool DomainGroups(const std::string& controller, std::vector<std::string>* list) override {
    if (controller != "DC01") return false;
    *list = {"Domain Users", "quilmara-advanced-users", "quilmara-administrators", "\xC4rzte", "Schwestern"};
    return true;
  }

  // Domain groups, when a test adds "Schwestern" (3001): "KLINIK\Schwestern" is held by the local group staff.
  std::string GroupDomain(uint32_t gid) override { return gid >= 3001 ? "KLINIK" : ""; }
  // Membership by nesting: staff (2002) contains 3001, which has a name only once a test adds it
  // to groups.
  std::vector<uint32_t> GroupsInGroup(uint32_t gid) override { return gid == 2002 ? std::vector<uint32_t>{3001} : std::vector<uint32_t>{}; }
  // Logged even when the group already exists, so changes lists attempts and not successes. Adding
  // staff on DC01 leaves "group DC01:staff" and returns NERR_GroupExists.
  DWORD AddGroup(const std::string& controller, const std::string& group) override {
    changes.push_back("group " + controller + ":" + group);
    return group == "staff" ? NERR_GroupExists : 0;
  }
  // Adding alice to staff on DC01 is logged as "member DC01:staff+alice"; groupsOfUser stays as it
  // was.
  DWORD AddGroupMember(const std::string& controller, const std::string& group, const std::string& member) override {
    changes.push_back("member " + controller + ":" + group + "+" + member);
    return 0;
  }

  // Both lists grow in call order, so a test can compare the sequence as well as the content.
  std::vector<std::string> authenticated;
  std::vector<std::string> changes;
};

}  // namespace
