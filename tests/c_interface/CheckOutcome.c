/* The check of an outcome against its case; see CInterfaceCases.h. */

#include <stdio.h>
#include <string.h>

#include "CInterfaceCases.h"
#include "varnholt_c.h"

/* Whether the size bytes at data hold needle (of needle_size bytes). */
static int Holds(const char* data, size_t size, const char* needle,
                 size_t needle_size) {
  size_t at;
  if (needle_size > size) return 0;
  for (at = 0; at + needle_size <= size; ++at) {
    if (memcmp(data + at, needle, needle_size) == 0) return 1;
  }
  return 0;
}

/* Whether text matches pattern, whose final '*' stands for any rest. */
static int TextMatches(const char* pattern, const char* text) {
  const size_t length = strlen(pattern);
  if (length > 0 && pattern[length - 1] == '*') {
    return strncmp(pattern, text, length - 1) == 0;
  }
  return strcmp(pattern, text) == 0;
}

int CInterfaceCaseHasNoNull(const struct CInterfaceCase* c) {
  size_t text;
  if (c->method == NULL || c->target == kTargetNull || c->null_outputs != 0 ||
      (c->body == NULL && c->body_len > 0) ||
      (c->header_pairs == NULL && c->header_count > 0)) {
    return 0;
  }
  for (text = 0; text < 2 * c->header_count; ++text) {
    if (c->header_pairs[text] == NULL) return 0;
  }
  return 1;
}

int CInterfaceOutcomeMatches(const struct CInterfaceCase* c, int code,
                             int status, const char* response,
                             size_t response_len, const char* error, char* why,
                             size_t why_size) {
  const int error_given = !(c->null_outputs & kNullError);
  const int response_given =
      !(c->null_outputs & (kNullResponse | kNullResponseLength));
  if (code != c->code) {
    snprintf(why, why_size, "returned %d, expected %d (error: %s)", code,
             c->code, error_given && error != NULL ? error : "none");
    return 0;
  }
  if (error_given) {
    if (c->error == NULL && error != NULL) {
      snprintf(why, why_size, "an error text where none belongs: %s", error);
      return 0;
    }
    if (c->error != NULL && (error == NULL || !TextMatches(c->error, error))) {
      snprintf(why, why_size, "error %s%s%s, expected %s",
               error == NULL ? "" : "\"", error == NULL ? "NULL" : error,
               error == NULL ? "" : "\"", c->error);
      return 0;
    }
  }
  if (c->null_outputs != 0) return 1;
  if (status != c->status) {
    snprintf(why, why_size, "status %d, expected %d", status, c->status);
    return 0;
  }
  if (!response_given) return 1;
  if (c->code != VARNHOLT_OK) {
    if (response != NULL || response_len != 0) {
      snprintf(why, why_size, "a response where none belongs (%lu bytes)",
               (unsigned long)response_len);
      return 0;
    }
    return 1;
  }
  if (response == NULL) {
    snprintf(why, why_size, "the response is NULL");
    return 0;
  }
  if (response[response_len] != '\0') {
    snprintf(why, why_size, "no NUL byte after the %lu bytes of the response",
             (unsigned long)response_len);
    return 0;
  }
  if (c->response != NULL &&
      (response_len != c->response_len ||
       memcmp(response, c->response, response_len) != 0)) {
    snprintf(why, why_size, "the response (%lu bytes) is not the %lu expected",
             (unsigned long)response_len, (unsigned long)c->response_len);
    return 0;
  }
  if (c->response_end != NULL &&
      (response_len < c->response_end_len ||
       memcmp(response + response_len - c->response_end_len, c->response_end,
              c->response_end_len) != 0)) {
    snprintf(why, why_size, "the response (%lu bytes) does not end as expected",
             (unsigned long)response_len);
    return 0;
  }
  if (c->holds != NULL &&
      !Holds(response, response_len, c->holds, strlen(c->holds))) {
    snprintf(why, why_size, "the response lacks \"%s\"", c->holds);
    return 0;
  }
  if (c->lacks != NULL &&
      Holds(response, response_len, c->lacks, strlen(c->lacks))) {
    snprintf(why, why_size, "the response holds \"%s\"", c->lacks);
    return 0;
  }
  return 1;
}
