/* The entry point of the C callers that scripts/test-windows builds for the
 * MSVC ABI (clang --target=x86_64-pc-windows-msvc, linked by lld-link with
 * VarnholtC.lib and mingw-w64's import library of the UCRT), in place of
 * the one in MSVC's own start-up code (vcruntime's mainCRTStartup), which
 * is not available here.
 *
 * It does what that code does for a C program whose main takes no
 * arguments and that has no initializers of its own to run: it tells the
 * UCRT that this is a console program, has it set up the narrow
 * environment (for getenv), and ends with exit, which runs the atexit
 * functions and flushes the streams. Like the program, it is C and uses
 * nothing of MSVC's but the UCRT. */

#include <stdlib.h>

int main(void);

/* The UCRT's own start-up functions (corecrt_startup.h in the Windows SDK),
 * which mingw-w64's headers do not declare. */
enum UcrtAppType { kUcrtConsoleApp = 1 };
__declspec(dllimport) void __cdecl _set_app_type(enum UcrtAppType type);
__declspec(dllimport) int __cdecl _initialize_narrow_environment(void);

void __cdecl mainCRTStartup(void);

void __cdecl mainCRTStartup(void) {
  _set_app_type(kUcrtConsoleApp);
  if (_initialize_narrow_environment() != 0) exit(255);
  exit(main());
}
