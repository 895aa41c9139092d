/*
 * Runs the PKI script through /bin/sh, with a log path beside the directory.
 */
#include "TestPki.h"

#include "ChildProcess.h"

namespace varnholt_test {

TestPki::TestPki(const std::string& directory) : directory_(directory) {
  RunToCompletion({"/bin/sh", VARNHOLT_TEST_PKI_SCRIPT, directory_},
                  directory_ + ".log");
}

}  // namespace varnholt_test
