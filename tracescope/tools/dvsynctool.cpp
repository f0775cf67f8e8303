#include "tracescope/tools/dvsynctool.h"

IMPLEMENT_DYNCREATE(CDvSyncTool, CTraceTool)

BOOL CDvSyncTool::Attach(CTraceView*, UINT) { return FALSE; }

CDvSyncTool* CDvSyncTool::Create(CTraceView*, UINT) { return nullptr; }

void CDvSyncTool::SeekPlayer(const CSDateTime&) {}

void CDvSyncTool::PauseIfShown() {}

void CDvSyncTool::FollowPage() {}

void CDvSyncTool::OnKeyUp() {}
