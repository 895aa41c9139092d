/*
 * Moves whole files between disk and strings in binary mode, so that no byte is translated.
 */
#include "FileContent.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varnholt_bench {

void WriteFile(const std::string& path, const std::string& bytes) {
  const std::filesystem::path parent =
      std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, which names no directory to create.
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out errors the destructor would swallow; a failed open also shows up.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace varnholt_bench
