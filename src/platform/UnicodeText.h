#ifndef VARNHOLT_PLATFORM_UNICODETEXT_H_
#define VARNHOLT_PLATFORM_UNICODETEXT_H_

#include <string>
#include <utility>

#include "platform/UnicodeString.h"

namespace varnholt::platform {

// Valid UTF-8 that is either borrowed from a string the caller keeps alive
// for as long as this lives, or owned: what a request's content is, so that
// a large body that is valid UTF-8 as the caller gave it goes out from the
// caller's own string, and only one that had to be converted is a copy.
class UnicodeText {
 public:
  explicit UnicodeText(UnicodeString owned) : owned_(std::move(owned)) {}

  // Borrows text that the caller has already checked to be well-formed
  // UTF-8; `validUtf8` must outlive the UnicodeText.
  static UnicodeText borrowingValidUtf8(const std::string& validUtf8) {
    UnicodeText text{UnicodeString()};
    text.borrowed_ = &validUtf8;
    return text;
  }

  const std::string& utf8() const noexcept {
    return borrowed_ != nullptr ? *borrowed_ : owned_.utf8();
  }

 private:
  const std::string* borrowed_ = nullptr;
  UnicodeString owned_;
};

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_UNICODETEXT_H_
