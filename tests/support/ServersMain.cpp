// The main() of the programs that test the public call on Linux: the
// loopback servers start once for the whole program.

#include <gtest/gtest.h>

#include "LoopbackServers.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // GoogleTest owns and deletes the environment.
  ::testing::AddGlobalTestEnvironment(new varnholt_test::LoopbackServers);
  return RUN_ALL_TESTS();
}
