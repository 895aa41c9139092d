#ifndef VARNHOLT_BENCH_SUPPORT_FILECONTENT_H_
#define VARNHOLT_BENCH_SUPPORT_FILECONTENT_H_

#include <string>

namespace varnholt_bench {

// Writes bytes to path, replacing the file and creating missing parent
// directories. Throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::string& bytes);

// The whole content of path. Throws std::runtime_error on failure.
std::string ReadFile(const std::string& path);

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_FILECONTENT_H_
