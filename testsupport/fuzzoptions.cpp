// Address-sanitizer defaults of the fuzz targets whose libraries link the toolkit layer (added to each by its
// CMake file). The platform defines two different classes named CWinThread, one in platform_base and one in
// platform_ui, and with them two run-time class objects of the same name; the sanitizer's one-definition
// check stops every program that loads both libraries before it starts. These targets load both but use
// neither class, so that check is left out; everything else the sanitizer checks stays on.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }
