/* A C program of a library user, built out of the project's tree against
 * the installed C interface in each of the ways a user can (pkg-config
 * varnholt-c as C89, find-package-c/ as C99). It makes one real call, a GET
 * of the test service's /items with one header, and checks the return
 * code, the status, the body's length and bytes, the NUL byte after it and
 * that no failure text was handed out.
 *
 *   consumer-call-c http://127.0.0.1:PORT/items */

#include <varnholt_c.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  static const char expected_body[] =
      "[{\"id\":1,\"name\":\"gear\"},{\"id\":2,\"name\":\"spring\"}]";
  static const char* const headers[] = {"Accept", "application/json"};
  int status = -1;
  char* response = NULL;
  size_t response_len = 0;
  char* error = NULL;
  int code;
  int matches;

  if (argc != 2) {
    fprintf(stderr, "usage: consumer-call-c URL\n");
    return 2;
  }
  code = varnholt_request("GET", argv[1], headers, 1, NULL, 0, &status,
                          &response, &response_len, &error);
  if (code != VARNHOLT_OK) {
    fprintf(stderr, "the call failed with code %d: %s\n", code,
            error != NULL ? error : "(no text)");
    varnholt_free(error);
    return 1;
  }
  matches = status == 200 && error == NULL && response != NULL &&
            response_len == sizeof expected_body - 1 &&
            memcmp(response, expected_body, response_len) == 0 &&
            response[response_len] == '\0';
  if (!matches) {
    fprintf(stderr,
            "expected 200 %s (%lu bytes)\n     got %d %s (%lu bytes)%s\n",
            expected_body, (unsigned long)(sizeof expected_body - 1), status,
            response != NULL ? response : "(NULL)", (unsigned long)response_len,
            error != NULL ? ", and a failure text" : "");
  }
  varnholt_free(response);
  varnholt_free(error);
  if (!matches) {
    return 1;
  }
  printf("GET %s answered 200 with the expected body\n", argv[1]);
  return 0;
}
