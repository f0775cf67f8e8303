// Login-accounting records (the system's wtmp layout) for the tests of the System event log and of what
// reads it.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

enum class LoginRecord { kBoot, kShutdown, kLogin, kRunLevel };

// The records' bytes, oldest first, a minute apart from 14 November 2023: a boot ("reboot"), a clean
// shutdown ("shutdown"), a log-on of ana on tty1, a change of run level.
std::string LoginAccountingRecords(const std::vector<LoginRecord>& records);

}  // namespace testsupport
