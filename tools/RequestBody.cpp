/*
 * Turns a body argument into the bytes to send: plain text passes through, while a file or stdin
 * is read whole into memory, and a failure to open or read becomes a BodyReadError.
 */
#include "RequestBody.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace varnholt::tool {

namespace {

[[noreturn]] void ThrowReadError(const std::string& name, int error) {
  throw BodyReadError("cannot read " + name + ": " + std::strerror(error));
}

std::string ReadAll(std::FILE* input, const std::string& name) {
  std::string content;
  std::array<char, 65536> buffer{};
  std::size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), input)) > 0) {
    content.append(buffer.data(), count);
  }
  // fread returns 0 both at the end and on an error, so without this check a failed read would
  // pass for a shorter body.
  if (std::ferror(input) != 0) ThrowReadError(name, errno);
  return content;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string ReadRequestBody(const std::string& source) {
  if (source.empty() || source[0] != '@') return source;
  const std::string path = source.substr(1);
  if (path == "-") return ReadAll(stdin, "stdin");
  const std::unique_ptr<std::FILE, FileCloser> file(
      std::fopen(path.c_str(), "rb"));
  if (!file) ThrowReadError(path, errno);
  return ReadAll(file.get(), path);
}

}  // namespace varnholt::tool
