#include "controls/runtime_error.h"

#include <windows.h>

#include <atomic>

namespace {

void ReportAndExit(const char* message) {
  MessageBoxA(nullptr, message, "运行时错误", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(1);
}

std::atomic<RuntimeErrorHandler> currentHandler{ReportAndExit};

}  // namespace

RuntimeErrorHandler SetRuntimeErrorHandler(RuntimeErrorHandler handler) {
  return currentHandler.exchange(handler ? handler : ReportAndExit);
}

void RaiseRuntimeError(const char* message) { currentHandler.load()(message); }
