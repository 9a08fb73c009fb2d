// The update window and its worker: the window offers the new version; "立即更新" starts one worker
// that downloads the package, unpacks it into the program folder's "tmp", starts update.exe and
// ends the program. A one-second timer shows the download's figures, which the worker publishes
// in four atomic integers (globals.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

void RegisterUpdateWindowHandlers();

// CreateThread with the routine and its 32-bit parameter, running at once; the handle is closed
// unless keepHandle is set. True when the thread was created.
bool StartThread(LPTHREAD_START_ROUTINE entry, uint32_t parameter, HANDLE* handle, bool keepHandle,
                 DWORD* threadId);
DWORD WINAPI UpdateThreadEntry(LPVOID);
void RunUpdateDownload();

// The text after the last "/" of the address; "" for an empty address.
std::string GetUrlFileName(const std::string& url);
// Whether the address is a well-formed https address: the package is code that will run, so it
// comes only over a connection whose certificate the system checked.
bool IsUpdatePackageAddress(const std::string& url);
// Whether the text is a plain file name: not empty, no folder parts, no "..", no characters the
// file system refuses (a query "?" among them), no device name.
bool IsPlainFileName(const std::string& name);
// The temporary folder + the address's file name; "" when that name is not a plain file name.
std::string UpdatePackagePath(const std::string& url);

void DownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs);
void RecordDownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs);
void CALLBACK SevenZipProgress(HWND owner, int state, int percent);
// Moves the update window's progress bar, from any thread; the state does not matter.
void SetUpdateProgressBar(HWND owner, int state, int percent);

// D + "MB / " + T + "MB   已完成：" + P + "%   速度：" + S + "K / 秒": the sizes in MB rounded to two
// decimals and written without trailing zeros.
std::string UpdateStatusLine(int32_t downloadedBytes, int32_t totalBytes, int32_t percent, int32_t speedKbps);
