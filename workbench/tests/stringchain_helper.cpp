// A program linked with Workbench whose own string table shares an id with Workbench's: it loads texts and
// resources through the framework's search and prints what it found, one "name=value" line each, for the
// resource search tests. Its start-up report of the shared id goes to standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/testdriver.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

const UINT kShared = 22100;        // Workbench's "Error", and the program's own text
const UINT kWorkbenchOnly = 22101;
const UINT kProgramOnly = 30001;
const UINT kNowhere = 39999;
const UINT kGapBitmap = 16413;
const UINT kWorkbenchDialog = 16639;  // the trace view's go-to dialog

std::string g_asserts;
int KeepAssert(const char* sourceFile, LONG, BOOL) {
  g_asserts += std::string(sourceFile) + ";";
  return 0;
}

void Print(const char* name, const char* value) { std::printf("%s=%s\n", name, value); }

}  // namespace

int main() {
  uitest::StartToolkit();
  KvtSetAssertHook(&KeepAssert);
  Print("shared", KvtLoadString(kShared));
  CString text;
  Print("shared-cstring", text.LoadString(kShared) ? text.GetString() : "(none)");
  Print("workbench", KvtLoadString(kWorkbenchOnly));
  Print("workbench-cstring", text.LoadString(kWorkbenchOnly) ? text.GetString() : "(none)");
  Print("program", KvtLoadString(kProgramOnly));
  Print("nowhere", KvtLoadString(kNowhere));
  Print("asserts", g_asserts.c_str());
  CBitmap gap;
  Print("gap-bitmap", gap.LoadBitmap(kGapBitmap) ? "found" : "missing");
  uitest::AnswerMessageBox(IDOK);
  AfxMessageBox(kWorkbenchOnly);
  for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) Print("message-box", box.text);
  // A dialog of the program's own class on Workbench's template.
  CString caption;
  uitest::OnDialog(kWorkbenchDialog, [&](uitest::DialogDriver& dialog) {
    caption = dialog.Caption();
    dialog.Click(IDCANCEL);
  });
  CDialog dialog(kWorkbenchDialog);
  Print("dialog", dialog.DoModal() == IDCANCEL ? caption.GetString() : "(not shown)");
  return 0;
}
