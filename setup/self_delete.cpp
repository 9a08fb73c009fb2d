#include "setup/remover.h"

#include "foundation/handles.h"

namespace {

// What the interpreter defines itself, or is started with (SystemRoot): a "%NAME%" in the
// command line with one of these names would be replaced. Any other name stays as it is written,
// as on the interpreter's own command line an unknown variable is left alone.
const char* const kInterpreterVariables[] = {
    "SystemRoot", "SystemDrive", "COMSPEC",  "PROMPT",        "PATHEXT",    "PATH",
    "CD",         "DATE",        "TIME",     "RANDOM",        "ERRORLEVEL", "CMDEXTVERSION",
    "CMDCMDLINE", "HIGHESTNUMANODENUMBER",   "__CD__",        "__APPDIR__",
};

bool IsInterpreterVariable(const std::string& name) {
  if (!name.empty() && name[0] == '=') return true;   // "=C:", "=ExitCode" and the like
  for (const char* variable : kInterpreterVariables) {
    if (lstrcmpiA(name.c_str(), variable) == 0) return true;
  }
  return false;
}

// Whether the interpreter reads the text exactly as written inside double quotes: no quote or
// control character, and no "%" that starts something it replaces: the loop's variable "%i"
// (also with "~" modifiers), a doubled "%", or a variable it knows.
bool IsLiteralForInterpreter(const std::string& text) {
  for (char c : text) {
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (next == 'i' || next == 'I' || next == '~' || next == '%') return false;
    size_t close = text.find('%', at + 1);
    if (close == std::string::npos) break;
    std::string name = text.substr(at + 1, close - at - 1);
    if (IsInterpreterVariable(name.substr(0, name.find(':')))) return false;
  }
  return true;
}

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

}  // namespace

std::string SystemFolder() {
  wchar_t folder[MAX_PATH];
  UINT length = GetSystemDirectoryW(folder, ARRAYSIZE(folder));
  if (length == 0 || length >= ARRAYSIZE(folder)) return {};
  return Utf16ToAnsi(WideTextToBytes(std::wstring(folder, length).c_str()));
}

// The system folder's interpreter by full path: a bare "cmd.exe" would be found in the remover's
// own folder first.
std::string SystemCommandInterpreter() {
  std::string folder = SystemFolder();
  return folder.empty() ? std::string() : folder + "\\cmd.exe";
}

// Every program by its full path in the system folder, the interpreter's working folder: a bare
// name would be looked up in the working folder first. The copy's file stays in use until its
// process has fully ended, which may be after the interpreter starts: it tries up to 30 times, a
// ping of about one second apart. The folder goes only after the whole loop, and nothing is named
// after it: once the folder is gone anyone may make one of that name in the system's temporary
// folder. Every part in brackets: Wine's interpreter ends the loop's body at a bare "&" and takes a
// redirection's target up to the closing bracket. The window is hidden, so ping's output goes
// nowhere.
std::string SelfDeleteParameters(const std::string& ownFile, const std::string& ownFolder,
                                 const std::string& systemFolder) {
  if (ownFile.empty() || ownFolder.empty() || systemFolder.empty() || !IsLiteralForInterpreter(ownFile) ||
      !IsLiteralForInterpreter(ownFolder) || !IsLiteralForInterpreter(systemFolder)) {
    return {};
  }
  std::string quoted = "\"" + ownFile + "\"";
  return "/d /v:off /c (for /l %i in (1,1,30) do (if exist " + quoted + " (del " + quoted + " & \"" + systemFolder +
         "\\PING.EXE\" -n 2 127.0.0.1))) & rd \"" + ownFolder + "\"";
}

std::wstring SelfDeleteEnvironment() {
  wchar_t windows[MAX_PATH];
  UINT length = GetSystemWindowsDirectoryW(windows, ARRAYSIZE(windows));
  if (length == 0 || length >= ARRAYSIZE(windows)) return {};
  // Winsock, and with it ping, needs SystemRoot; nothing else is handed on.
  std::wstring block = L"SystemRoot=" + std::wstring(windows, length);
  block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

void DeleteSelfAndExit() {
  std::string own = OwnFilePath();
  std::string folder = own.substr(0, FindLastBackslash(own));
  std::wstring wideOwn = Wide(own);
  SetFileAttributesW(wideOwn.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::string system = SystemFolder();
  std::string parameters = SelfDeleteParameters(own, folder, system);
  std::wstring environment = SelfDeleteEnvironment();
  bool started = false;
  if (!parameters.empty() && !environment.empty()) {
    std::wstring interpreter = Wide(SystemCommandInterpreter());
    std::wstring commandLine = L"\"" + interpreter + L"\" " + Wide(parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    started = CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                             CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(), Wide(system).c_str(),
                             &startup, &info) != FALSE;
    if (started) {
      UniqueHandle process(info.hProcess);
      UniqueHandle thread(info.hThread);
    }
  }
  if (!started) {
    // Both lie in the copy's protected run folder, which none without elevation can change.
    MoveFileExW(wideOwn.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(Wide(folder).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  ExitProcess(0);
}
