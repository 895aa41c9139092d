// A loopback HTTP server that takes one large request body and keeps none
// of it: it reads the body in small pieces, checks each against the
// content expected (a pattern repeated), and answers 200 with the number of
// bytes it received, or 400 where a byte differed. The upload case of the
// memory benchmark posts to it, so that the peak resident memory of the
// process is the client's alone.

#ifndef VARNHOLT_BENCH_MEMORY_UPLOADSINK_H_
#define VARNHOLT_BENCH_MEMORY_UPLOADSINK_H_

#include <string>

#include "LoopbackServer.h"

namespace varnholt_bench {

class UploadSink : public varnholt_test::LoopbackServer {
 public:
  // `pattern`, repeated, is the body every request must carry.
  explicit UploadSink(std::string pattern);
  ~UploadSink() override;

 private:
  void serveConnection(int connection) override;

  std::string pattern_;
};

}  // namespace varnholt_bench

#endif  // VARNHOLT_BENCH_MEMORY_UPLOADSINK_H_
