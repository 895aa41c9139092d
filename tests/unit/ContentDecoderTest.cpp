/*
 * Runs bodies through ContentDecoder and checks the decoded bytes, the failure message or the size
 * limit. Decode() does the feeding for all tests and turns the outcome, an exception included,
 * into a Decoded value. The accepting and refusing tables are each combined with the piece sizes,
 * so a result that depends on where the input is cut shows up as a failing case. The limit tests
 * run once per coding with a fixed piece size.
 */
#include "platform/posix/ContentDecoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

#include "CaseName.h"
#include "Compress.h"
#include "platform/PlatformException.h"

namespace varnholt::platform {
namespace {

// GoogleTest prints the cases as their `what`, finding this by
// argument-dependent lookup.
// NOLINTNEXTLINE(misc-unused-using-decls)
using varnholt_test::case_printing::operator<<;

// About 100 KiB of text: several output steps of every decoder.
const std::string& Text() {
  static const std::string text = [] {
    std::string built;
    for (int line = 0; built.size() < (std::size_t{100} << 10); ++line) {
      built += "line " + std::to_string(line) + ": caf\xC3\xA9 " +
               std::to_string(line * 7919 % 104729) + "\n";
    }
    return built;
  }();
  return text;
}

using varnholt_test::Brotli;
using varnholt_test::Gzip;
using varnholt_test::RawDeflate;
using varnholt_test::Zlib;
using varnholt_test::Zstd;

std::string FirstHalf(const std::string& bytes) {
  return bytes.substr(0, bytes.size() / 2);
}
// Needs at least one byte: for an empty string the length would wrap around and nothing would be
// cut.
std::string AllButLastByte(const std::string& bytes) {
  return bytes.substr(0, bytes.size() - 1);
}
// Inverts the lowest bit of one byte, counted from the end, where 1 is the last byte; `fromEnd`
// must lie between 1 and the size.
std::string WithByteFlipped(std::string bytes, std::size_t fromEnd) {
  bytes[bytes.size() - fromEnd] ^= 0x01;
  return bytes;
}

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// What came of one decoding. A failure leaves `body` empty, because it is copied only after
// finish() has returned.
struct Decoded {
  std::string body;
  bool withinLimit = true;
  std::string failure;  // the PlatformException's message; empty: accepted
};

// Feeds `coded` to a decoder in pieces of `pieceSize` bytes and ends it.
Decoded Decode(const std::string& contentEncoding, const std::string& coded,
               std::size_t pieceSize, std::size_t limit = kNoLimit) {
  Decoded decoded;
  try {
    ContentDecoder decoder(contentEncoding, limit);
    // With kNoLimit as the piece size, substr cuts the first piece to the whole input and the step
    // then takes `at` past the end, so there is one append. Empty input gets no append at all and
    // goes straight to finish().
    for (std::size_t at = 0; at < coded.size() && decoded.withinLimit;
         at += pieceSize) {
      decoded.withinLimit =
          decoder.append(std::string_view(coded).substr(at, pieceSize));
    }
    // Truncated input is reported here at the latest, since append() cannot know that no more
    // bytes follow. A body over the limit was abandoned midway, so ending it would say nothing
    // useful.
    if (decoded.withinLimit) decoder.finish();
    decoded.body = decoder.body();
  } catch (const PlatformException& failure) {
    decoded.failure = failure.message().utf8();
  }
  return decoded;
}

// Pieces as libcurl may hand them over: the whole body at once, one byte at
// a time (every boundary a stream can be cut at), and pieces of 1000 bytes.
const std::size_t _pieceSizes[] = {kNoLimit, 1, 1000};

// Joins words with underscores because GoogleTest allows only letters, digits and underscores in a
// case's name.
std::string PieceName(std::size_t pieceSize) {
  return pieceSize == kNoLimit ? "whole"
                               : "in_pieces_of_" + std::to_string(pieceSize);
}

// Adds the piece size to the case's name, since every case runs once per size and GoogleTest
// requires unique names.
template <typename Case>
std::string CaseAndPieceName(
    const testing::TestParamInfo<std::tuple<Case, std::size_t>>& info) {
  return varnholt_test::CaseName(std::get<0>(info.param).what) + "_" +
         PieceName(std::get<1>(info.param));
}

// `coded` and `expected` are functions, so the bodies are compressed when a test runs and not
// while the table is initialised.
struct AcceptedCase {
  const char* what;
  std::string contentEncoding;
  std::string (*coded)();
  std::string (*expected)();
};

std::string Plain() { return Text(); }
std::string Empty() { return std::string(); }

// A Content-Encoding lists codings in the order they were applied, so "gzip, br" is built as
// Brotli(Gzip(...)) and must be undone from the right. Undoing stops at the first unknown coding:
// "compress, gzip" loses its gzip layer, while "gzip, compress" stays as received. Five codings
// are the most that is accepted, and an empty body is valid under any of the listed ones.
const AcceptedCase _accepted[] = {
    {"gzip", "gzip", [] { return Gzip(Text()); }, &Plain},
    {"x-gzip", "x-gzip", [] { return Gzip(Text()); }, &Plain},
    {"name in capitals", "GZip", [] { return Gzip(Text()); }, &Plain},
    {"gzip of two members", "gzip",
     [] { return Gzip(Text()) + Gzip("and more"); },
     [] { return Text() + "and more"; }},
    {"deflate with zlib wrapper", "deflate", [] { return Zlib(Text()); },
     &Plain},
    {"raw deflate", "deflate", [] { return RawDeflate(Text()); }, &Plain},
    {"br", "br", [] { return Brotli(Text()); }, &Plain},
    {"zstd", "zstd", [] { return Zstd(Text()); }, &Plain},
    {"zstd of two frames", "zstd",
     [] { return Zstd(Text()) + Zstd("and more"); },
     [] { return Text() + "and more"; }},
    {"gzip then br", "gzip, br", [] { return Brotli(Gzip(Text())); }, &Plain},
    {"listed with spaces and identity", " deflate ,identity,\tzstd ",
     [] { return Zstd(Zlib(Text())); }, &Plain},
    {"five codings", "gzip, gzip, deflate, br, zstd",
     [] { return Zstd(Brotli(Zlib(Gzip(Gzip(Text()))))); }, &Plain},
    {"identity", "identity", &Plain, &Plain},
    {"no coding", "", &Plain, &Plain},
    {"unknown coding passed on as received", "compress",
     [] { return Gzip(Text()); }, [] { return Gzip(Text()); }},
    {"unknown coding on top passed on as received", "gzip, compress",
     [] { return Gzip(Text()); }, [] { return Gzip(Text()); }},
    {"known codings above an unknown one undone", "compress, gzip",
     [] { return Gzip(Text()); }, &Plain},
    {"empty gzip body", "gzip", &Empty, &Empty},
    {"empty deflate body", "deflate", &Empty, &Empty},
    {"empty br body", "br", &Empty, &Empty},
    {"empty zstd body", "zstd", &Empty, &Empty},
    {"empty stacked body", "gzip, br", &Empty, &Empty},
};

// Each test's parameter is a pair of table row and piece size, taken apart with std::get.
class ContentDecoderAcceptsTest
    : public testing::TestWithParam<std::tuple<AcceptedCase, std::size_t>> {};

TEST_P(ContentDecoderAcceptsTest, YieldsTheOriginalBody) {
  const AcceptedCase& c = std::get<0>(GetParam());

  const Decoded decoded =
      Decode(c.contentEncoding, c.coded(), std::get<1>(GetParam()));

  EXPECT_EQ("", decoded.failure);
  EXPECT_TRUE(decoded.withinLimit);
  // Compared with == inside EXPECT_TRUE so that a failure prints the two sizes and not two bodies
  // of about 100 KiB.
  EXPECT_TRUE(decoded.body == c.expected())
      << "got " << decoded.body.size() << " bytes, expected "
      << c.expected().size();
}

INSTANTIATE_TEST_SUITE_P(Bodies, ContentDecoderAcceptsTest,
                         testing::Combine(testing::ValuesIn(_accepted),
                                          testing::ValuesIn(_pieceSizes)),
                         &CaseAndPieceName<AcceptedCase>);

// `failure` is the exact message expected, so a case also fails when the body is refused for
// another reason.
struct RefusedCase {
  const char* what;
  std::string contentEncoding;
  std::string (*coded)();
  const char* failure;
};

// Two kinds of message per coding: "ended early" for input that is valid as far as it goes, "not
// valid" for input that no further bytes could mend.
constexpr char kGzipEndedEarly[] = "The gzip response body ended early";
constexpr char kDeflateEndedEarly[] = "The deflate response body ended early";
constexpr char kBrotliEndedEarly[] = "The brotli response body ended early";
constexpr char kZstdEndedEarly[] = "The zstd response body ended early";
constexpr char kNotGzip[] = "The response body is not valid gzip data";
constexpr char kNotDeflate[] = "The response body is not valid deflate data";
constexpr char kNotBrotli[] = "The response body is not valid brotli data";
constexpr char kNotZstd[] = "The response body is not valid zstd data";

// In stacked codings the message names the layer that broke: a cut gzip inside a complete br
// stream is a gzip error, a cut br stream around it a brotli error. A gzip stream ends in a 4-byte
// CRC-32 and a 4-byte length, so the eighth byte from the end is the CRC's first. A zlib stream
// ends in its Adler-32, so there the last byte will do.
const RefusedCase _refused[] = {
    {"gzip header alone", "gzip", [] { return Gzip(Text()).substr(0, 10); },
     kGzipEndedEarly},
    {"gzip cut in half", "gzip", [] { return FirstHalf(Gzip(Text())); },
     kGzipEndedEarly},
    {"gzip without its last byte", "gzip",
     [] { return AllButLastByte(Gzip(Text())); }, kGzipEndedEarly},
    {"gzip second member cut", "gzip",
     [] { return Gzip(Text()) + FirstHalf(Gzip(Text())); }, kGzipEndedEarly},
    {"zlib deflate cut in half", "deflate",
     [] { return FirstHalf(Zlib(Text())); }, kDeflateEndedEarly},
    {"raw deflate cut in half", "deflate",
     [] { return FirstHalf(RawDeflate(Text())); }, kDeflateEndedEarly},
    {"deflate of one byte", "deflate", [] { return Zlib(Text()).substr(0, 1); },
     kDeflateEndedEarly},
    {"br cut in half", "br", [] { return FirstHalf(Brotli(Text())); },
     kBrotliEndedEarly},
    {"br without its last byte", "br",
     [] { return AllButLastByte(Brotli(Text())); }, kBrotliEndedEarly},
    {"zstd cut in half", "zstd", [] { return FirstHalf(Zstd(Text())); },
     kZstdEndedEarly},
    {"zstd without its last byte", "zstd",
     [] { return AllButLastByte(Zstd(Text())); }, kZstdEndedEarly},
    {"zstd second frame cut", "zstd",
     [] { return Zstd(Text()) + FirstHalf(Zstd(Text())); }, kZstdEndedEarly},
    {"inner gzip under br cut", "gzip, br",
     [] { return Brotli(FirstHalf(Gzip(Text()))); }, kGzipEndedEarly},
    {"outer br over gzip cut", "gzip, br",
     [] { return FirstHalf(Brotli(Gzip(Text()))); }, kBrotliEndedEarly},
    {"not gzip at all", "gzip", [] { return std::string("not gzip at all"); },
     kNotGzip},
    {"gzip with a wrong crc", "gzip",
     [] { return WithByteFlipped(Gzip(Text()), 8); }, kNotGzip},
    {"zlib deflate with a wrong adler32", "deflate",
     [] { return WithByteFlipped(Zlib(Text()), 1); }, kNotDeflate},
    {"br with a reserved window size", "br",
     [] { return std::string("\x11garbage"); }, kNotBrotli},
    {"not zstd at all", "zstd", [] { return std::string("not zstd at all"); },
     kNotZstd},
    {"zstd with a wrong checksum", "zstd",
     [] { return WithByteFlipped(Zstd(Text()), 1); }, kNotZstd},
    {"garbage after gzip", "gzip",
     [] { return Gzip(Text()) + "trailing garbage"; }, kNotGzip},
    {"garbage after zlib deflate", "deflate",
     [] { return Zlib(Text()) + "trailing garbage"; }, kNotDeflate},
    {"garbage after raw deflate", "deflate",
     [] { return RawDeflate(Text()) + "trailing garbage"; }, kNotDeflate},
    {"garbage after br", "br",
     [] { return Brotli(Text()) + "trailing garbage"; }, kNotBrotli},
    {"garbage after zstd", "zstd",
     [] { return Zstd(Text()) + "trailing garbage"; }, kNotZstd},
    {"six codings", "gzip, gzip, gzip, gzip, gzip, gzip",
     [] { return Gzip(Gzip(Gzip(Gzip(Gzip(Gzip(Text())))))); },
     "The response body has more than 5 content codings"},
};

// Kept apart from the accepting tests because its rows expect a message where theirs expect a
// body.
class ContentDecoderRefusesTest
    : public testing::TestWithParam<std::tuple<RefusedCase, std::size_t>> {};

TEST_P(ContentDecoderRefusesTest, WithItsReason) {
  const RefusedCase& c = std::get<0>(GetParam());

  const Decoded decoded =
      Decode(c.contentEncoding, c.coded(), std::get<1>(GetParam()));

  // `decoded.failure` is a std::string, so this compares the text and not pointers; an accepted
  // body shows up as an empty message.
  EXPECT_EQ(c.failure, decoded.failure);
}

INSTANTIATE_TEST_SUITE_P(Bodies, ContentDecoderRefusesTest,
                         testing::Combine(testing::ValuesIn(_refused),
                                          testing::ValuesIn(_pieceSizes)),
                         &CaseAndPieceName<RefusedCase>);

// Pairs a Content-Encoding value with the function that produces it, so that the limit tests can
// encode bodies of their own.
struct CodingCase {
  const char* what;
  std::string contentEncoding;
  std::string (*encode)(const std::string&);
};

// Gives the identity row an encoder of the same signature as the real ones.
std::string AsItIs(const std::string& text) { return text; }

// The identity row matters too: the limit must hold for a body that is passed through without
// unpacking.
const CodingCase _codings[] = {
    {"identity", "identity", &AsItIs}, {"gzip", "gzip", &Gzip},
    {"deflate", "deflate", &Zlib},     {"br", "br", &Brotli},
    {"zstd", "zstd", &Zstd},
};

class ContentDecoderLimitTest : public testing::TestWithParam<CodingCase> {};

// 65536 bytes: less than Text() holds, so that a prefix of exactly this length exists, and a
// sixteenth of the mebibyte below.
constexpr std::size_t kLimit = std::size_t{64} << 10;

// A mebibyte of zeros packs into a few hundred bytes: decoding stops as
// soon as the body passes the limit, with no more than the limit kept.
TEST_P(ContentDecoderLimitTest, StopsABodyThatUnpacksPastTheLimit) {
  const std::string bomb = GetParam().encode(std::string(1 << 20, '\0'));

  // The body goes in as a single piece, so the decoder has to stop within one append() and cannot
  // rely on a check between pieces.
  const Decoded decoded =
      Decode(GetParam().contentEncoding, bomb, kNoLimit, kLimit);

  // Passing the limit is reported through append()'s return value and not as an exception, so no
  // message is expected.
  EXPECT_EQ("", decoded.failure);
  EXPECT_FALSE(decoded.withinLimit);
  EXPECT_LE(decoded.body.size(), kLimit);
}

TEST_P(ContentDecoderLimitTest, AcceptsABodyOfExactlyTheLimit) {
  // Text() has at least 102400 bytes, so substr yields the full 65536.
  const std::string text = Text().substr(0, kLimit);

  // Small pieces make the count add up across many append() calls; one byte counted too many would
  // refuse this body.
  const Decoded decoded =
      Decode(GetParam().contentEncoding, GetParam().encode(text), 1000, kLimit);

  EXPECT_EQ("", decoded.failure);
  // The limit is inclusive: reaching it is still within it.
  EXPECT_TRUE(decoded.withinLimit);
  EXPECT_TRUE(decoded.body == text);
}

INSTANTIATE_TEST_SUITE_P(Codings, ContentDecoderLimitTest,
                         testing::ValuesIn(_codings),
                         varnholt_test::NameCaseByWhat());

}  // namespace
}  // namespace varnholt::platform
