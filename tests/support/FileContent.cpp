/*
 * Moves whole files between disk and strings in binary mode, so that line ends and null bytes pass
 * unchanged.
 */
#include "FileContent.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace varnholt_test {

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(
      std::filesystem::path(path).parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only at that point is still caught by the
  // test below.
  file.close();
  if (!file) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace varnholt_test
