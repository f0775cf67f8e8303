// Two files (this one and msgmaplinkage_peer.cpp) each define a command target of the same name in an
// unnamed namespace, with a handler of the same name and signatures but another body. Linked into one
// program, each object must reach its own file's handlers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "msgmaplinkage_peer.h"

namespace {

class TwinTarget : public CCmdTarget {
 public:
  explicit TwinTarget(std::string* log) : m_log(log) {}
  afx_msg void OnTwin() { m_log->append("near "); }
  afx_msg void OnTwinRange(UINT nID) { m_log->append("near range " + std::to_string(nID - kTwinRangeFirst) + " "); }
  afx_msg BOOL OnTwinEx(UINT) {
    m_log->append("near ex ");
    return TRUE;
  }

 private:
  std::string* m_log;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TwinTarget, CCmdTarget)
  ON_COMMAND(kTwinCommand, OnTwin)
  ON_COMMAND_RANGE(kTwinRangeFirst, kTwinRangeLast, OnTwinRange)
  ON_COMMAND_EX(kTwinCommandEx, OnTwinEx)
END_MESSAGE_MAP()

TEST(MessageMapLinkage, LikeNamedClassesOfTwoFilesKeepTheirOwnHandlers) {
  std::string nearLog, farLog;
  TwinTarget nearTarget(&nearLog);
  std::unique_ptr<CCmdTarget> farTarget = MakePeerTwin(&farLog);
  for (CCmdTarget* target : {static_cast<CCmdTarget*>(&nearTarget), farTarget.get()}) {
    for (UINT id : {kTwinCommand, kTwinRangeFirst + 1, kTwinCommandEx}) {
      EXPECT_TRUE(target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
    }
  }
  EXPECT_EQ(nearLog, "near near range 1 near ex ");
  EXPECT_EQ(farLog, "far far range 1 far ex ");
}

}  // namespace
