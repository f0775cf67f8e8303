// The context help of a dialog under the UI test driver: the help map written beside the test program, the
// help requests recorded, and in each dialog of the given templates the help button (22035 unless another is
// given) and then F1.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace dialoghelp {

inline ULONG_PTR g_context = 0;
inline BOOL Record(HWND, LPCSTR, UINT, ULONG_PTR context) {
  g_context = context;
  return TRUE;
}

// mapLines: lines of the help map ("x HS_<topic> <context>\n"); run opens the dialogs, one per template in
// that order, and each is cancelled after the two requests. The contexts asked for, two per dialog (0 when a
// request reached no help).
inline std::vector<ULONG_PTR> Contexts(const std::string& mapLines, const std::vector<UINT>& templates,
                                       const std::function<void()>& run, int helpButton = 22035) {
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  std::ofstream(map) << mapLines;
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(Record);
  std::vector<ULONG_PTR> contexts;
  for (const UINT id : templates) {
    uitest::OnDialog(id, [&contexts, helpButton](uitest::DialogDriver& d) {
      g_context = 0;
      d.Click(helpButton);
      contexts.push_back(g_context);
      g_context = 0;
      uitest::TypeKey(d.Handle(), VK_F1);
      contexts.push_back(g_context);
      d.Click(IDCANCEL);
    });
  }
  run();
  platform::ui::SetHelpHandler(previous);
  std::remove(map.c_str());
  return contexts;
}

}  // namespace dialoghelp
