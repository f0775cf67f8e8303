// A program the process tests start: "child_helper <file> <exit code> [arguments...]" writes each argument on
// a line of its own into the file and ends with the exit code; "child_helper --sleep <ms>" sleeps, then ends
// with 0.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--sleep") == 0) {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (argc < 3) return 100;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 101;
  for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fclose(out);
  return std::atoi(argv[2]);
}
