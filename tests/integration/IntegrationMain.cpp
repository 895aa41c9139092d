// Runs the integration tests with the loopback servers started once for
// the whole binary.

#include <gtest/gtest.h>

#include "LoopbackServers.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // GoogleTest owns and deletes the environment.
  ::testing::AddGlobalTestEnvironment(new varnholt_test::LoopbackServers);
  return RUN_ALL_TESTS();
}
