/*
 * Gathers from Content-Length and Transfer-Encoding fields, one note() at a time, what decides
 * where a response's body ends. The state builds up until restart(), which must therefore come
 * before the next header block.
 */
#include "platform/posix/ResponseFraming.h"

#include "platform/AsciiText.h"

namespace varnholt::platform {

void ResponseFraming::restart() noexcept {
  hasLength_ = false;
  length_.clear();
  lengthsDiffer_ = false;
  hasTransferEncoding_ = false;
  chunked_ = false;
}

bool ResponseFraming::bodyEndsAtClose(long status) const noexcept {
  const bool hasBody = status >= 200 && status != 204 && status != 304;
  return hasBody && !hasLength_ && !chunked_;
}

void ResponseFraming::note(const HeaderField& field) {
  if (SameHeaderName(field.name, "Transfer-Encoding")) {
    hasTransferEncoding_ = true;
    std::string_view last = field.value;
    const std::size_t comma = last.rfind(',');
    if (comma != std::string_view::npos) last.remove_prefix(comma + 1);
    // "gzip, chunked" gives true and "chunked, gzip" false; a later field overwrites the answer.
    chunked_ = EqualsIgnoringAsciiCase(TrimmedBlanks(last), "chunked");
    return;
  }
  if (!SameHeaderName(field.name, "Content-Length")) return;
  // A field may list the value more than once ("5, 5").
  std::string_view rest = field.value;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view value = TrimmedBlanks(rest.substr(0, comma));
    // Values are compared as text with the first one seen, across fields too: "5, 5" agrees, "5,
    // 05" differs.
    if (!hasLength_) {
      hasLength_ = true;
      length_ = value;
    } else if (value != length_) {
      lengthsDiffer_ = true;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace varnholt::platform
