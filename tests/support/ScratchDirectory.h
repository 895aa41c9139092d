// A directory of its own under $TMPDIR (or /tmp), removed with everything in
// it when the object goes away.

#ifndef VARNHOLT_TESTS_SUPPORT_SCRATCHDIRECTORY_H_
#define VARNHOLT_TESTS_SUPPORT_SCRATCHDIRECTORY_H_

#include <string>

namespace varnholt_test {

class ScratchDirectory {
 public:
  // Creates a fresh directory named after `purpose`; throws
  // std::runtime_error when it cannot.
  explicit ScratchDirectory(const std::string& purpose);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

  // The path of `name` inside the directory.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace varnholt_test

#endif  // VARNHOLT_TESTS_SUPPORT_SCRATCHDIRECTORY_H_
