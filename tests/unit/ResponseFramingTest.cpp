#include "platform/posix/ResponseFraming.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

struct FramingCase {
  const char* what;
  std::vector<std::string> fields;
  bool lengthsDiffer;
  bool lengthBesideTransferEncoding;
};

const FramingCase _framings[] = {
    {"no length", {"Content-Type: text/plain\r\n"}, false, false},
    {"one length", {"Content-Length: 5\r\n"}, false, false},
    {"the same length twice",
     {"Content-Length: 5\r\n", "content-length:5\r\n"},
     false,
     false},
    {"the same length listed twice",
     {"Content-Length: 5, 5\r\n"},
     false,
     false},
    {"two lengths",
     {"Content-Length: 5\r\n", "Content-Length: 45\r\n"},
     true,
     false},
    {"two lengths in one list", {"Content-Length: 5 ,45\r\n"}, true, false},
    {"an empty length and another",
     {"Content-Length:\r\n", "Content-Length: 5\r\n"},
     true,
     false},
    {"chunked alone", {"Transfer-Encoding: chunked\r\n"}, false, false},
    {"length then chunked",
     {"Content-Length: 5\r\n", "Transfer-Encoding: chunked\r\n"},
     false,
     true},
    {"chunked then length",
     {"TRANSFER-ENCODING: chunked\r\n", "Content-Length: 5\r\n"},
     false,
     true},
    {"a name that only starts like Content-Length",
     {"Content-Length-X: 5\r\n", "Content-Length: 6\r\n"},
     false,
     false},
};

class ResponseFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ResponseFramingTest, JudgesTheHeaderBlock) {
  const FramingCase& framingCase = GetParam();
  ResponseFraming framing;
  for (const std::string& field : framingCase.fields) framing.note(field);

  EXPECT_EQ(framingCase.lengthsDiffer, framing.lengthsDiffer());
  EXPECT_EQ(framingCase.lengthBesideTransferEncoding,
            framing.lengthBesideTransferEncoding());
}

INSTANTIATE_TEST_SUITE_P(Framings, ResponseFramingTest,
                         ::testing::ValuesIn(_framings),
                         varnholt_test::NameCaseByWhat());

TEST(ResponseFramingRestartTest, ForgetsTheBlockBefore) {
  ResponseFraming framing;
  framing.note("Content-Length: 5\r\n");
  framing.note("Transfer-Encoding: chunked\r\n");
  framing.restart();
  framing.note("Content-Length: 7\r\n");

  EXPECT_FALSE(framing.lengthsDiffer());
  EXPECT_FALSE(framing.lengthBesideTransferEncoding());
}

}  // namespace
}  // namespace varnholt::platform
