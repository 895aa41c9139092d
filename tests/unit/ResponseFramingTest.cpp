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

}  // namespace
}  // namespace varnholt::platform
