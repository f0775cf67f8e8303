// Prints the login time-out that the first CDbSourceInfo of a process settles: a process of its own for each
// run, as the setting takes effect from the next start.
#include <cstdio>

#include "archivist/catalog/ado/dbsourceinfo.h"

int main() {
  CDbSourceInfo info;
  std::printf("%d\n", CDbSourceInfo::GetLoginTimeout());
  return 0;
}
