#ifndef VARNHOLT_BENCH_SUPPORT_SCRATCHDIRECTORY_H_
#define VARNHOLT_BENCH_SUPPORT_SCRATCHDIRECTORY_H_

#include <string>

namespace varnholt_bench {

// A new, private directory under $TMPDIR (or /tmp), removed with everything
// in it when the object goes away.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_SUPPORT_SCRATCHDIRECTORY_H_
