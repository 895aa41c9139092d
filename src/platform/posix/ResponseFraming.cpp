#include "platform/posix/ResponseFraming.h"

#include "platform/AsciiText.h"

namespace varnholt::platform {

void ResponseFraming::restart() noexcept {
  hasLength_ = false;
  length_.clear();
  lengthsDiffer_ = false;
  hasTransferEncoding_ = false;
}

void ResponseFraming::note(const HeaderField& field) {
  if (SameHeaderName(field.name, "Transfer-Encoding")) {
    hasTransferEncoding_ = true;
    return;
  }
  if (!SameHeaderName(field.name, "Content-Length")) return;
  // A field may list the value more than once ("5, 5").
  std::string_view rest = field.value;
  for (;;) {
    const std::size_t comma = rest.find(',');
    std::string_view value = rest.substr(0, comma);
    const std::size_t start = value.find_first_not_of(" \t");
    value =
        start == std::string_view::npos
            ? std::string_view()
            : value.substr(start, value.find_last_not_of(" \t") + 1 - start);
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
