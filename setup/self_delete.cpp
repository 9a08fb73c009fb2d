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
// name with "%" or "!" is not handed over at all; the quotes keep "&", "^" and spaces literal.
std::string SelfDeleteParameters(const std::string& fileName) {
  if (fileName.empty() || fileName.find_first_of("%!\"") != std::string::npos) return {};
  return "/d /c del \"" + fileName + "\"";
}

void DeleteSelfAndExit() {
  std::string own = OwnFilePath();
  std::wstring wideOwn = AsWide(AnsiToUtf16(own));
  SetFileAttributesW(wideOwn.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::string interpreter = SystemCommandInterpreter();
  std::string parameters = SelfDeleteParameters(GetFileName(own, true));
  std::wstring folder = AsWide(AnsiToUtf16(own.substr(0, FindLastBackslash(own) + 1)));
  bool started = !interpreter.empty() && !parameters.empty() && SetCurrentDirectoryW(folder.c_str()) &&
                 RunFile(interpreter, parameters, kShowHidden);
  if (!started) MoveFileExW(wideOwn.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  ExitProcess(0);
}
