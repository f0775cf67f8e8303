// A library linked with an empty element in its run path, which the check of the build's run paths must
// refuse.
int RunPathFixture() { return 0; }
