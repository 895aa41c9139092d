/*
 * Replaces secrets in text meant for a trace. RedactedHeaderLine takes header lines one by one and
 * hides the values of fields whose names IsSecretHeaderName picks out; other lines go through
 * WithoutUrlPasswords. The caller must pass lines in order with the same inSecretField, which
 * carries the verdict on a field to its continuation lines.
 */
#include "platform/TraceRedaction.h"

#include <cstddef>
#include <optional>

#include "platform/AsciiText.h"
#include "platform/HeaderName.h"

namespace varnholt::platform {
namespace {

// The words that make a header name secret, small.
constexpr std::string_view kSecretWords[] = {
    "authorization", "cookie",  "credential", "key",  "pass",
    "secret",        "session", "signature",  "token"};

bool IsSchemeCharacter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Where the authority of a URL ends: at its path, query or fragment, or
// where the text around it does (a blank, a quote, an angle bracket).
bool EndsAuthority(char c) noexcept {
  return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' ||
         c == '"' || c == '\'' || c == '<' || c == '>' || c == ',' || c == ';';
}

// Whether an Authorization field keeps its scheme in a trace.
bool KeepsScheme(std::string_view name) noexcept {
  return SameHeaderName(name, "Authorization") ||
         SameHeaderName(name, "Proxy-Authorization");
}

}  // namespace

// Finds a word anywhere in the name, in either case: "X-Api-Key" matches "key" at offset 6, and so
// does a harmless "Monkey-Id".
bool IsSecretHeaderName(std::string_view name) noexcept {
  for (const std::string_view word : kSecretWords) {
    for (std::size_t at = 0; at + word.size() <= name.size(); ++at) {
      if (EqualsIgnoringAsciiCase(name.substr(at, word.size()), word)) {
        return true;
      }
    }
  }
  return false;
}

std::string WithoutUrlPasswords(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Everything before this offset is already in `out`, copied or replaced.
  std::size_t copied = 0;
  for (std::size_t mark = text.find("://"); mark != std::string_view::npos;
       mark = text.find("://", mark + 3)) {
    // A scheme: a letter, then letters, digits, "+", "-" or ".".
    std::size_t schemeStart = mark;
    while (schemeStart > 0 && IsSchemeCharacter(text[schemeStart - 1])) {
      --schemeStart;
    }
    // The run may open with digits or signs, which cannot start a scheme: "1http" is read as
    // "http".
    while (schemeStart < mark && !(AsciiLower(text[schemeStart]) >= 'a' &&
                                   AsciiLower(text[schemeStart]) <= 'z')) {
      ++schemeStart;
    }
    if (schemeStart == mark) continue;
    const std::size_t authorityStart = mark + 3;
    std::size_t authorityEnd = authorityStart;
    while (authorityEnd < text.size() && !EndsAuthority(text[authorityEnd])) {
      ++authorityEnd;
    }
    const std::string_view authority =
        text.substr(authorityStart, authorityEnd - authorityStart);
    // The last "@" ends the user information, so a password that holds an "@" is hidden whole.
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) continue;
    const std::size_t colon = authority.substr(0, at).find(':');
    // A user name alone or an empty password leaves nothing to hide.
    if (colon == std::string_view::npos || colon + 1 == at) continue;
    out.append(text.substr(copied, authorityStart + colon + 1 - copied));
    out.append(kRedacted);
    copied = authorityStart + at;
    // The loop adds 3, so the search goes on where this authority ends.
    mark = authorityEnd > mark + 3 ? authorityEnd - 3 : mark;
  }
  out.append(text.substr(copied));
  return out;
}

std::string RedactedHeaderLine(std::string_view line, bool& inSecretField) {
  // A leading blank marks a continuation line, which leaves the flag as it is for further ones.
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    if (!inSecretField) return WithoutUrlPasswords(line);
    std::string out(line.substr(0, 1));
    out.append(kRedacted);
    return out;
  }
  const std::optional<HeaderField> field = HeaderLineField(line);
  inSecretField = field && IsSecretHeaderName(field->name);
  // An empty value is not replaced, but the flag stays set, so a value folded onto the next line
  // is still hidden.
  if (!inSecretField || field->value.empty()) return WithoutUrlPasswords(line);
  std::string out(field->name);
  out += ": ";
  const std::size_t blank = field->value.find(' ');
  // "Authorization: Basic abc" keeps "Basic "; a value without a blank is replaced whole, as it
  // may be the secret itself.
  if (KeepsScheme(field->name) && blank != std::string_view::npos) {
    out.append(field->value.substr(0, blank + 1));
  }
  out.append(kRedacted);
  return out;
}

}  // namespace varnholt::platform
