// Whole files read and written as bytes.

#ifndef VARNHOLT_TESTS_SUPPORT_FILECONTENT_H_
#define VARNHOLT_TESTS_SUPPORT_FILECONTENT_H_

#include <string>

namespace varnholt_test {

// The bytes of a file, or "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Replaces the file's content with `bytes`, creating the file and its
// directories as needed; throws std::runtime_error on failure.
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_FILECONTENT_H_
