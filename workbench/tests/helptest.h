// Help requests in Workbench's dialog tests: while a HelpRecorder lives, the help map beside the test
// program holds the keys given and the help requests the dialogs make are counted with the context number
// of the last one.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"

namespace wbtest {

class HelpRecorder {
 public:
  // `keys`: the map's lines after the default page, each "x <key> <context number>".
  explicit HelpRecorder(const std::string& keys) : m_map(Folder() + "QUILMARA.HH") {
    std::ofstream(m_map) << "x HS_DEFAULT_HELP_PAGE 1\n" << keys;
    Last() = {};
    m_previous = platform::ui::SetHelpHandler(&Record);
  }
  ~HelpRecorder() {
    platform::ui::SetHelpHandler(m_previous);
    std::remove(m_map.c_str());
  }
  HelpRecorder(const HelpRecorder&) = delete;
  HelpRecorder& operator=(const HelpRecorder&) = delete;

  int Count() const { return Last().count; }
  ULONG_PTR Context() const { return Last().context; }
  // The running program's name, which the key of a topic beginning with "IDD" names when no module is given.
  static std::string ProgramName() {
    const std::string program = bedrock::ModuleFile(nullptr);
    const std::string name = program.substr(program.find_last_of('/') + 1);
    return name.substr(0, name.find('.'));
  }

 private:
  struct Request {
    ULONG_PTR context = 0;
    int count = 0;
  };
  static Request& Last() {
    static Request last;
    return last;
  }
  static BOOL Record(HWND, LPCSTR, UINT, ULONG_PTR context) {
    Last() = {context, Last().count + 1};
    return TRUE;
  }
  static std::string Folder() {
    const std::string program = bedrock::ModuleFile(nullptr);
    return program.substr(0, program.find_last_of('/') + 1);
  }

  testsupport::ExclusiveFileLock m_lock = testsupport::LockHelpMap();
  std::string m_map;
  platform::ui::HelpHandler m_previous = nullptr;
};

}  // namespace wbtest
