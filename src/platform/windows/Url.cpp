/*
 * Resolves a URL reference against the URL of an earlier request. ResolveReference picks a case by
 * how the reference begins, takes the parts it lacks from the base, and joins them as text. Paths
 * that the reference supplies or extends then lose their dot segments, while a query or fragment
 * is carried over untouched.
 */
#include "platform/windows/Url.h"

#include <cstddef>
#include <vector>

#include "platform/UrlSyntax.h"

namespace varnholt::platform {
namespace {

// RFC 3986, section 5.2.4: removes "." and ".." segments from a path.
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  std::size_t start = path.empty() || path.front() != '/' ? 0 : 1;
  const bool absolute = start == 1;
  bool endsInDirectory = false;
  // The bound is inclusive so that a trailing slash yields a last, empty segment: "/a/" is kept as
  // "a" and "", which join to "/a/" again.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    endsInDirectory = segment == "." || segment == "..";
    if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so "/../a" becomes "/a".
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out.push_back('/');
    out.append(kept[i]);
  }
  // A final "." or ".." names a directory: "/a/b/.." becomes "/a/". With nothing kept, an absolute
  // path already is "/".
  if (endsInDirectory && !kept.empty()) out.push_back('/');
  return out;
}

// Applies RemoveDotSegments to the path of "path[?query][#fragment]".
std::string WithoutDotSegments(std::string_view reference) {
  // Cutting here protects dots in the query: "/a/../b?x=../y" becomes "/b?x=../y".
  const std::size_t pathEnd = reference.find_first_of("?#");
  std::string out = RemoveDotSegments(reference.substr(0, pathEnd));
  if (pathEnd != std::string_view::npos) out.append(reference.substr(pathEnd));
  return out;
}

}  // namespace

UnicodeString ResolveReference(const HttpUrl& base,
                               std::string_view reference) {
  std::string resolved;
  if (!UrlScheme(reference).empty()) {
    resolved = std::string(reference);
  } else if (reference.substr(0, 2) == "//") {
    resolved = base.scheme + ":" + std::string(reference);
  } else {
    resolved = base.scheme + "://" + base.authority;
    const std::string_view basePath =
        std::string_view(base.target).substr(0, base.target.find('?'));
    if (reference.empty()) {
      resolved += base.target;
    } else if (reference.front() == '/') {
      resolved += WithoutDotSegments(reference);
    } else if (reference.front() == '?') {
      // The new query replaces the base's, whereas an empty or fragment-only reference keeps it.
      resolved += std::string(basePath) + std::string(reference);
    } else if (reference.front() == '#') {
      resolved += base.target + std::string(reference);
    } else {
      // The reference replaces what follows the last slash: "/a/b" with "../c" merges to
      // "/a/../c", then becomes "/c". Without a slash, npos + 1 wraps to 0 and the prefix is
      // empty.
      const std::string merged =
          std::string(basePath.substr(0, basePath.rfind('/') + 1)) +
          std::string(reference);
      resolved += WithoutDotSegments(merged);
    }
  }
  return UnicodeString::fromValidUtf8(std::move(resolved));
}

}  // namespace varnholt::platform
