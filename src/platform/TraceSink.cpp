#include "platform/TraceSink.h"

// What VARNHOLT_TRACE's value asks for, on every platform; the back ends
// read it and open what it names.

namespace varnholt::platform {
namespace {

// Whether `setting` is the one character `c`.
template <typename Text>
bool IsOnly(const Text& setting, char c) noexcept {
  return setting.size() == 1 &&
         setting[0] == static_cast<typename Text::value_type>(c);
}

}  // namespace

std::optional<TraceSink> TraceSink::Requested(std::string& unopened) {
  const std::optional<Setting> setting = ReadSetting();
  if (!setting || setting->empty() || IsOnly(*setting, '0')) {
    return std::nullopt;
  }
  if (IsOnly(*setting, '1')) return TraceSink(StandardError(), false);
  if (const std::optional<Handle> file = OpenForAppending(*setting, unopened)) {
    return TraceSink(*file, true);
  }
  return TraceSink(StandardError(), false);
}

TraceSink::TraceSink(TraceSink&& other) noexcept
    : handle_(other.handle_), owned_(other.owned_) {
  other.owned_ = false;
}

}  // namespace varnholt::platform
