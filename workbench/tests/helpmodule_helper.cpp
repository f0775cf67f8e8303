// A small library of its own for the older help's tests, which copy it into a folder beside a help header.
extern "C" int WorkbenchHelpModuleMarker() { return 1; }
