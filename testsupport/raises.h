#pragma once
// Exceptions of the framework are thrown as pointers to objects on the heap; whoever catches one deletes
// it. A plain EXPECT_THROW leaks it.

namespace testsupport {

// True when the call raised an exception of type E (caught by pointer and deleted here); any other
// exception passes on.
template <class E, class Call>
bool Raises(Call&& call) {
  try {
    call();
  } catch (E* e) {
    e->Delete();
    return true;
  }
  return false;
}

}  // namespace testsupport
