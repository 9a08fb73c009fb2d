// A child program for the process tests: its first argument picks what it does.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"

namespace {

// Unbuffered WriteFile puts each piece into the pipe at once, which the timed chunk tests rely on.
void Write(HANDLE target, const std::string& text) {
  DWORD written = 0;
  WriteFile(target, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void Out(const std::string& text) { Write(GetStdHandle(STD_OUTPUT_HANDLE), text); }

// Converts back to the same ANSI text the parent used, so arguments with Chinese characters
// compare byte for byte.
std::string WideToText(const wchar_t* wide) { return Utf16ToAnsi(WideTextToBytes(wide)); }

std::string OwnFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // Keeps everything up to and including the last backslash, so a file name can be appended
  // directly.
  return WideToText(folder.substr(0, folder.rfind(L'\\') + 1).c_str());
}

void WriteFileText(const std::string& path, const std::string& text) {
  // CREATE_ALWAYS replaces an old marker. The file is not shared while it is open, so a reader
  // that polls then may get "" and retry.
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (file) Write(file.get(), text);
}

// Pipe read ends the child holds.
int CountPipeReadEnds() {
  int count = 0;
  // Probes every multiple of 4 from 4 up to 0x3FFC as a handle value. Values that are not open
  // handles fail GetFileType and are not counted.
  for (ULONG_PTR value = 4; value < 0x4000; value += 4) {
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    // A read end made by CreatePipe is the server end of its pipe.
    DWORD pipeFlags = 0;
    if (GetFileType(handle) == FILE_TYPE_PIPE &&
        GetNamedPipeInfo(handle, &pipeFlags, nullptr, nullptr, nullptr) && (pipeFlags & PIPE_SERVER_END)) {
      ++count;
    }
  }
  return count;
}

std::string ReadStandardInput() {
  char buffer[16];
  DWORD read = 0;
  // A read from NUL succeeds with 0 bytes, which gives "eof". A pipe or console would give data or
  // block.
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &read, nullptr)) return "fail";
  return read == 0 ? "eof" : "data";
}

// A copy of this program that inherits our handles (the capture pipe among them) and waits for the
// named event.
void StartWaitingCopy(const std::string& eventName) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring commandLine =
      L"\"" + std::wstring(path) + L"\" waitevent " + std::wstring(eventName.begin(), eventName.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // Inheriting with no handle list passes every inheritable handle, including the capture pipe's
  // write end. The handles close when the block ends, and the copy keeps running.
  if (CreateProcessW(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
  }
}

std::string ShowState() {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  // "none" means the starter set no show mode. Otherwise the number is the starter's value, for
  // example 0 for SW_HIDE.
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return "none";
  return std::to_string(startup.wShowWindow);
}

// The file name of the process that started this one, and this process's elevation type (1 no
// split token, 2 elevated, 3 limited): "name type".
std::string StarterAndElevation() {
  std::string starter = "?";
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  DWORD parent = 0;
  // The first pass finds this process's parent ID, and the second pass looks up that ID's file
  // name. With no parent found, the name stays "?".
  for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
  }
  entry.dwSize = sizeof(entry);
  for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (parent != 0 && entry.th32ProcessID == parent) starter = WideToText(entry.szExeFile);
  }
  UniqueHandle token;
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  // A failed token query still reports the starter, with "?" as its type.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) ||
      !GetTokenInformation(token.get(), TokenElevationType, &type, sizeof(type), &size)) {
    return starter + " ?";
  }
  return starter + " " + std::to_string(static_cast<int>(type));
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(WideToText(wideArgs[i]));
  LocalFree(wideArgs);
  // Missing arguments become "", so a start with no arguments, as the shell does it, takes the
  // marker-file branch.
  std::string mode = args.size() > 1 ? args[1] : "";
  std::string arg = args.size() > 2 ? args[2] : "";

  if (mode.empty()) {
    WriteFileText(OwnFolder() + "started-by.txt", StarterAndElevation());
    WriteFileText(OwnFolder() + "ran.txt", "ran");
  } else if (mode == "print") {
    Out(arg);
  } else if (mode == "pieces") {
    // The 120 ms pauses give the parent time to read each piece as a separate chunk.
    for (const char* piece : {"one ", "two ", "three"}) {
      Out(piece);
      Sleep(120);
    }
  } else if (mode == "zero") {
    // The capture cuts this chunk at its zero byte, so "cd" is lost and the caller sees "abef".
    Out(std::string("ab\0cd", 5));
    Sleep(120);
    Out("ef");
  } else if (mode == "stderr") {
    // Standard error shares the capture pipe, so "err " arrives before "out".
    Write(GetStdHandle(STD_ERROR_HANDLE), "err ");
    Sleep(120);
    Out("out");
  } else if (mode == "lines") {
    // Far more than a pipe buffer holds: the child blocks until the parent reads.
    for (int i = 0; i < std::stoi(arg); ++i) Out(std::to_string(i) + "\n");
  } else if (mode == "exit") {
    Out(args.size() > 3 ? args[3] : "");
    // The exit code comes from the argument, for example 259.
    return std::stoi(arg);
  } else if (mode == "args") {
    for (size_t i = 2; i < args.size(); ++i) Out("[" + args[i] + "]");
  } else if (mode == "stdin") {
    Out(ReadStandardInput());
  } else if (mode == "pipes") {
    Out(std::to_string(CountPipeReadEnds()));
  } else if (mode == "slow") {
    Out("first");
    Sleep(600);
    Out("second");
  } else if (mode == "grandchild") {
    StartWaitingCopy(arg);
    Out("started");
  } else if (mode == "waitevent") {
    UniqueHandle event(OpenEventA(SYNCHRONIZE, FALSE, arg.c_str()));
    // The wait is capped at 10 s so the copy ends even if the event is never set.
    if (event) WaitForSingleObject(event.get(), 10000);
  } else if (mode == "sleep") {
    Sleep(static_cast<DWORD>(std::stoul(arg)));
  } else if (mode == "setevent") {
    // Sets the event whose handle value the parent gave, if this process holds that handle.
    HANDLE event = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::stoull(arg)));
    Out(SetEvent(event) ? "set" : "not held");
  } else if (mode == "showstate") {
    WriteFileText(arg, ShowState());
  } else {
    Out("unknown mode");
    return 2;
  }
  return 0;
}
