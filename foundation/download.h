// Downloading one URL over HTTP or HTTPS into a file, chunk by chunk, with progress reports.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// The request headers of a download, sent as one block.
extern const char kDownloadRequestHeaders[];

// Called after every chunk written: total bytes (0 when the server gave no length), bytes done
// (low 32 bits) and milliseconds since the transfer started (never 0). Runs on the downloading thread.
using DownloadProgressCallback = std::function<void(uint32_t total, uint32_t done, uint32_t elapsedMs)>;

// 0 when the whole body is in the file; -1 when nothing usable arrived: no connection, an HTTP
// status outside 2xx, a file that could not be written, a broken or short transfer. A failed
// transfer leaves no file behind.
int HttpDownloadToFile(const std::string& url, const std::string& filePath,
                       const DownloadProgressCallback& progress = nullptr);
// The same into a file the caller made and holds, written from its current position. On -1 the
// file may hold part of the body: the caller, who owns it, throws it away.
int HttpDownloadToHandle(const std::string& url, HANDLE file, const DownloadProgressCallback& progress = nullptr);
std::string DownloadAgentName();

// What a progress display shows of a transfer: percent done (0 while the total is unknown), the
// average speed since the start in KB per second, bytes done and total; each truncated.
struct DownloadFigures {
  int32_t percent;
  int32_t speedKbps;
  int32_t done;
  int32_t total;
};
DownloadFigures DownloadFiguresOf(uint32_t total, uint32_t done, uint32_t elapsedMs);
