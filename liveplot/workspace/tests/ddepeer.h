// The trend program's peer in the tests: the DDE partner of the DDE utilities' tests
// (workbench/tests/ddepartner_helper.cpp) started under a service name of the test's, on the topic
// "system", and handed to the application as the peer link hands it its conversation; it logs every execute
// it receives.
#pragma once

#include <string>
#include <vector>

#include "platform/base/dde.h"

namespace workspacetest {

// The DDE partner that logs to the file ended (waited for up to 30 s): it writes its last lines as it ends,
// so the log's folder can go only after it.
void AwaitPartnerEnd(const std::string& log);

class DdePeer {
 public:
  // The partner logs to the file; the service must be the test's alone (the cases of a suite share the
  // process's runtime folder). Check IsLinked.
  DdePeer(std::string log, const std::string& service);
  // The application unlinked and the partner ended.
  ~DdePeer();
  DdePeer(const DdePeer&) = delete;
  DdePeer& operator=(const DdePeer&) = delete;

  bool IsLinked() const { return m_conversation != nullptr; }
  // The commands the partner received since the last call, in order. Each is acknowledged before its
  // sender goes on, so a command sent is in the log once its sender returned.
  std::vector<std::string> Received();

 private:
  std::string m_log;
  DWORD m_instance = 0;
  HCONV m_conversation = nullptr;
  size_t m_seen = 0;
};

}  // namespace workspacetest
