"""Runs the table of C-interface cases (CInterfaceCases.h) through Python's
ctypes, as a Python program calls the C library: the arguments are made from
Python objects, the outputs read back with ctypes.

    python3 c_interface_cases.py LIBVARNHOLT_C CASES_MODULE

LIBVARNHOLT_C is libvarnholt-c.so.1; CASES_MODULE the table and its check,
built as a shared module. The test server and the closed port come from
VARNHOLT_TEST_HTTP_URL and VARNHOLT_TEST_CLOSED_PORT_URL. Closes with
"c-interface: N passed, M failed".
"""

import ctypes
import os
import sys

TARGET_SERVER, TARGET_CLOSED_PORT, TARGET_LITERAL, TARGET_NULL = range(4)
NULL_STATUS, NULL_RESPONSE, NULL_RESPONSE_LENGTH, NULL_ERROR = 1, 2, 4, 8


class Case(ctypes.Structure):
    """struct CInterfaceCase, field by field."""

    _fields_ = [
        ("name", ctypes.c_char_p),
        ("method", ctypes.c_char_p),
        ("target", ctypes.c_int),
        ("path", ctypes.c_char_p),
        ("header_pairs", ctypes.POINTER(ctypes.c_char_p)),
        ("header_count", ctypes.c_size_t),
        ("body", ctypes.c_void_p),
        ("body_len", ctypes.c_size_t),
        ("null_outputs", ctypes.c_int),
        ("code", ctypes.c_int),
        ("status", ctypes.c_int),
        ("response", ctypes.c_void_p),
        ("response_len", ctypes.c_size_t),
        ("response_end", ctypes.c_void_p),
        ("response_end_len", ctypes.c_size_t),
        ("holds", ctypes.c_char_p),
        ("lacks", ctypes.c_char_p),
        ("error", ctypes.c_char_p),
    ]


def load(library_path, cases_path):
    library = ctypes.CDLL(library_path)
    library.varnholt_request.restype = ctypes.c_int
    library.varnholt_request.argtypes = [
        ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p),
        ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t,
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_void_p),
        ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_void_p)]
    library.varnholt_free.restype = None
    library.varnholt_free.argtypes = [ctypes.c_void_p]
    cases = ctypes.CDLL(cases_path)
    cases.CInterfaceOutcomeMatches.restype = ctypes.c_int
    cases.CInterfaceOutcomeMatches.argtypes = [
        ctypes.POINTER(Case), ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
        ctypes.c_size_t, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    return library, cases


def case_url(case, server, closed_port):
    if case.target == TARGET_NULL:
        return None
    if case.target == TARGET_LITERAL:
        return case.path
    base = closed_port if case.target == TARGET_CLOSED_PORT else server
    return base + case.path


def header_array(case):
    """The pairs as a Python program passes them: an array made from bytes
    objects (None for NULL), or None where the case has no array."""
    if not case.header_pairs:
        return None
    texts = [case.header_pairs[i] for i in range(2 * case.header_count)]
    return (ctypes.c_char_p * len(texts))(*texts)


def run_case(library, cases, case, server, closed_port):
    """Calls varnholt_request for one case; returns None when it matches,
    else what differs."""
    body = (ctypes.string_at(case.body, case.body_len)
            if case.body else None)
    status = ctypes.c_int(-1)
    response = ctypes.c_void_p(None)
    response_len = ctypes.c_size_t(12345)
    error = ctypes.c_void_p(None)
    nulls = case.null_outputs

    def output(value, bit):
        return None if nulls & bit else ctypes.byref(value)

    code = library.varnholt_request(
        case.method, case_url(case, server, closed_port), header_array(case),
        case.header_count, body, case.body_len, output(status, NULL_STATUS),
        output(response, NULL_RESPONSE),
        output(response_len, NULL_RESPONSE_LENGTH), output(error, NULL_ERROR))
    why = ctypes.create_string_buffer(512)
    matches = cases.CInterfaceOutcomeMatches(
        ctypes.byref(case), code, status.value, response, response_len.value,
        error, why, len(why))
    library.varnholt_free(response)
    library.varnholt_free(error)
    return None if matches else why.value.decode("utf-8", "replace")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    server = os.environ.get("VARNHOLT_TEST_HTTP_URL")
    closed_port = os.environ.get("VARNHOLT_TEST_CLOSED_PORT_URL")
    if server is None or closed_port is None:
        sys.stderr.write("VARNHOLT_TEST_HTTP_URL and "
                         "VARNHOLT_TEST_CLOSED_PORT_URL name the servers\n")
        return 2
    library, cases = load(argv[1], argv[2])
    case_size = ctypes.c_size_t.in_dll(cases, "kCInterfaceCaseSize").value
    if case_size != ctypes.sizeof(Case):
        sys.stderr.write("struct CInterfaceCase has %d bytes, Case %d\n" %
                         (case_size, ctypes.sizeof(Case)))
        return 2
    count = ctypes.c_size_t.in_dll(cases, "kCInterfaceCaseCount").value
    table = (Case * count).in_dll(cases, "kCInterfaceCases")
    passed = failed = 0
    for case in table:
        name = case.name.decode("utf-8")
        why = run_case(library, cases, case, server.encode(),
                       closed_port.encode())
        if why is None:
            print("ok: " + name)
            passed += 1
        else:
            print("FAILED: %s: %s" % (name, why))
            failed += 1
    print("c-interface: %d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
