// The peer's side of the program's own conversation in the shell's tests: the DDE utilities' partner program,
// which logs each notice it receives and acknowledges it only after logging it, so that a notice sent is in
// the log when the send returns.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ddepeer.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/base/systime.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/ddeexec.h"

namespace shelltest {

class NoticePartner {
 public:
  explicit NoticePartner(std::string log) : m_log(std::move(log)) {}
  ~NoticePartner() {
    CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
    if (m_conversation) KvtDdeCommand(m_instance, m_conversation, "[end]", 0);
    if (m_instance) KvtDdeClose(m_instance, m_conversation);
    // Else its last lines could come while the test's folder goes, and keep it.
    if (m_conversation) workspacetest::AwaitPartnerEnd(m_log);
  }
  NoticePartner(const NoticePartner&) = delete;
  NoticePartner& operator=(const NoticePartner&) = delete;

  // The partner started (its start is waited for on real time; the test clock comes back after) and the
  // application's notices linked to it.
  void Link(platform::TestClock* clock) {
    std::remove(m_log.c_str());
    platform::SetClock(nullptr);
    ASSERT_TRUE(KvtDdeInitialize(m_instance, NoServer, "LivePlot Test"));
    const std::string line = "\"" + testsupport::BuildProgram("workbench_ddepartner_helper") + "\" \"" + kService +
                             "\" --log \"" + m_log + "\" --lifetime 120000";
    m_conversation = KvtDdeConnect(m_instance, line.c_str(), kService, "system", TRUE, SW_HIDE);
    platform::SetClock(clock);
    ASSERT_NE(m_conversation, nullptr);
    CLivePlotApp::SetDdeLinkForTesting(m_instance, m_conversation);
  }
  DWORD Instance() const { return m_instance; }
  // The notices received, in order.
  std::vector<std::string> Received() const {
    std::vector<std::string> texts;
    std::istringstream in(testsupport::ReadBytes(m_log));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("execute ", 0) != 0) continue;
      texts.push_back(line.substr(line.find(' ', 8) + 1));
    }
    return texts;
  }

 private:
  static constexpr char kService[] = "LivePlot Notice Partner";
  static HDDEDATA CALLBACK NoServer(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

  std::string m_log;
  DWORD m_instance = 0;
  HCONV m_conversation = nullptr;
};

}  // namespace shelltest
