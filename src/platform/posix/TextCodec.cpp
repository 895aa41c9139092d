#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "platform/AsciiText.h"
#include "platform/PlatformException.h"
#include "platform/Utf8.h"

namespace varnholt::platform {
namespace {

// An iconv conversion descriptor, closed when it goes out of scope.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (isOpen()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool isOpen() const noexcept {
    // iconv_open reports failure as (iconv_t)-1.
    return descriptor_ !=
           reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  }

  // Converts as much of [*in, *in + *inLeft) as it can, appending to out.
  // Returns 0, or the errno of the step that stopped (EILSEQ, EINVAL, ...).
  int convert(const char** in, std::size_t* inLeft, std::string& out) {
    while (true) {
      char buffer[16384];
      char* next = buffer;
      std::size_t room = sizeof buffer;
      // iconv's prototype takes char**, but it does not write the input.
      char** input = in == nullptr ? nullptr : const_cast<char**>(in);
      const std::size_t result =
          iconv(descriptor_, input, inLeft, &next, &room);
      out.append(buffer, static_cast<std::size_t>(next - buffer));
      if (result != static_cast<std::size_t>(-1)) return 0;
      if (errno != E2BIG) return errno;
    }
  }

  // Writes what a stateful encoding needs to return to its initial state.
  int finish(std::string& out) { return convert(nullptr, nullptr, out); }

 private:
  iconv_t descriptor_;
};

// The size of one code unit of codeset: a byte that cannot be decoded is
// skipped a whole unit at a time, so that the rest stays aligned.
std::size_t CodeUnitSize(std::string_view codeset) {
  if (StartsWithIgnoringAsciiCase(codeset, "UTF-16") ||
      StartsWithIgnoringAsciiCase(codeset, "UTF16") ||
      StartsWithIgnoringAsciiCase(codeset, "UCS-2") ||
      StartsWithIgnoringAsciiCase(codeset, "UNICODE")) {
    return 2;
  }
  if (StartsWithIgnoringAsciiCase(codeset, "UTF-32") ||
      StartsWithIgnoringAsciiCase(codeset, "UTF32") ||
      StartsWithIgnoringAsciiCase(codeset, "UCS-4")) {
    return 4;
  }
  return 1;
}

// Length of the UTF-8 sequence that the lead byte starts (text is valid).
std::size_t Utf8SequenceLength(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Converts valid UTF-8 to the converter's codeset, appending to out; a
// character that the codeset cannot represent becomes "?". False when
// iconv fails otherwise.
bool EncodeReplacing(Converter& converter, std::string_view utf8,
                     std::string& out) {
  const char* in = utf8.data();
  std::size_t left = utf8.size();
  while (left > 0) {
    const int error = converter.convert(&in, &left, out);
    if (error == 0) break;
    if (error != EILSEQ) return false;
    out.push_back('?');
    const std::size_t skip =
        Utf8SequenceLength(static_cast<unsigned char>(*in));
    in += skip;
    left -= skip;
  }
  return true;
}

// glibc's iconv drops the tag characters U+E0000 to U+E007F, in UTF-8
// F3 A0 80 80 to F3 A0 81 BF, where a codeset cannot represent them, instead
// of reporting them as it reports every other such character. They are found
// and converted one by one so that they too become "?".
constexpr std::size_t kTagCharacterSize = 4;

std::size_t FindTagCharacter(std::string_view utf8, std::size_t from) {
  for (std::size_t at = utf8.find('\xF3', from); at != std::string_view::npos;
       at = utf8.find('\xF3', at + 1)) {
    if (at + kTagCharacterSize <= utf8.size() && utf8[at + 1] == '\xA0' &&
        (utf8[at + 2] == '\x80' || utf8[at + 2] == '\x81')) {
      return at;
    }
  }
  return utf8.size();
}

}  // namespace

// Every encoding has an iconv codeset name here: the system's and the
// thread's come resolved (CodePages.h).
UnicodeString MultiByteToUnicode(std::string bytes,
                                 const TextEncoding& encoding) {
  if (encoding.namesUtf8()) return DecodeUtf8(std::move(bytes));
  const std::string& codeset = encoding.name();
  Converter converter("UTF-8", codeset);
  if (!converter.isOpen()) {
    throw PlatformError("Unsupported text encoding: " + codeset);
  }
  const std::size_t unit = CodeUnitSize(codeset);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const int error = converter.convert(&in, &left, out);
    if (error == 0) break;
    out.append(kReplacementCharacterUtf8);
    if (error != EILSEQ) break;  // an incomplete sequence at the end
    const std::size_t skip = left < unit ? left : unit;
    in += skip;
    left -= skip;
  }
  converter.finish(out);
  // iconv's UTF-8 is well-formed for all but exotic inputs (a lone surrogate
  // from UCS-2, say); checking keeps the UnicodeString promise regardless.
  return DecodeUtf8(std::move(out));
}

std::optional<std::string> UnicodeToMultiByte(UnicodeString text,
                                              const TextEncoding& encoding) {
  if (text.empty()) return std::string();
  if (encoding.namesUtf8()) return std::move(text).takeUtf8();
  const std::string& codeset = encoding.name();
  Converter converter(codeset, "UTF-8");
  if (!converter.isOpen()) return std::nullopt;
  const std::string_view utf8 = text.utf8();
  std::string out;
  out.reserve(utf8.size());
  std::size_t done = 0;
  while (done < utf8.size()) {
    const std::size_t tag = FindTagCharacter(utf8, done);
    if (!EncodeReplacing(converter, utf8.substr(done, tag - done), out)) {
      return std::nullopt;
    }
    if (tag == utf8.size()) break;
    const std::size_t before = out.size();
    if (!EncodeReplacing(converter, utf8.substr(tag, kTagCharacterSize), out)) {
      return std::nullopt;
    }
    if (out.size() == before) out.push_back('?');
    done = tag + kTagCharacterSize;
  }
  if (converter.finish(out) != 0) return std::nullopt;
  return out;
}

}  // namespace varnholt::platform
