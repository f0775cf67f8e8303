// The test's own X server serves its clients one after another as a desktop does: when the last of them
// leaves it keeps what they left on it, rather than starting afresh and ending a client that connects then.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/childprocess.h"
#include "testsupport/xserver.h"

namespace {

using testsupport::ChildEnd;
using testsupport::RunProgram;
using testsupport::XServer;

TEST(XServer, KeepsWhatAClientLeftOnItOnceTheLastClientHasGone) {
  if (!XServer::Available() || !std::filesystem::exists("/usr/bin/xprop"))
    GTEST_SKIP() << "Xvfb, xwininfo and xprop are needed (tools/install-deps.sh)";
  XServer server;
  ASSERT_TRUE(server.Start("640x480x24"));
  ASSERT_EQ(server.Name().rfind(':', 0), 0u) << server.Name();
  // One client marks the root window and ends; the server then has no client. The next one reads the mark:
  // a server that started afresh would have lost it (or ended that client as it connected).
  std::string out, errors;
  const ChildEnd set = RunProgram(
      {"/usr/bin/xprop", "-display", server.Name(), "-root", "-f", "QM_MARK", "8s", "-set", "QM_MARK", "kept"}, &out,
      &errors);
  ASSERT_TRUE(set.Succeeded()) << errors;
  for (int reader = 0; reader < 3; ++reader) {
    SCOPED_TRACE(reader);
    out.clear();
    errors.clear();
    const ChildEnd read = RunProgram({"/usr/bin/xprop", "-display", server.Name(), "-root", "QM_MARK"}, &out, &errors);
    EXPECT_TRUE(read.Succeeded()) << errors;
    EXPECT_EQ(out, "QM_MARK(STRING) = \"kept\"\n") << errors;
  }
}

}  // namespace
