// Prints the login time-out that the first CDbSourceInfo of a process settles: a process of its own for each
// run, as the setting takes effect from the next start. The one argument is the program folder of the test
// that starts it, whose user root holds the setting.
#include <cstdio>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "bedrock/bedrockmodule.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  bedrock::SetModuleFolder(argv[1]);
  CDbSourceInfo info;
  std::printf("%d\n", CDbSourceInfo::GetLoginTimeout());
  return 0;
}
