#include "setup/remover.h"

#include "foundation/process.h"

// The system folder's interpreter by full path: a bare "cmd.exe" would be found in the remover's
// own folder first.
std::string SystemCommandInterpreter() {
  wchar_t folder[MAX_PATH];
  UINT length = GetSystemDirectoryW(folder, ARRAYSIZE(folder));
  if (length == 0 || length >= ARRAYSIZE(folder)) return {};
  return Utf16ToAnsi(WideTextToBytes((std::wstring(folder, length) + L"\\cmd.exe").c_str()));
}

// The interpreter runs in the remover's folder and gets only the file name: the folder's path may
// hold "%", which the interpreter would expand (Wine's even inside the value of a variable). A
// name with "%" or "!" is not handed over at all; the quotes keep "&", "^", brackets and spaces
// literal. The remover's file stays in use until its process has fully ended, which may be after
// the interpreter starts: it tries up to 30 times, a ping of about one second apart.
std::string SelfDeleteParameters(const std::string& fileName) {
  if (fileName.empty() || fileName.find_first_of("%!\"") != std::string::npos) return {};
  std::string quoted = "\"" + fileName + "\"";
  // Every part in brackets: Wine's interpreter ends the loop's body at a bare "&" and takes a
  // redirection's target up to the closing bracket. The window is hidden, so ping's output goes
  // nowhere.
  return "/d /c for /l %i in (1,1,30) do (if exist " + quoted + " (del " + quoted + " & ping -n 2 127.0.0.1))";
}

void DeleteSelfAndExit() {
  std::string own = OwnFilePath();
  std::wstring wideOwn = AsWide(AnsiToUtf16(own));
  SetFileAttributesW(wideOwn.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::string interpreter = SystemCommandInterpreter();
  std::string parameters = SelfDeleteParameters(GetFileName(own, true));
  std::wstring folder = AsWide(AnsiToUtf16(own.substr(0, FindLastBackslash(own) + 1)));
  // Marked first, so that the file goes at the next restart whatever becomes of the interpreter.
  MoveFileExW(wideOwn.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  if (!interpreter.empty() && !parameters.empty() && SetCurrentDirectoryW(folder.c_str())) {
    RunFile(interpreter, parameters, kShowHidden);
  }
  ExitProcess(0);
}
