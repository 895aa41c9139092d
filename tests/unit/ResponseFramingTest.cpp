#include "platform/posix/ResponseFraming.h"

#include <optional>
#include <string>
#include <string_view>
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
  bool endsAtClose;  // a 200's body
};

const FramingCase _framings[] = {
    {"no length", {"Content-Type: text/plain\r\n"}, false, false, true},
    {"one length", {"Content-Length: 5\r\n"}, false, false, false},
    {"the same length twice",
     {"Content-Length: 5\r\n", "content-length:5\r\n"},
     false,
     false,
     false},
    {"the same length listed twice",
     {"Content-Length: 5, 5\r\n"},
     false,
     false,
     false},
    {"two lengths",
     {"Content-Length: 5\r\n", "Content-Length: 45\r\n"},
     true,
     false,
     false},
    {"two lengths in one list",
     {"Content-Length: 5 ,45\r\n"},
     true,
     false,
     false},
    {"an empty length and another",
     {"Content-Length:\r\n", "Content-Length: 5\r\n"},
     true,
     false,
     false},
    {"chunked alone", {"Transfer-Encoding: chunked\r\n"}, false, false, false},
    {"gzip then chunked",
     {"Transfer-Encoding: gzip , Chunked\r\n"},
     false,
     false,
     false},
    {"chunked in a second field",
     {"Transfer-Encoding: gzip\r\n", "Transfer-Encoding: chunked\r\n"},
     false,
     false,
     false},
    {"a coding after chunked",
     {"Transfer-Encoding: chunked, gzip\r\n"},
     false,
     false,
     true},
    {"length then chunked",
     {"Content-Length: 5\r\n", "Transfer-Encoding: chunked\r\n"},
     false,
     true,
     false},
    {"chunked then length",
     {"TRANSFER-ENCODING: chunked\r\n", "Content-Length: 5\r\n"},
     false,
     true,
     false},
    {"a name that only starts like Content-Length",
     {"Content-Length-X: 5\r\n", "Content-Length: 6\r\n"},
     false,
     false,
     false},
};

// Notes a field line as the header callback does: split once.
void Note(ResponseFraming& framing, std::string_view line) {
  const std::optional<HeaderField> field = HeaderLineField(line);
  ASSERT_TRUE(field.has_value()) << line;
  framing.note(*field);
}

class ResponseFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ResponseFramingTest, JudgesTheHeaderBlock) {
  const FramingCase& framingCase = GetParam();
  ResponseFraming framing;
  for (const std::string& line : framingCase.fields) Note(framing, line);

  EXPECT_EQ(framingCase.lengthsDiffer, framing.lengthsDiffer());
  EXPECT_EQ(framingCase.lengthBesideTransferEncoding,
            framing.lengthBesideTransferEncoding());
  EXPECT_EQ(framingCase.endsAtClose, framing.bodyEndsAtClose(200));
}

INSTANTIATE_TEST_SUITE_P(Framings, ResponseFramingTest,
                         ::testing::ValuesIn(_framings),
                         varnholt_test::NameCaseByWhat());

TEST(ResponseFramingRestartTest, ForgetsTheBlockBefore) {
  ResponseFraming framing;
  Note(framing, "Content-Length: 5\r\n");
  Note(framing, "Transfer-Encoding: chunked\r\n");
  framing.restart();
  Note(framing, "Content-Length: 7\r\n");

  EXPECT_FALSE(framing.lengthsDiffer());
  EXPECT_FALSE(framing.lengthBesideTransferEncoding());
}

TEST(ResponseFramingStatusTest, OnlyAResponseWithABodyEndsAtClose) {
  ResponseFraming framing;
  Note(framing, "Content-Type: text/plain\r\n");

  EXPECT_TRUE(framing.bodyEndsAtClose(200));
  EXPECT_TRUE(framing.bodyEndsAtClose(404));
  EXPECT_FALSE(framing.bodyEndsAtClose(204));
  EXPECT_FALSE(framing.bodyEndsAtClose(304));
  EXPECT_FALSE(framing.bodyEndsAtClose(100));
}

}  // namespace
}  // namespace varnholt::platform
