// The installer's window: its set-up from the configuration, the agreement check and the start of
// an attempt, the custom folder page, the close question, and the prompt dialog every question
// and reminder goes through.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/runtime.h"

// Registers every handler of InstallerMainWindow and PromptDialog with the runtime, and how the
// window's links open their pages.
void RegisterInstallerHandlers();

void InstallerMainWindow_Created(Event& event);
void InstallerMainWindow_CloseQuery(Event& event);
void InstallerMainWindow_InstallClicked(Event& event);
void InstallerMainWindow_Install2Clicked(Event& event);
void InstallerMainWindow_RetryClicked(Event& event);
void InstallerMainWindow_CustomInstallPressed(Event& event);
void InstallerMainWindow_BackReleased(Event& event);
void InstallerMainWindow_TabPressed(Event& event);
void InstallerMainWindow_BrowseClicked(Event& event);
void InstallerMainWindow_TimerTick(Event& event);
void InstallerMainWindow_FinishClicked(Event& event);
void InstallerMainWindow_CloseClicked(Event& event);
void PromptDialog_Created(Event& event);
void PromptDialog_OkClicked(Event& event);
void PromptDialog_CancelClicked(Event& event);

// Starts one install attempt on a worker; nothing while an attempt is still running.
void BeginInstall();
// Shows the message in PromptDialog and returns when the dialog is gone; the answer is then in
// PromptParams: "ok", "cancel", or "cancel" also for a dialog closed without either button.
void ShowPrompt(const std::string& message);

// The default install folder for a Windows version code: ProgramFiles below Windows 8 (code 10),
// AppData from there on, with the product name appended.
std::string DefaultInstallFolder(int osVersionCode, const std::string& programFiles, const std::string& appData,
                                 const std::string& softname);
// What a folder chosen in the picker puts into 安装目录: the folder with a trailing "\", or the
// current text for an empty choice.
std::string FolderFromPicker(const std::string& chosen, const std::string& current);
// The text under 进度条 for a download percent.
std::string ProgressText(int percent);

// The folder picker: the chosen folder, or "" on cancel. An empty title gives "请选择一个文件夹".
std::string ShellBrowseForFolder(const std::string& title, bool includeFiles, const std::string& initialFolder,
                                 bool editBox, bool newDialogStyle, HWND owner);
ByteArray ShellBrowseForFolderW(const ByteArray& title, bool includeFiles, const ByteArray& initialFolder, bool editBox,
                                bool newDialogStyle, HWND owner);
