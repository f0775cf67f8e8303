// The trend document's remote commands: what the acquisition program (observer mode) and the review program
// (reviewer mode) have the document do with its workspaces, named by paths, and the cursor time the document
// sends back to its peer.
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "workbench/framework/ddeexec.h"

void CLivePlotDoc::SendMoveCursor(const CSTimeSpan& at) {
  if (CMainFrame* main = CMainFrame::Get(); main && main->GetSafeHwnd()) main->KillTimer(CMainFrame::kActivationTimer);
  // The platform keeps numbers in the C locale: the seconds go with a point, whatever the user's language.
  CString text;
  text.Format("<LPMOVECURSOR> %f#", static_cast<double>(at));
  if (HCONV conversation = CLivePlotApp::GetDdeConversation())
    KvtDdeCommand(CLivePlotApp::GetDdeInstance(), conversation, text, 0);
}
