#ifndef VARNHOLT_HTTP_FAILUREREPORT_H_
#define VARNHOLT_HTTP_FAILUREREPORT_H_

#include <exception>
#include <memory>
#include <string>

namespace varnholt::http {

// The exception by which a call fails. libstdc++'s std::exception carries no
// text, so this class adds only that: callers catch std::exception and read
// what(). The text is shared, so copying a report never allocates or throws.
class FailureReport : public std::exception {
 public:
  explicit FailureReport(std::string text);

  const char* what() const noexcept override;

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace varnholt::http

#endif  // VARNHOLT_HTTP_FAILUREREPORT_H_
