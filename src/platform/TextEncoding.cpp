/*
 * Matches the name in either case, so "Utf-8" counts but "UTF-16" does not.
 */
#include "platform/TextEncoding.h"

#include "platform/AsciiText.h"

namespace varnholt::platform {

bool TextEncoding::namesUtf8() const noexcept {
  return EqualsIgnoringAsciiCase(name_, "UTF-8") ||
         EqualsIgnoringAsciiCase(name_, "UTF8");
}

}  // namespace varnholt::platform
