#ifndef VARNHOLT_PLATFORM_UNICODESTRING_H_
#define VARNHOLT_PLATFORM_UNICODESTRING_H_

#include <string>
#include <utility>

namespace varnholt::platform {

// The platform's text: a sequence of Unicode characters, held as well-formed
// UTF-8. Narrow text becomes a UnicodeString only through a conversion, so a
// value of this type is always valid Unicode.
class UnicodeString {
 public:
  UnicodeString() = default;

  // Wraps text that the caller has already checked to be well-formed UTF-8.
  static UnicodeString fromValidUtf8(std::string utf8) {
    return UnicodeString(std::move(utf8));
  }

  const std::string& utf8() const noexcept { return utf8_; }
  std::string takeUtf8() && noexcept { return std::move(utf8_); }
  bool empty() const noexcept { return utf8_.empty(); }

 private:
  explicit UnicodeString(std::string utf8) : utf8_(std::move(utf8)) {}

  std::string utf8_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_UNICODESTRING_H_
