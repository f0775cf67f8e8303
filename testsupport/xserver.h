// An X server of the test's own (Xvfb), as a person's desktop would be: the server chooses a display number
// that no other server of the machine holds and tells it once it accepts connections, so tests beside each
// other (and people's servers) never meet on one display. Like a desktop's, it serves its clients one after
// another without starting afresh when the last of them leaves. Ended with the object.
#pragma once

#include <string>

#include "testsupport/childprocess.h"

namespace testsupport {

class XServer {
 public:
  // Whether the machine has Xvfb and xwininfo (tools/install-deps.sh installs them).
  static bool Available();
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Starts the server with one screen of the given size and depth ("1280x1024x24") and waits until it
  // accepts connections (up to 30 s, for a loaded machine); false when it did not come up.
  bool Start(const std::string& screen = "1280x1024x24");
  // ":<number>", for DISPLAY; empty before Start.
  const std::string& Name() const { return m_name; }

 private:
  ChildProcess m_server;
  std::string m_name;
};

}  // namespace testsupport
