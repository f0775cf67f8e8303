// The review program TraceScope, and built as Glancer its browse edition.
#include "platform/ui/app.h"
#include "tracescope/shell/sigapp.h"

namespace {
CSigApp theApp;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
