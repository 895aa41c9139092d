/* The cases of the C interface: one table that every caller runs, the C
 * programs (Linux, mingw-w64 and the MSVC ABI under Wine), the C++ program
 * over VarnholtC.hpp and Python's ctypes, against the test server
 * (tests/windows/LoopbackTestServer.cpp), and the check of an outcome
 * against a case. C99, so that every one of those toolchains compiles it. */

#ifndef VARNHOLT_TESTS_C_INTERFACE_CASES_H_
#define VARNHOLT_TESTS_C_INTERFACE_CASES_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Where a case's URL points. */
enum CInterfaceTarget {
  kTargetServer = 0,     /* the test server's URL, followed by path */
  kTargetClosedPort = 1, /* a port on which nothing listens, then path */
  kTargetLiteral = 2,    /* path is the whole URL */
  kTargetNull = 3        /* url is NULL */
};

/* The outputs that a case passes as NULL, as bits. */
enum CInterfaceNullOutput {
  kNullStatus = 1,
  kNullResponse = 2,
  kNullResponseLength = 4,
  kNullError = 8
};

struct CInterfaceCase {
  const char* name;
  /* The call. */
  const char* method; /* NULL is passed as NULL */
  int target;         /* a CInterfaceTarget */
  const char* path;
  const char* const* header_pairs;
  size_t header_count;
  const char* body;
  size_t body_len;
  int null_outputs; /* CInterfaceNullOutput bits */
  /* What must come of it. */
  int code;
  int status;
  /* Where not NULL: the whole response, response_len bytes. */
  const char* response;
  size_t response_len;
  /* Where not NULL: the last response_end_len bytes of the response. */
  const char* response_end;
  size_t response_end_len;
  /* Where not NULL: a text that the response holds, one it must not. */
  const char* holds;
  const char* lacks;
  /* The failure text, NULL for none; a final '*' stands for any rest. */
  const char* error;
};

extern const struct CInterfaceCase kCInterfaceCases[];
extern const size_t kCInterfaceCaseCount;
/* sizeof(struct CInterfaceCase), for a caller that reads the table through
 * a copy of the struct of its own (Python's ctypes). */
extern const size_t kCInterfaceCaseSize;

/* Whether the case can be put through an interface that has no NULL: its
 * arguments and outputs are all given. */
int CInterfaceCaseHasNoNull(const struct CInterfaceCase* c);

/* Whether an outcome is the one the case expects. Outputs that the case
 * passed as NULL are not looked at. Where not, writes what differs into
 * why, NUL-terminated within why_size bytes. */
int CInterfaceOutcomeMatches(const struct CInterfaceCase* c, int code,
                             int status, const char* response,
                             size_t response_len, const char* error, char* why,
                             size_t why_size);

#ifdef __cplusplus
}
#endif

#endif /* VARNHOLT_TESTS_C_INTERFACE_CASES_H_ */
