// Entry of every test program: the module values are set as the programs set them at start.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "foundation/text.h"

namespace {

// A test that crashes fails at once: Wine's default answer to an unhandled exception starts a
// debugger that waits, and CTest then waits for its time limit.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception) {
  fprintf(stderr, "unhandled exception 0x%08lX at %p\n", exception->ExceptionRecord->ExceptionCode,
          exception->ExceptionRecord->ExceptionAddress);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(EndOnCrash);
  InitUtilityModule();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
