#ifndef VARNHOLT_PLATFORM_TEXTENCODING_H_
#define VARNHOLT_PLATFORM_TEXTENCODING_H_

#include <string>
#include <string_view>
#include <utility>

namespace varnholt::platform {

// A byte encoding of text, as the text conversions (TextCodec.h) take it:
// the system's narrow encoding, the calling thread's, or one that a charset
// names ("UTF-8", "ISO-8859-1", "windows-1252", "UTF-16LE").
class TextEncoding {
 public:
  enum class Kind { kSystem, kThread, kNamed };

  // The encoding that `charset` names.
  static TextEncoding Named(std::string charset) {
    return TextEncoding(Kind::kNamed, std::move(charset));
  }

  // The system's or the thread's encoding, by the name a back end resolved
  // it to, where it resolves it (CodePages.h makes these).
  static TextEncoding System(std::string resolved) {
    return TextEncoding(Kind::kSystem, std::move(resolved));
  }
  static TextEncoding Thread(std::string resolved) {
    return TextEncoding(Kind::kThread, std::move(resolved));
  }

  Kind kind() const noexcept { return kind_; }

  // The charset name; for the system's and the thread's encoding the name
  // it was resolved to, or empty where the back end resolves it only when
  // it converts.
  const std::string& name() const noexcept { return name_; }

  // Whether the name is UTF-8, in either spelling ("UTF-8", "utf8").
  bool namesUtf8() const noexcept;

 private:
  TextEncoding(Kind kind, std::string name)
      : kind_(kind), name_(std::move(name)) {}

  Kind kind_;
  std::string name_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_TEXTENCODING_H_
