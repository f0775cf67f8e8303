// A help viewer for the help tests: writes its arguments, one a line, to the file that the environment
// variable QM_HELPVIEWER_OUT names, and ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* out = std::getenv("QM_HELPVIEWER_OUT");
  if (!out) return 2;
  std::FILE* f = std::fopen(out, "w");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return 0;
}
