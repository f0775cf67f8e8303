/*
 * Turns a list of record kinds into raw utmp structures laid end to end, with fixed times and
 * names.
 */
#include "testsupport/loginaccounting.h"

#include <utmp.h>

#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

}  // namespace

std::string LoginAccountingRecords(const std::vector<LoginRecord>& records) {
  std::string bytes;
  int32_t time = 1700000000;
  for (LoginRecord kind : records) {
    struct utmp r;
    // The whole structure is copied out as bytes, so unset fields must be zero.
    std::memset(&r, 0, sizeof r);
    // Advanced before use: the first record gets 1700000060, the second 1700000120.
    r.ut_tv.tv_sec = time += 60;
    switch (kind) {
      case LoginRecord::kBoot: r.ut_type = BOOT_TIME; Put(r.ut_user, "reboot"); Put(r.ut_line, "~"); break;
      // Shares its type with kRunLevel; the user name tells them apart.
      case LoginRecord::kShutdown: r.ut_type = RUN_LVL; Put(r.ut_user, "shutdown"); Put(r.ut_line, "~"); break;
      case LoginRecord::kLogin: r.ut_type = USER_PROCESS; Put(r.ut_user, "ana"); Put(r.ut_line, "tty1"); break;
      case LoginRecord::kRunLevel: r.ut_type = RUN_LVL; Put(r.ut_user, "runlevel"); Put(r.ut_line, "~"); break;
    }
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

}  // namespace testsupport
