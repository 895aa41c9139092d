#ifndef VARNHOLT_PLATFORM_TRACEREDACTION_H_
#define VARNHOLT_PLATFORM_TRACEREDACTION_H_

#include <string>
#include <string_view>

namespace varnholt::platform {

// What a call's trace (CallTrace.h) leaves out of the header lines and URLs
// it writes: the values of secret headers and the passwords of URLs, each
// replaced by kRedacted.

constexpr std::string_view kRedacted = "[redacted]";

// Whether a header's value is secret: its name holds, in any case, one of
// "authorization", "cookie", "credential", "key", "pass", "secret",
// "session", "signature" or "token". That takes in Authorization,
// Proxy-Authorization, Cookie and Set-Cookie, and is the convention by which
// a caller marks a header of its own secret (X-Api-Key, X-Auth-Token,
// Private-Token, X-Client-Secret, ...).
bool IsSecretHeaderName(std::string_view name) noexcept;

// text with the password of every URL in it ("scheme://user:password@host")
// redacted; the user name stays.
std::string WithoutUrlPasswords(std::string_view text);

// One header line of a request or a response (no line end) as a trace
// writes it: the value of a secret header redacted, but for the scheme of
// Authorization and Proxy-Authorization ("Basic [redacted]"), and the
// passwords of URLs. A line that starts with a blank continues the field
// before it: `inSecretField` says whether that field was secret, and is set
// for the next line. A line without a colon (a request or status line) is
// no field.
std::string RedactedHeaderLine(std::string_view line, bool& inSecretField);

}  // namespace varnholt::platform

#endif  // VARNHOLT_PLATFORM_TRACEREDACTION_H_
