#include "foundation/process.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"

#ifndef _WIN64
static_assert(sizeof(SECURITY_ATTRIBUTES) == 12, "pipe security attributes are 12 bytes on 32-bit Windows");
#endif

namespace {

// ShellExecute answers an instance value above 32 for success and an error number up to 32.
bool ShellSucceeded(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; }

// How long the capture sleeps while the child is silent: short enough that output still arrives
// promptly, long enough that the UI thread does not spin. Input wakes it at once.
constexpr DWORD kQuietWaitMs = 30;

struct CapturePipe {
  UniqueHandle read;
  UniqueHandle write;
};

// Only the write end may reach the child: an inherited read end would keep the pipe open behind our
// back and lets the child read its own output.
bool CreateCapturePipe(CapturePipe& pipe) {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.bInheritHandle = TRUE;
  if (!CreatePipe(pipe.read.put(), pipe.write.put(), &attributes, 0)) return false;
  return SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// The child reads from NUL: a child that waits for input then sees end of file instead of hanging.
UniqueFile OpenNulInput() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.bInheritHandle = TRUE;
  return UniqueFile(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                OPEN_EXISTING, 0, nullptr));
}

struct Child {
  UniqueHandle process;
  UniqueHandle thread;
};

bool StartHiddenChild(const std::string& program, const std::string& arguments, HANDLE output, HANDLE input,
                      HANDLE job, Child& child) {
  if (program.empty()) return false;
  std::string commandLine = QuoteArgument(program);
  if (!arguments.empty()) commandLine += " " + arguments;
  ByteArray wideProgram = AnsiToUtf16(program);
  ByteArray wideCommandLine = AnsiToUtf16(commandLine);
  InheritedHandles inherited(output, input);
  if (!inherited.list()) return false;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;
  startup.lpAttributeList = inherited.list();
  PROCESS_INFORMATION info{};
  // The program is named apart from the command line: an unquoted "C:\Program Files\..." would
  // otherwise start "C:\Program.exe" when one exists.
  if (!CreateProcessW(AsWide(wideProgram), reinterpret_cast<wchar_t*>(wideCommandLine.data()), nullptr, nullptr,
                      TRUE, EXTENDED_STARTUPINFO_PRESENT | (job ? CREATE_SUSPENDED : 0), nullptr, nullptr,
                      &startup.StartupInfo, &info)) {
    return false;
  }
  child.process.reset(info.hProcess);
  child.thread.reset(info.hThread);
  if (job) {
    // Suspended until it is in the job, so nothing it starts can escape it.
    AssignProcessToJobObject(job, child.process.get());
    ResumeThread(child.thread.get());
  }
  return true;
}

DWORD BytesWaiting(HANDLE pipe) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return 0;
  return available;
}

// Reads what waits in the pipe into chunk (zero-terminated); false when nothing could be read.
bool ReadChunk(HANDLE pipe, DWORD available, std::vector<char>& chunk) {
  chunk.assign(static_cast<size_t>(available) + 1, '\0');
  DWORD read = 0;
  if (!ReadFile(pipe, chunk.data(), available, &read, nullptr) || read == 0) return false;
  chunk[read] = '\0';
  return true;
}

// Appends the chunk's text (up to its first zero byte). True when the callback asks to stop.
bool TakeChunk(const std::vector<char>& chunk, std::string& result, OutputChunkCallback callback,
               LONG_PTR value) {
  result.append(chunk.data(), strlen(chunk.data()));
  return callback && callback(chunk.data(), value, 0) != 0;
}

void DrainPipe(HANDLE pipe, std::string& result) {
  std::vector<char> chunk;
  for (DWORD available = BytesWaiting(pipe); available > 0; available = BytesWaiting(pipe)) {
    if (!ReadChunk(pipe, available, chunk)) return;
    result.append(chunk.data(), strlen(chunk.data()));
  }
}

bool HasEnded(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

// A quit message waits for the program's main loop: the program is ending and no one is left to
// use what the child writes.
bool ProgramEnding() {
  MSG message;
  return PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

std::string Capture(HANDLE pipe, HANDLE process, OutputChunkCallback callback, LONG_PTR value) {
  std::string result;
  std::vector<char> chunk;
  for (;;) {
    DWORD available = BytesWaiting(pipe);
    if (available > 0) {
      if (ReadChunk(pipe, available, chunk) && TakeChunk(chunk, result, callback, value)) return result;
    } else if (HasEnded(process)) {
      // Judged by the process handle, not the exit code: a child may well exit with 259.
      DrainPipe(pipe, result);
      return result;
    } else if (ProgramEnding()) {
      return result;
    } else {
      MsgWaitForMultipleObjects(1, &process, FALSE, kQuietWaitMs, QS_ALLINPUT);
    }
    DoEventsIfInputPending();
  }
}

}  // namespace

int ShowModeToWindowState(int showMode) {
  switch (showMode) {
    case kShowHidden: return SW_HIDE;
    case kShowMinimizedNoActivate: return SW_SHOWMINNOACTIVE;
    case kShowMaximized: return SW_SHOWMAXIMIZED;
    default: return SW_SHOWNORMAL;
  }
}

bool ShellOpen(const std::string& target) {
  return ShellSucceeded(ShellExecuteA(nullptr, "open", target.c_str(), "", "", SW_SHOWNORMAL));
}

bool RunFile(const std::string& file, const std::string& parameters, int showMode) {
  ByteArray wideFile = AnsiToUtf16(file);
  ByteArray wideParameters = AnsiToUtf16(parameters);
  return ShellSucceeded(ShellExecuteW(nullptr, L"Open", AsWide(wideFile), AsWide(wideParameters), L"",
                                      ShowModeToWindowState(showMode)));
}

namespace {

// The desktop's folder view hands out the shell's own automation object, whose ShellExecute runs
// in the shell's process: a program started there gets the shell's token, not ours.
bool AskDesktopShellToRun(const std::string& file) {
  ComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              windows.put_void()))) {
    return false;
  }
  UniqueVariant desktop, none;
  VARIANT* location = desktop.put();
  location->vt = VT_I4;
  location->lVal = CSIDL_DESKTOP;
  LONG window = 0;
  ComPtr<IDispatch> found;
  if (windows->FindWindowSW(location, none.put(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, found.put()) != S_OK ||
      !found) {
    return false;
  }
  ComPtr<IServiceProvider> services = found.As<IServiceProvider>();
  ComPtr<IShellBrowser> browser;
  ComPtr<IShellView> view;
  ComPtr<IDispatch> background;
  if (!services || FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())) ||
      FAILED(browser->QueryActiveShellView(view.put())) ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void()))) {
    return false;
  }
  ComPtr<IShellFolderViewDual> folderView = background.As<IShellFolderViewDual>();
  ComPtr<IDispatch> application;
  if (!folderView || FAILED(folderView->get_Application(application.put()))) return false;
  ComPtr<IShellDispatch2> shell = application.As<IShellDispatch2>();
  UniqueBstr path(SysAllocString(AsWide(AnsiToUtf16(file))));
  if (!shell || !path) return false;
  UniqueVariant empty, show;
  VARIANT* showState = show.put();
  showState->vt = VT_I4;
  showState->lVal = SW_SHOWNORMAL;
  return SUCCEEDED(shell->ShellExecute(path.get(), empty.get(), empty.get(), empty.get(), show.get()));
}

bool AskDesktopShellUntilItAnswers(const std::string& target) {
  ComScope com;
  // The shell answers on its one user-interface thread, which turns calls away while it is busy
  // (refreshing the desktop as files come and go, say): asked again a moment later, it answers.
  constexpr int kAttempts = 50;
  constexpr DWORD kPauseMs = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (AskDesktopShellToRun(target)) return true;
    Sleep(kPauseMs);
  }
  return false;
}

}  // namespace

bool RunFileAsDesktopUser(const std::string& file) { return AskDesktopShellUntilItAnswers(file); }

bool OpenWebAddressAsDesktopUser(const std::string& address) {
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return false;
  return AskDesktopShellUntilItAnswers(address);
}

std::string RunAndCapture(const std::string& program, const std::string& arguments, OutputChunkCallback callback,
                          LONG_PTR callbackValue, HANDLE job) {
  CapturePipe pipe;
  if (!CreateCapturePipe(pipe)) return "";
  UniqueFile input = OpenNulInput();
  Child child;
  bool started =
      StartHiddenChild(program, arguments, pipe.write.get(), input ? input.get() : nullptr, job, child);
  // Our copy of the write end must go, or the pipe never reports its end.
  pipe.write.reset();
  input.reset();
  if (!started) return "";
  return Capture(pipe.read.get(), child.process.get(), callback, callbackValue);
}

UniqueHandle CreateKillOnCloseJob() {
  UniqueHandle job(CreateJobObjectA(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) job.reset();
  return job;
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (size_t i = 0; i < argument.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(argument[i]);
    if (byte == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only right before a quote; the parser halves them there.
    quoted.append(byte == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += argument[i];
    // The second byte of a double-byte character can be 0x5C and is no backslash.
    if (IsLeadByte936(byte) && i + 1 < argument.size()) quoted += argument[++i];
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

void DoEventsIfInputPending() {
  if (GetInputState()) PumpMessages();
}
