/*
 * Keeps the installed reporter in an atomic. A null handler is replaced by the default, so
 * RaiseRuntimeError never calls null.
 */
#include "controls/runtime_error.h"

#include <atomic>

#include "runtime/runtime.h"

namespace {

void ReportAndExit(const char* message) { RuntimeError(message); }

std::atomic<RuntimeErrorHandler> currentHandler{ReportAndExit};

}  // namespace

RuntimeErrorHandler SetRuntimeErrorHandler(RuntimeErrorHandler handler) {
  return currentHandler.exchange(handler ? handler : ReportAndExit);
}

void RaiseRuntimeError(const char* message) { currentHandler.load()(message); }
