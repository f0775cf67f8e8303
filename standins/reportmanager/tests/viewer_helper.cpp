// Stands for the viewer and the printer of the report manager's tests: appends " gesehen" to the document
// it is given, as an editor saving a change would, and ends.
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ofstream out(argv[1], std::ios::binary | std::ios::app);
  out << " gesehen";
  return out ? 0 : 1;
}
