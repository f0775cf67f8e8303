/*
 * Supplies a command target whose handlers write "far" into the caller's log, so that a call that
 * ends up in the like-named class of the test's file shows in the text.
 */
#include "msgmaplinkage_peer.h"

namespace {

// Same names as the test's class and handlers, other bodies.
class TwinTarget : public CCmdTarget {
 public:
  explicit TwinTarget(std::string* log) : m_log(log) {}
  afx_msg void OnTwin() { m_log->append("far "); }
  afx_msg void OnTwinRange(UINT nID) { m_log->append("far range " + std::to_string(nID - kTwinRangeFirst) + " "); }
  afx_msg BOOL OnTwinEx(UINT) {
    m_log->append("far ex ");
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

}  // namespace

// The target keeps the bare pointer, so the log must outlive it.
std::unique_ptr<CCmdTarget> MakePeerTwin(std::string* log) { return std::make_unique<TwinTarget>(log); }
