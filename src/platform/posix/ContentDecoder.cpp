#include "platform/posix/ContentDecoder.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>

#include "platform/AsciiText.h"
#include "platform/PlatformException.h"

namespace varnholt::platform {

namespace {

// Takes each decoded piece; false once the body has passed its limit.
using Output = std::function<bool(std::string_view)>;

}  // namespace

class ContentDecoder::Stage {
 public:
  explicit Stage(const char* name) : name_(name) {}
  virtual ~Stage() = default;
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Decodes the next piece of the coded stream and hands what it yields to
  // `output`; false as soon as `output` refuses a piece.
  bool decode(std::string_view coded, const Output& output) {
    if (coded.empty()) return true;
    started_ = true;
    return decodeSome(coded, output);
  }

  void finish() const {
    if (started_ && !ended()) {
      throw PlatformError(std::string("The ") + name_ +
                          " response body ended early");
    }
  }

 protected:
  virtual bool decodeSome(std::string_view coded, const Output& output) = 0;
  // Whether the stream has reached its proper end.
  virtual bool ended() const = 0;

  [[noreturn]] void refuse() const {
    throw PlatformError(std::string("The response body is not valid ") + name_ +
                        " data");
  }

  // Room for one step's decoded bytes.
  static constexpr std::size_t kStepBytes = std::size_t{32} << 10;
  char step_[kStepBytes];

 private:
  const char* name_;
  bool started_ = false;
};

namespace {

// gzip, or HTTP's deflate: a zlib stream, or a raw deflate stream where the
// first two bytes are not a zlib header.
class ZlibStage final : public ContentDecoder::Stage {
 public:
  enum class Framing { kGzip, kDeflate };

  explicit ZlibStage(Framing framing)
      : Stage(framing == Framing::kGzip ? "gzip" : "deflate"),
        framing_(framing) {}

  ~ZlibStage() override {
    if (initialised_) inflateEnd(&stream_);
  }
  ZlibStage(const ZlibStage&) = delete;
  ZlibStage& operator=(const ZlibStage&) = delete;

 protected:
  bool decodeSome(std::string_view coded, const Output& output) override {
    if (!initialised_) {
      if (framing_ == Framing::kGzip) {
        initialise(15 + 16);
      } else {
        // Two bytes tell a zlib header from raw deflate data; a first piece
        // of one byte waits for the next.
        const std::size_t wanted = 2 - header_.size();
        header_.append(coded.substr(0, wanted));
        coded.remove_prefix(std::min(wanted, coded.size()));
        if (header_.size() < 2) return true;
        initialise(IsZlibHeader(header_) ? 15 : -15);
        if (!inflateSome(header_, output)) return false;
      }
    }
    return inflateSome(coded, output);
  }

  bool ended() const override { return streamEnded_; }

 private:
  // RFC 1950: compression method 8 with a window of at most 32 KiB, and a
  // check value that makes the first two bytes a multiple of 31.
  static bool IsZlibHeader(std::string_view header) {
    const auto method = static_cast<unsigned char>(header[0]);
    const auto flags = static_cast<unsigned char>(header[1]);
    return (method & 0x0F) == 8 && (method >> 4) <= 7 &&
           (method * 256 + flags) % 31 == 0;
  }

  void initialise(int windowBits) {
    const int result = inflateInit2(&stream_, windowBits);
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK) {
      throw PlatformError(std::string("zlib could not start: ") +
                          (stream_.msg != nullptr ? stream_.msg : "unknown"));
    }
    initialised_ = true;
  }

  bool inflateSome(std::string_view coded, const Output& output) {
    // zlib counts input in uInt; a larger piece goes in parts.
    constexpr std::size_t kLargestPart = std::size_t{1} << 30;
    while (!coded.empty()) {
      const std::string_view part = coded.substr(0, kLargestPart);
      coded.remove_prefix(part.size());
      if (!inflatePart(part, output)) return false;
    }
    return true;
  }

  bool inflatePart(std::string_view part, const Output& output) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
    stream_.avail_in = static_cast<uInt>(part.size());
    bool outputFull = false;
    for (;;) {
      if (streamEnded_) {
        if (stream_.avail_in == 0) return true;
        // A gzip body may hold several members, one after another; any
        // other byte after the end of the stream is garbage.
        if (framing_ != Framing::kGzip) refuse();
        inflateReset(&stream_);
        streamEnded_ = false;
      }
      // An output buffer filled to the end may leave more to come.
      if (stream_.avail_in == 0 && !outputFull) return true;
      stream_.next_out = reinterpret_cast<Bytef*>(step_);
      stream_.avail_out = static_cast<uInt>(kStepBytes);
      const int result = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced = kStepBytes - stream_.avail_out;
      outputFull = stream_.avail_out == 0;
      if (result == Z_STREAM_END) {
        streamEnded_ = true;
      } else if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        refuse();
      }
      if (produced > 0 && !output(std::string_view(step_, produced))) {
        return false;
      }
    }
  }

  Framing framing_;
  z_stream stream_{};
  bool initialised_ = false;
  bool streamEnded_ = false;
  std::string header_;  // the first bytes of a deflate body
};

class BrotliStage final : public ContentDecoder::Stage {
 public:
  BrotliStage()
      : Stage("brotli"),
        state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {
    if (state_ == nullptr) throw std::bad_alloc();
  }
  ~BrotliStage() override { BrotliDecoderDestroyInstance(state_); }
  BrotliStage(const BrotliStage&) = delete;
  BrotliStage& operator=(const BrotliStage&) = delete;

 protected:
  bool decodeSome(std::string_view coded, const Output& output) override {
    if (streamEnded_) refuse();  // bytes after the end of the stream
    std::size_t available = coded.size();
    const auto* next = reinterpret_cast<const std::uint8_t*>(coded.data());
    for (;;) {
      std::size_t room = kStepBytes;
      auto* out = reinterpret_cast<std::uint8_t*>(step_);
      const BrotliDecoderResult result = BrotliDecoderDecompressStream(
          state_, &available, &next, &room, &out, nullptr);
      if (result == BROTLI_DECODER_RESULT_ERROR) refuse();
      const std::size_t produced = kStepBytes - room;
      if (produced > 0 && !output(std::string_view(step_, produced))) {
        return false;
      }
      if (result == BROTLI_DECODER_RESULT_SUCCESS) {
        streamEnded_ = true;
        if (available > 0) refuse();
        return true;
      }
      if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return true;
    }
  }

  bool ended() const override { return streamEnded_; }

 private:
  BrotliDecoderState* state_;
  bool streamEnded_ = false;
};

// A zstd body may hold several frames, one after another.
class ZstdStage final : public ContentDecoder::Stage {
 public:
  ZstdStage() : Stage("zstd"), context_(ZSTD_createDCtx()) {
    if (context_ == nullptr) throw std::bad_alloc();
  }
  ~ZstdStage() override { ZSTD_freeDCtx(context_); }
  ZstdStage(const ZstdStage&) = delete;
  ZstdStage& operator=(const ZstdStage&) = delete;

 protected:
  bool decodeSome(std::string_view coded, const Output& output) override {
    ZSTD_inBuffer in{coded.data(), coded.size(), 0};
    for (;;) {
      ZSTD_outBuffer out{step_, kStepBytes, 0};
      const std::size_t hint = ZSTD_decompressStream(context_, &out, &in);
      if (ZSTD_isError(hint)) {
        if (ZSTD_getErrorCode(hint) == ZSTD_error_memory_allocation) {
          throw std::bad_alloc();
        }
        refuse();
      }
      // 0: a frame is complete and all of it has been handed out.
      frameComplete_ = hint == 0;
      if (out.pos > 0 && !output(std::string_view(step_, out.pos))) {
        return false;
      }
      if (in.pos == in.size && (frameComplete_ || out.pos < out.size)) {
        return true;
      }
    }
  }

  bool ended() const override { return frameComplete_; }

 private:
  ZSTD_DCtx* context_;
  bool frameComplete_ = false;
};

// The codings of a Content-Encoding value, in the order they were applied.
std::vector<std::string_view> Codings(std::string_view contentEncoding) {
  std::vector<std::string_view> codings;
  for (;;) {
    const std::size_t comma = contentEncoding.find(',');
    const std::string_view coding =
        TrimmedBlanks(contentEncoding.substr(0, comma));
    if (!coding.empty() && !EqualsIgnoringAsciiCase(coding, "identity")) {
      codings.push_back(coding);
    }
    if (comma == std::string_view::npos) return codings;
    contentEncoding.remove_prefix(comma + 1);
  }
}

// The stage that undoes `coding`, or nullptr for a coding that is not known.
std::unique_ptr<ContentDecoder::Stage> StageFor(std::string_view coding) {
  if (EqualsIgnoringAsciiCase(coding, "gzip") ||
      EqualsIgnoringAsciiCase(coding, "x-gzip")) {
    return std::make_unique<ZlibStage>(ZlibStage::Framing::kGzip);
  }
  if (EqualsIgnoringAsciiCase(coding, "deflate")) {
    return std::make_unique<ZlibStage>(ZlibStage::Framing::kDeflate);
  }
  if (EqualsIgnoringAsciiCase(coding, "br"))
    return std::make_unique<BrotliStage>();
  if (EqualsIgnoringAsciiCase(coding, "zstd"))
    return std::make_unique<ZstdStage>();
  return nullptr;
}

}  // namespace

ContentDecoder::ContentDecoder(std::string_view contentEncoding,
                               std::size_t limit)
    : limit_(limit) {
  const std::vector<std::string_view> codings = Codings(contentEncoding);
  for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
    std::unique_ptr<Stage> stage = StageFor(*coding);
    if (!stage) break;
    if (stages_.size() == kMaxCodings) {
      throw PlatformError("The response body has more than " +
                          std::to_string(kMaxCodings) + " content codings");
    }
    stages_.push_back(std::move(stage));
  }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::append(std::string_view encoded) {
  return pass(0, encoded);
}

void ContentDecoder::finish() const {
  for (const std::unique_ptr<Stage>& stage : stages_) stage->finish();
}

bool ContentDecoder::pass(std::size_t index, std::string_view bytes) {
  if (index == stages_.size()) {
    if (bytes.size() > limit_ - body_.size()) return false;
    body_.append(bytes);
    return true;
  }
  return stages_[index]->decode(bytes, [this, index](std::string_view decoded) {
    return pass(index + 1, decoded);
  });
}

}  // namespace varnholt::platform
