/*
 * Stores a failure's text once and lends it out through what().
 */
#include "http/FailureReport.h"

#include <utility>

namespace varnholt::http {

FailureReport::FailureReport(std::string text)
    : text_(std::make_shared<const std::string>(std::move(text))) {}

// The pointer stays valid while any copy sharing the text lives.
const char* FailureReport::what() const noexcept { return text_->c_str(); }

}  // namespace varnholt::http
