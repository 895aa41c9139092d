// The test command runs the suite once per supported libcurl, putting the
// other build first on the library path; this proves which one was loaded.

#include <curl/curl.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(LibcurlVersionTest, IsTheOneTheRunIsFor) {
  const char* expected = std::getenv("VARNHOLT_EXPECT_LIBCURL");
  if (expected == nullptr) {
    GTEST_SKIP() << "VARNHOLT_EXPECT_LIBCURL names no version for this run";
  }
  EXPECT_EQ(std::string(expected), curl_version_info(CURLVERSION_NOW)->version);
}

}  // namespace
