// The simulated VCR driver: a real VCR time-code driver library that exports AVDeviceDriverProc only.
//
// Every message received is appended to the log beside the library (its path with ".log"), one line each,
// fields separated by tabs: the message, the parameter as a number, and for the records of messages 200
// and 210 the time of day, the caller's value and the two texts. Its settings file lies beside it (the
// library's path with ".ini"), section "Simulated VCR Driver", read at every message:
//   "Refuse"   the messages answered with 1, separated by commas (none by default)
// Every other message is answered with 0; the caller's records of 110 and 120 are left as they are.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/base/module.h"
#include "platform/base/privateprofile.h"
#include "videolink/record/vcrctrl.h"

#define VCR_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

VCR_DRIVER_EXPORT int32_t AVDeviceDriverProc(int32_t message, void* parameter);

namespace {

std::mutex g_logLock;

std::string Beside(const char* extension) {
  const std::string self = platform::ModulePath(reinterpret_cast<const void*>(&AVDeviceDriverProc));
  const size_t slash = self.find_last_of('/');
  const size_t dot = self.find_last_of('.');
  const size_t stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dot : self.size();
  return self.substr(0, stem) + extension;
}

bool Refused(int32_t message) {
  char list[512] = {};
  GetPrivateProfileString("Simulated VCR Driver", "Refuse", "", list, sizeof list, Beside(".ini").c_str());
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ','))
    if (!item.empty() && std::strtol(item.c_str(), nullptr, 10) == message) return true;
  return false;
}

// The texts of the record, cut at their 12 bytes even without a terminator.
std::string Text(const char (&text)[12]) { return std::string(text, strnlen(text, sizeof text)); }

void Log(int32_t message, void* parameter) {
  std::ostringstream line;
  line << message << '\t' << reinterpret_cast<intptr_t>(parameter);
  if ((message == AVDEV_START_TIMESYNC || message == AVDEV_SET_RECDATA) && parameter) {
    const auto* record = static_cast<const tagAVDEVRECINFO*>(parameter);
    line << '\t' << record->dwTimeOfDay << '\t' << record->dwUserValue << '\t' << Text(record->szText1) << '\t'
         << Text(record->szText2);
  }
  std::lock_guard<std::mutex> hold(g_logLock);
  std::ofstream log(Beside(".log"), std::ios::app);
  log << line.str() << '\n';
}

}  // namespace

int32_t AVDeviceDriverProc(int32_t message, void* parameter) {
  Log(message, parameter);
  return Refused(message) ? 1 : 0;
}
