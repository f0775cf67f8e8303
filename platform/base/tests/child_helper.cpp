// A program the process tests start: "child_helper <file> <exit code> [arguments...]" writes each argument on
// a line of its own into the file and ends with the exit code; "child_helper --sleep <ms>" sleeps, then ends
// with 0; "child_helper --fd-open <n>" ends with 1 when descriptor n is open, else 0.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--sleep") == 0) {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--fd-open") == 0) return fcntl(std::atoi(argv[2]), F_GETFD) != -1 ? 1 : 0;
  if (argc < 3) return 100;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 101;
  for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fclose(out);
  return std::atoi(argv[2]);
}
