// HTTP and HTTPS requests over WinINet: one call, one request, its own session; the response body
// comes back as bytes, with the response headers and the cookies it sets. HTTPS keeps the system's
// certificate checks.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

#include "foundation/files.h"
#include "foundation/text.h"

extern const char kDefaultUserAgent[];   // "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"

enum HttpMethod { kGet, kPost, kHead, kPut, kOptions, kDelete, kTrace, kConnect, kPatch };

// The options of one request; an out pointer left null is not wanted, cookies left null are not given.
struct HttpRequestOptions {
  std::string url;                        // without a scheme "http://" is assumed
  int method = kGet;                      // any other number than 0..8 means GET
  std::string bodyText;                   // the body when bodyBytes is empty (not for GET)
  std::string* cookies = nullptr;         // "a=1; b=2" to send; receives the merged cookies
  std::string* returnedCookies = nullptr;
  std::string extraHeaders;               // header lines separated by CR LF
  std::string* responseHeaders = nullptr;
  bool noRedirect = false;
  ByteArray bodyBytes;
  std::string proxy;                      // host:port
  bool mergeCookies = true;
  bool completeHeaders = true;
  bool normaliseHeaderNames = true;
  bool socksProxy = false;
  int* status = nullptr;                  // receives the response status; 0 when no answer came
};

// The response body whatever its status; empty when the request could not be sent whole.
ByteArray HttpRequest(const HttpRequestOptions& options);
// The body of a 2xx answer up to its first zero byte; empty on any failure or other status.
std::string HttpGetText(const std::string& url);

// Whether the address is a well-formed https address with a host: what decides what the programs
// run (the start-up reply, an update package) comes only over a connection whose certificate the
// system checked.
bool IsHttpsAddress(const std::string& url);
// Whether the answer to a request for an https address came from anywhere but an https one: a
// redirect down to plain HTTP, which Windows refuses by default and Wine follows.
bool RedirectedFromHttps(const std::string& url, HINTERNET request);

// The pieces of a request, as HttpRequest forms them.
std::string HttpMethodName(int method);
std::string HttpUserAgent(const std::string& headers);
std::string HttpRequestHeaders(const HttpRequestOptions& options);
std::string HttpProxyList(const std::string& proxy, bool socks, bool secure);
DWORD HttpRequestFlags(const std::string& url, bool cookiesGiven, bool noRedirect);
// False when a text that becomes part of the request holds a CR or LF of its own.
bool IsSafeRequest(const HttpRequestOptions& options);

std::string NormaliseHeaderNames(const std::string& block);
std::string CapitaliseFirstLetter(const std::string& text);
// Positions count bytes from 1; "#引号" in a marker stands for a double quote.
std::string TextBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker,
                        size_t startPosition = 1, bool ignoreCase = true);
std::string TextAfterFirstColon(const std::string& text);
std::string GetUrlHost(const std::string& url, bool keepPort);
int GetUrlPort(const std::string& url);
std::string GetUrlPath(const std::string& url);

std::string ParseSetCookieLines(const TextArray& headerLines);
std::string MergeCookies(std::string& oldCookies, const std::string& newCookies);
std::string GetCookieName(const std::string& item);
bool HasCookieNamed(const TextArray& items, const std::string& name);
std::string RemoveDuplicateItems(const std::string& text, const std::string& separator, bool splitAtSeparator);
int SplitCharacters(const std::string& text, TextArray& characters);
int FindTextInArray(const TextArray& array, const std::string& text);
TextArray SplitText(const std::string& text, const std::string& separator);
