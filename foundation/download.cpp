#include "foundation/download.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "foundation/handles.h"
#include "foundation/http.h"
#include "foundation/process.h"
#include "foundation/text.h"

// No Accept-Encoding: a compressed body would reach the file undecoded and its length would not
// match the progress total.
const char kDownloadRequestHeaders[] =
    "Accept: */*\r\nAccept-Language: zh-cn\r\n"
    "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)";

namespace {

const DWORD kReadBufferSize = 10240;
const DWORD kElapsedWhenZero = 30;

UniqueInternet OpenSession() {
  DWORD state = 0;
  InternetGetConnectedState(&state, 0);
  DWORD access = (state & INTERNET_CONNECTION_PROXY) ? INTERNET_OPEN_TYPE_PRECONFIG
                                                     : INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY;
  return UniqueInternet(InternetOpenA(DownloadAgentName().c_str(), access, nullptr, nullptr, 0));
}

bool QueryNumber(HINTERNET url, DWORD query, DWORD& value) {
  DWORD size = sizeof(value);
  return HttpQueryInfoA(url, query | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr) != 0;
}

// An error page is no download, and a body we would have to decode is not the file asked for.
bool IsUsableResponse(HINTERNET url) {
  DWORD status = 0;
  if (!QueryNumber(url, HTTP_QUERY_STATUS_CODE, status) || status < 200 || status > 299) return false;
  char encoding[64] = {};
  DWORD size = sizeof(encoding);
  if (!HttpQueryInfoA(url, HTTP_QUERY_CONTENT_ENCODING, encoding, &size, nullptr)) return true;
  return lstrcmpiA(encoding, "identity") == 0;
}

// Copies the body into the file; false on a read or write failure or a body shorter than announced.
bool Transfer(HINTERNET url, HANDLE file, const DownloadProgressCallback& progress) {
  DWORD total = 0;
  bool lengthKnown = QueryNumber(url, HTTP_QUERY_CONTENT_LENGTH, total);
  if (!lengthKnown) total = 0;
  DWORD start = GetTickCount();
  std::vector<unsigned char> buffer(kReadBufferSize);
  uint64_t done = 0;
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(url, buffer.data(), kReadBufferSize, &read)) return false;
    if (read == 0) return !lengthKnown || done >= total;
    DWORD written = 0;
    if (!WriteFile(file, buffer.data(), read, &written, nullptr) || written != read) return false;
    done += read;
    DWORD elapsed = GetTickCount() - start;
    if (progress) progress(total, static_cast<uint32_t>(done), elapsed ? elapsed : kElapsedWhenZero);
  }
}

// The session and the request of one download, once the server answered with a usable body.
struct OpenedDownload {
  UniqueInternet session;
  UniqueInternet request;   // empty when nothing usable answered
};

OpenedDownload OpenDownload(const std::string& url) {
  DoEventsIfInputPending();
  OpenedDownload download;
  // A line end in the address would add header lines of its own to the request.
  if (url.find_first_of("\r\n") != std::string::npos) return download;
  download.session = OpenSession();
  if (!download.session) return download;
  download.request.reset(
      InternetOpenUrlA(download.session.get(), url.c_str(), kDownloadRequestHeaders,
                       sizeof(kDownloadRequestHeaders) - 1,
                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE, 0));
  if (download.request &&
      (RedirectedFromHttps(url, download.request.get()) || !IsUsableResponse(download.request.get()))) {
    download.request.reset();
  }
  return download;
}

}  // namespace

std::string DownloadAgentName() { return "Agent" + std::to_string(GetTickCount()); }

DownloadFigures DownloadFiguresOf(uint32_t total, uint32_t done, uint32_t elapsedMs) {
  int32_t percent = total > 0 ? static_cast<int32_t>(uint64_t{done} * 100 / total) : 0;
  double seconds = elapsedMs / 1000.0;
  double speed = seconds > 0 ? done / seconds / 1024 : 0;
  return {percent, static_cast<int32_t>(speed), static_cast<int32_t>(done), static_cast<int32_t>(total)};
}

int HttpDownloadToHandle(const std::string& url, HANDLE file, const DownloadProgressCallback& progress) {
  OpenedDownload download = OpenDownload(url);
  return download.request && Transfer(download.request.get(), file, progress) ? 0 : -1;
}

int HttpDownloadToFile(const std::string& url, const std::string& filePath, const DownloadProgressCallback& progress) {
  // The file is made only once the server has answered with something to put in it.
  OpenedDownload download = OpenDownload(url);
  if (!download.request) return -1;
  ByteArray widePath = AnsiToUtf16(filePath);
  // Shared for deletion, so that a caller who gives up on the transfer can remove the file at once
  // (it goes when this handle closes).
  UniqueFile file(CreateFileW(AsWide(widePath), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -1;
  bool complete = Transfer(download.request.get(), file.get(), progress);
  file.reset();
  if (complete) return 0;
  // A partial file must not pass for the package it was meant to be.
  DeleteFileW(AsWide(widePath));
  return -1;
}
