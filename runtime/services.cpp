// Program-wide services of the runtime: the message loop, the exit routine, ending the program,
// message boxes, runtime errors, the program folder, and carrying work over to the UI thread.
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/files.h"
#include "runtime/form_state.h"

namespace {

const char kMarshalClass[] = "QingHeMarshal";
const UINT kRunQueued = WM_APP + 1;

std::atomic<DWORD> uiThread{0};
std::atomic<HWND> marshalWindow{nullptr};
// Work handed over before any thread became the UI thread: it waits for that thread rather than
// run on whichever thread asked.
std::mutex pendingLock;
std::vector<std::function<void()>> pendingWork;
void (*exitRoutine)() = nullptr;
std::atomic<bool> exitRoutineRan{false};
void (*runtimeErrorReporter)(const std::string&) = nullptr;

LRESULT CALLBACK MarshalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunQueued) {
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
    (*work)();
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI WorkerEntry(void* parameter) {
  std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(parameter));
  (*run)();
  return 0;
}

// A quit waits for the program's main loop: the program is ending.
bool QuitWaiting() {
  MSG message;
  return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

void RunExitRoutineOnce() {
  if (exitRoutine && !exitRoutineRan.exchange(true)) exitRoutine();
}

}  // namespace

void AttachUiThread() {
  if (marshalWindow.load()) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MarshalProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kMarshalClass;
  RegisterClassExA(&wc);
  // The window exists before the thread is named, so nobody posts to a window not yet made.
  HWND window = CreateWindowExA(0, kMarshalClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  std::vector<std::function<void()>> pending;
  {
    std::lock_guard<std::mutex> hold(pendingLock);
    marshalWindow = window;
    uiThread = GetCurrentThreadId();
    pending.swap(pendingWork);
  }
  for (auto& work : pending) work();
}

bool OnUiThread() {
  DWORD ui = uiThread.load();
  return ui == 0 || ui == GetCurrentThreadId();
}

bool RunOnUiThread(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> hold(pendingLock);
    if (uiThread.load() == 0) {
      pendingWork.push_back(std::move(work));
      return true;
    }
  }
  if (uiThread.load() == GetCurrentThreadId()) {
    work();
    return true;
  }
  auto queued = std::make_unique<std::function<void()>>(std::move(work));
  HWND window = marshalWindow.load();
  if (PostMessageA(window, kRunQueued, 0, reinterpret_cast<LPARAM>(queued.get()))) {
    queued.release();   // the UI thread owns it now
    return true;
  }
  // The UI thread's queue is full: the work is carried over by a sent message instead of lost.
  if (SendMessageA(window, kRunQueued, 0, reinterpret_cast<LPARAM>(queued.get())) == 1) {
    queued.release();   // the UI thread ran and freed it
    return true;
  }
  return false;
}

bool CallOnUiThread(const std::function<void()>& work) {
  if (OnUiThread()) {
    work();
    return true;
  }
  // Posted like a write, so a worker reads after its own earlier writes have been carried out.
  UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!done || !RunOnUiThread([&work, event = done.get()] {
        work();
        SetEvent(event);
      })) {
    return false;
  }
  WaitForSingleObject(done.get(), INFINITE);
  return true;
}

int RunMessageLoop() {
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  RunExitRoutineOnce();
  return static_cast<int>(message.wParam);
}

void SetExitRoutine(void (*routine)()) { exitRoutine = routine; }

void EndProgram(int code) {
  // The exit routine frees the program's objects on the UI thread; a worker ending the program
  // leaves them to the process end.
  if (OnUiThread()) RunExitRoutineOnce();
  ExitProcess(static_cast<UINT>(code));
}

void DoEvents() { PumpMessages(); }

int MsgBox(const std::string& text, const std::string& title, UINT flags) {
  HWND owner = OnUiThread() ? GetActiveWindow() : nullptr;
  return MessageBoxA(owner, text.c_str(), title.c_str(), flags);
}

void SetRuntimeErrorReporter(void (*reporter)(const std::string&)) { runtimeErrorReporter = reporter; }

void RuntimeError(const std::string& text) {
  if (runtimeErrorReporter) {
    runtimeErrorReporter(text);
  } else {
    MessageBoxA(nullptr, text.c_str(), "运行时错误", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  }
  ExitProcess(3);
}

std::string ProgramFolder() {
  std::string full = OwnProgramPath();
  size_t slash = FindLastBackslash(full);
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

UniqueHandle StartWorker(std::function<void()> work) {
  auto queued = std::make_unique<std::function<void()>>(std::move(work));
  UniqueHandle thread(CreateThread(nullptr, 0, WorkerEntry, queued.get(), 0, nullptr));
  if (thread) queued.release();   // the thread owns it now
  return thread;
}

std::vector<UniqueHandle> StartWorkers(size_t count, const std::function<void()>& work) {
  std::vector<UniqueHandle> workers;
  for (size_t i = 0; i < count; ++i) {
    UniqueHandle worker = StartWorker(work);
    if (worker) workers.push_back(std::move(worker));
  }
  return workers;
}

void WaitForWorkers(const std::vector<UniqueHandle>& workers) {
  bool pump = OnUiThread();
  for (const UniqueHandle& worker : workers) {
    HANDLE handle = worker.get();
    for (;;) {
      DWORD woke = pump ? MsgWaitForMultipleObjects(1, &handle, FALSE, 50, QS_ALLINPUT)
                        : WaitForSingleObject(handle, INFINITE);
      if (woke == WAIT_OBJECT_0) break;
      if (woke == WAIT_FAILED) {
        // What the workers write into must outlive them, messages or not.
        WaitForSingleObject(handle, INFINITE);
        break;
      }
      DoEvents();
    }
  }
}

size_t ProcessorCount() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return std::max<size_t>(1, system.dwNumberOfProcessors);
}

bool RunWhileAnswering(const std::function<void()>& work, const std::function<void()>& show,
                       const std::function<void()>& ending) {
  constexpr DWORD kLookMs = 100;
  auto showNow = [&show] {
    if (show) show();
  };
  UniqueHandle worker = StartWorker(work);
  if (!worker) {
    // No thread to be had: the work is done here, as it was before there were workers.
    work();
    showNow();
    return !QuitWaiting();
  }
  HANDLE thread = worker.get();
  bool endingSeen = false;
  for (;;) {
    if (endingSeen) {
      if (ending) ending();
      if (WaitForSingleObject(thread, kLookMs) == WAIT_OBJECT_0) break;
      continue;
    }
    if (MsgWaitForMultipleObjects(1, &thread, FALSE, kLookMs, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    DoEvents();
    showNow();
    endingSeen = QuitWaiting();
  }
  showNow();
  return !endingSeen;
}
