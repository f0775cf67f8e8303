// A program the process tests start: "child_helper <file> <exit code> [arguments...]" writes each argument on
// a line of its own into the file and ends with the exit code; "child_helper --sleep <ms>" sleeps, then ends
// with 0; "child_helper --until <pipe>" reads the named pipe until its writer closes it, then ends with 0 (so
// that it runs as long as the test needs, however slow the machine); "child_helper --fd-open <n>" ends with 1 when descriptor n is open, else 0; "child_helper <word>"
// writes the file it was started from and the word, a line each, into "<the path it was started as>.args" (so
// a copy of it shows which copy was started and with what) and ends with 0.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--sleep") == 0) {
    usleep(static_cast<useconds_t>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--until") == 0) {
    const int pipe = open(argv[2], O_RDONLY);
    if (pipe < 0) return 102;
    char buffer[64];
    while (read(pipe, buffer, sizeof buffer) > 0) {
    }
    close(pipe);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--fd-open") == 0) return fcntl(std::atoi(argv[2]), F_GETFD) != -1 ? 1 : 0;
  if (argc == 2 && std::strncmp(argv[1], "--", 2) != 0) {
    char self[PATH_MAX] = "";
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) self[length] = '\0';
    FILE* out = std::fopen((std::string(argv[0]) + ".args").c_str(), "w");
    if (!out) return 101;
    std::fprintf(out, "%s\n%s\n", self, argv[1]);
    std::fclose(out);
    return 0;
  }
  if (argc < 3) return 100;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 101;
  for (int i = 3; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fclose(out);
  return std::atoi(argv[2]);
}
