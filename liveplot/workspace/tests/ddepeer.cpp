/*
 * Runs a helper program as the DDE partner of a test and reads the commands it received from its
 * log. The constructor connects and hands the conversation to CLivePlotApp; the destructor
 * withdraws it, ends the partner and waits for its process.
 */
#include "ddepeer.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <utility>

#include "liveplot/shell/liveplotapp.h"
#include "platform/base/process.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/ddeexec.h"

namespace workspacetest {

namespace {

HDDEDATA CALLBACK NoServer(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

}  // namespace

void AwaitPartnerEnd(const std::string& log) {
  std::istringstream in(testsupport::ReadBytes(log));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("start ", 0) != 0) continue;
    platform::Process partner;
    // The process id follows "start ", so "start 4711" waits up to 30 seconds for process 4711.
    if (partner.Open(static_cast<DWORD>(std::stoul(line.substr(6))))) partner.Wait(30000);
    break;
  }
}

DdePeer::DdePeer(std::string log, const std::string& service) : m_log(std::move(log)) {
  if (!KvtDdeInitialize(m_instance, NoServer, "LivePlotPeerTest")) return;
  const std::string line = "\"" + testsupport::BuildProgram("workbench_ddepartner_helper") + "\" \"" + service +
                           "\" --log \"" + m_log + "\"";
  m_conversation = KvtDdeConnect(m_instance, line.c_str(), service.c_str(), "system", TRUE, SW_HIDE);
  if (m_conversation) CLivePlotApp::SetDdeLinkForTesting(m_instance, m_conversation);
}

DdePeer::~DdePeer() {
  // Comes first, so that the application holds no conversation that is closed below.
  CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
  if (m_conversation) KvtDdeCommand(m_instance, m_conversation, "[end]", 0);
  if (m_instance) KvtDdeClose(m_instance, m_conversation);
  AwaitPartnerEnd(m_log);
}

std::vector<std::string> DdePeer::Received() {
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadBytes(m_log));
  // Of "execute 7 [open]" only "[open]" is kept; a line without a second space stays whole.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("execute ", 0) == 0) lines.push_back(line.substr(line.find(' ', 8) + 1));
  // With 2 lines seen and 5 logged, the last 3 are returned; a shorter log gives none.
  const size_t seen = std::min(m_seen, lines.size());
  m_seen = lines.size();
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(seen), lines.end());
}

}  // namespace workspacetest
