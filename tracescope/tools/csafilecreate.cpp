// The creation of a recording's spectral file, an operation of the trace view that the Analysis menu runs.
// Until the spectral file set-up and computation are built it creates nothing and gives the answer set through
// SetSpectralFileAnswer (FALSE by default).
#include "tracescope/tools/csafilecreate.h"

#include "tracescope/traceview/tracevw.h"

namespace {

struct Answer {
  BOOL created = FALSE;
  CString path;
  BOOL registered = FALSE;
};

Answer& TheAnswer() {
  static Answer answer;
  return answer;
}

}  // namespace

void SetSpectralFileAnswer(BOOL created, const CString& path, BOOL registered) {
  TheAnswer() = Answer{created, path, registered};
}

BOOL CTraceView::CreateSpectralFile(CString& strFileName, BOOL& bRegistered) {
  const Answer& answer = TheAnswer();
  if (!answer.created) return FALSE;
  strFileName = answer.path;
  bRegistered = answer.registered;
  return TRUE;
}
