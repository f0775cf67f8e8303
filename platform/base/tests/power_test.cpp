/*
 * Checks that the Windows restart calls end in the installed PowerService, and that the shutdown
 * privilege reflects what this service permits. A recording service stands in for the real one, so
 * requests are counted and no machine restarts. The tests steer its answers and read the outcome
 * from return values, GetLastError and the counter.
 */
#include "platform/base/power.h"

#include <gtest/gtest.h>

#include "platform/base/identity.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"

namespace {

// Counts restart requests and answers with whatever the test has set, so both success and refusal
// can be played through.
class RecordingPower : public platform::PowerService {
 public:
  bool MayRestart() override { return allowed; }
  DWORD Restart() override {
    ++restarts;
    return answer;
  }
  bool allowed = true;
  DWORD answer = ERROR_SUCCESS;
  int restarts = 0;
};

class Power : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetPowerService(&m_power); }
  // The service is a member of the fixture and dies with it, so it must be unregistered first or a
  // dangling pointer would stay installed.
  void TearDown() override { platform::SetPowerService(nullptr); }
  RecordingPower m_power;
};

TEST_F(Power, RestartRequestsReachThePowerServiceOnceEach) {
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(m_power.restarts, 1);
  EXPECT_TRUE(InitiateSystemShutdown(nullptr, nullptr, 0, TRUE, TRUE));
  EXPECT_EQ(m_power.restarts, 2);
  EXPECT_TRUE(InitiateSystemShutdownEx(nullptr, nullptr, 0, FALSE, TRUE, 0));
  EXPECT_EQ(m_power.restarts, 3);

  // What is not a restart of this computer, now, does not reach it.
  char elsewhere[] = "\\\\ELSEWHERE";
  EXPECT_FALSE(InitiateSystemShutdown(elsewhere, nullptr, 0, TRUE, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  // A delay of 30 seconds is refused, as is the next call, whose last argument asks for a shutdown
  // without a restart.
  EXPECT_FALSE(InitiateSystemShutdown(nullptr, nullptr, 30, TRUE, TRUE));
  EXPECT_FALSE(InitiateSystemShutdown(nullptr, nullptr, 0, TRUE, FALSE));
  EXPECT_FALSE(ExitWindowsEx(EWX_SHUTDOWN, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // Still 3: none of the refused requests got as far as the service.
  EXPECT_EQ(m_power.restarts, 3);

  // A refused restart says so.
  m_power.answer = ERROR_ACCESS_DENIED;
  // The force flag does not stop the request from counting as a restart, and the service's own
  // error code becomes the last error.
  EXPECT_FALSE(ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Power, TheShutdownPrivilegeIsGrantedWhenTheUserMayRestart) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
  TOKEN_PRIVILEGES privileges{};
  ASSERT_TRUE(LookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;

  for (bool allowed : {true, false}) {
    m_power.allowed = allowed;
    // AdjustTokenPrivileges returns TRUE even when it grants nothing, so callers must look at the
    // last error. The odd starting value proves that success really sets it to 0.
    SetLastError(12345);
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), allowed ? 0u : static_cast<DWORD>(ERROR_NOT_ALL_ASSIGNED)) << allowed;
  }
  EXPECT_TRUE(CloseHandle(token));

  LUID luid;
  EXPECT_FALSE(LookupPrivilegeValue(nullptr, "SeDebugPrivilege", &luid));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SUCH_PRIVILEGE));
  // Without a token the call itself fails, unlike a privilege that is merely not granted.
  EXPECT_FALSE(AdjustTokenPrivileges(nullptr, FALSE, &privileges, 0, nullptr, nullptr));
}

}  // namespace
