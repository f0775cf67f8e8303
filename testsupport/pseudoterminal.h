// A pseudo-terminal pair standing in for a serial line: the program under test opens the device side by
// its name, the test reads what arrives at the other end and looks at the line settings of the device.
#pragma once

#include <string>

namespace testsupport {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool IsOpen() const { return m_master >= 0 && m_device >= 0; }
  // The path of the device side ("/dev/pts/N").
  const std::string& DeviceName() const { return m_name; }
  // The device side's descriptor, for tcgetattr and tcsetattr.
  int DeviceDescriptor() const { return m_device; }
  // Reads what arrives until `count` bytes are there or nothing more arrives for `quietMs`.
  std::string Read(size_t count, int quietMs);

 private:
  int m_master = -1;
  int m_device = -1;
  std::string m_name;
};

}  // namespace testsupport
