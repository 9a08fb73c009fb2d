// The update window and its worker: the window offers the new version; "立即更新" starts one worker
// that downloads the package into a folder of its own, unpacks it into the program folder's "tmp",
// starts update.exe and ends the program. A one-second timer shows the download's figures, which the worker publishes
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
// Downloads the package at url (https only, named by a plain file name) into a folder made for
// this run and unpacks it into tmp, emptied first. True when tmp holds the whole package; the
// run's folder and the package are gone again on return, and tmp too after a failure.
bool FetchUpdate(const std::string& url, const std::string& tmp);

// The text after the last "/" of the address; "" for an empty address.
std::string GetUrlFileName(const std::string& url);
// Whether the text is a plain file name: not empty, no folder parts, no "..", no characters the
// file system refuses (a query "?" among them), no device name.
bool IsPlainFileName(const std::string& name);

void DownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs);
void RecordDownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs);
void CALLBACK SevenZipProgress(HWND owner, int state, int percent);
// Moves the update window's progress bar, from any thread; the state does not matter.
void SetUpdateProgressBar(HWND owner, int state, int percent);

// D + "MB / " + T + "MB   已完成：" + P + "%   速度：" + S + "K / 秒": the sizes in MB rounded to two
// decimals and written without trailing zeros.
std::string UpdateStatusLine(int32_t downloadedBytes, int32_t totalBytes, int32_t percent, int32_t speedKbps);
