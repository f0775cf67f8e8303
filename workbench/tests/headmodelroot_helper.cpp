// A process whose user root the head view's tests choose: the program folder given first (its own root),
// or, with "temporary" second, the temporary root seeded from the program folder's DEFTEMPLATE. It sets up
// a head view with one contact and prints the set-up's result, the first contacts' result and the template
// folder: "<set-up> <contacts> <folder>".
#include <cstdio>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/testdriver.h"
#include "workbench/reviewbars/3dvoltmap.h"

namespace {
struct LocalSession : platform::SystemInfo {
  bool IsRemoteSession() override { return false; }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  LocalSession local;
  platform::SetSystemInfo(&local);
  bedrock::SetModuleFolder(argv[1]);
  if (argc > 2 && std::string(argv[2]) == "temporary") UseTemporaryRootPath();
  uitest::StartToolkit();
  CWnd host;
  host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 100), nullptr, 0);
  long setUp = -1;
  int contacts = -1;
  {
    C3DVoltMap view;
    view.CreateEx(0, nullptr, "D3D", WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 60), &host, 1);
    setUp = view.InitializeDrawEnvironment(0);
    tagKVTELECT contact{};
    contacts = view.SetContactsPoints(1, &contact);
  }
  host.DestroyWindow();
  std::printf("%ld %d %s\n", setUp, contacts, KvtGetUserPath());
  platform::SetSystemInfo(nullptr);
  return 0;
}
