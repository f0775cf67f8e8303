// The main function of every test program of the suite: private surroundings for the process
// (surroundings.h), then GoogleTest and GoogleMock with the command line's options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/surroundings.h"

int main(int argc, char** argv) {
  testsupport::PrivateSurroundings surroundings;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
