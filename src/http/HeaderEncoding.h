#ifndef VARNHOLT_HTTP_HEADERENCODING_H_
#define VARNHOLT_HTTP_HEADERENCODING_H_

#include <string>

namespace varnholt::http {

// Escapes a header value so that it cannot break the header block: every
// byte from 0x00 to 0x1F except the tab becomes "%" and two lowercase hex
// digits, 0x7F becomes "%7f", and every other byte (the tab, printable ASCII,
// 0x80 to 0xFF) is copied. The percent sign itself is not escaped, so the
// escaping cannot be undone. The whole input is read, NUL bytes included.
std::string Encode(std::string input);

}  // namespace varnholt::http

#endif  // VARNHOLT_HTTP_HEADERENCODING_H_
