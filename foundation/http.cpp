/*
 * Sends HTTP and HTTPS requests through WinINet and returns the response body, along with the
 * status, raw headers and cookies. HttpRequest first rejects caller texts holding CR or LF. It
 * then builds the header block, opens a session, connection and request, and sends. An answer that
 * came from a redirect away from HTTPS is dropped. Otherwise it reads the status, body and
 * headers, closes the handles, and takes the Set-Cookie values, merged into the caller's cookie
 * text when asked. The remaining functions are text helpers for URLs, header blocks and ";
 * "-separated cookie lists.
 */
#include "foundation/http.h"

#include <cstring>

#include "foundation/handles.h"

// Sent as the agent whenever the caller's headers carry no User-Agent line.
const char kDefaultUserAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

#ifndef _WIN64
static_assert(sizeof(INTERNET_BUFFERSA) == 40, "the upload record is 40 bytes on 32-bit Windows");
#endif

namespace {

const char kCrLf[] = "\r\n";
const size_t kReadPieceSize = 1024;
const DWORD kResponseHeaderBufferSize = 5000;

// Both texts are compared after LowerAscii936 when ignoreCase is set, and the returned position
// indexes the lowered text.
size_t Find(const std::string& text, const std::string& what, size_t from, bool ignoreCase) {
  return ignoreCase ? LowerAscii936(text).find(LowerAscii936(what), from) : text.find(what, from);
}

bool ContainsNoCase(const std::string& text, const std::string& what) {
  return Find(text, what, 0, true) != std::string::npos;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only spaces, tabs, CR and LF are removed; a text made only of these gives "".
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Join(const TextArray& items, const std::string& separator) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) joined += (i ? separator : "") + items[i];
  return joined;
}

// Every occurrence of the marker text becomes a double quote, so markers passed to TextBetween can
// name a quote.
std::string ReplaceQuoteMarker(const std::string& marker) {
  std::string result = marker;
  const std::string quote = "#引号";
  for (size_t at = result.find(quote); at != std::string::npos; at = result.find(quote, at + 1)) {
    result.replace(at, quote.size(), "\"");
  }
  return result;
}

// A text that ends with "; " would leave an empty item, which is no cookie at all.
TextArray CookieItems(const std::string& text) {
  TextArray items;
  for (const auto& item : SplitText(text, "; ")) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

bool HasCrOrLf(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

struct OpenRequest {
  UniqueInternet session;
  UniqueInternet connection;
  UniqueInternet request;
};

// The agent is taken from the caller's headers because WinINet sets it per session. Only the host
// without its port goes to InternetConnectA; the port is passed separately as a number. Handles
// are stored as they open, so a failure at any step still closes those already opened.
bool OpenHttpRequest(const HttpRequestOptions& options, const std::string& headers, OpenRequest& open) {
  std::string agent = HttpUserAgent(headers);
  bool secure = LowerAscii936(options.url.substr(0, 8)) == "https://";
  if (options.proxy.empty()) {
    open.session.reset(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  } else {
    std::string proxyList = HttpProxyList(options.proxy, options.socksProxy, secure);
    open.session.reset(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxyList.c_str(), "", 0));
  }
  if (!open.session) return false;
  open.connection.reset(InternetConnectA(open.session.get(), GetUrlHost(options.url, false).c_str(),
                                         static_cast<INTERNET_PORT>(GetUrlPort(options.url)), "", "",
                                         INTERNET_SERVICE_HTTP, 0, 0));
  if (!open.connection) return false;
  // With caller cookies, INTERNET_FLAG_NO_COOKIES stops WinINet adding or storing its own cookies,
  // so only the Cookie header built here is sent.
  DWORD flags = HttpRequestFlags(options.url, options.cookies != nullptr, options.noRedirect);
  open.request.reset(HttpOpenRequestA(open.connection.get(), HttpMethodName(options.method).c_str(),
                                      GetUrlPath(options.url).c_str(), "HTTP/1.1", nullptr, nullptr, flags, 0));
  return static_cast<bool>(open.request);
}

// HttpSendRequestExA announces the whole body length first; the body then goes out in pieces of
// HttpUploadChunkSize bytes, or 0x100000 when that is not positive. The loop stops at the first
// failed or short write.
bool SendBody(HINTERNET request, const std::string& headers, const ByteArray& body) {
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof(buffers);
  buffers.lpcszHeader = headers.c_str();
  buffers.dwHeadersLength = static_cast<DWORD>(headers.size());
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  if (!HttpSendRequestExA(request, &buffers, nullptr, HSR_INITIATE, 0)) return false;
  size_t chunk = static_cast<size_t>(HttpUploadChunkSize > 0 ? HttpUploadChunkSize : 0x100000);
  bool whole = true;
  for (size_t at = 0; at < body.size() && whole; at += chunk) {
    DWORD written = 0;
    DWORD size = static_cast<DWORD>(std::min(chunk, body.size() - at));
    whole = InternetWriteFile(request, body.data() + at, size, &written) && written == size;
  }
  // The request is ended even after a failed write, so the connection is left in order.
  return HttpEndRequestA(request, nullptr, 0, 0) && whole;
}

bool Send(HINTERNET request, const HttpRequestOptions& options, const std::string& headers) {
  // GET goes out with headers only; every other method sends bodyBytes, or the bytes of bodyText
  // when bodyBytes is empty.
  if (HttpMethodName(options.method) == "GET") {
    return HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0);
  }
  return SendBody(request, headers, options.bodyBytes.empty() ? BytesOf(options.bodyText) : options.bodyBytes);
}

int ReadStatus(HINTERNET request) {
  DWORD status = 0, size = sizeof(status);
  // A status that cannot be read is reported as 0, the same value HttpRequest presets for failure.
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
  return static_cast<int>(status);
}

ByteArray ReadBody(HINTERNET request) {
  ByteArray body;
  unsigned char piece[kReadPieceSize];
  DWORD read = 0;
  // Reads 1024-byte pieces until a read fails or returns 0 bytes, the end of the body.
  while (InternetReadFile(request, piece, sizeof(piece), &read) && read > 0) {
    body.insert(body.end(), piece, piece + read);
  }
  return body;
}

// Starts with the fixed buffer; a longer block is read with the size WinINet asks for rather
// than lost with all its cookies.
std::string ReadResponseHeaders(HINTERNET request) {
  std::string buffer(kResponseHeaderBufferSize, '\0');
  DWORD size = kResponseHeaderBufferSize;
  if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, &buffer[0], &size, nullptr)) {
    // On a short buffer WinINet puts the size it needs into size; one byte more is allocated for
    // the closing NUL.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return "";
    buffer.assign(size + 1, '\0');
    if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, &buffer[0], &size, nullptr)) return "";
  }
  // Cuts the text at the first NUL, within the size reported.
  buffer.resize(strnlen(buffer.c_str(), size));
  return buffer;
}

}  // namespace

// Only an https URL can be redirected down. The URL the request finally answered from is read
// back; if it cannot be read or is not an HTTPS address, the answer counts as redirected.
bool RedirectedFromHttps(const std::string& url, HINTERNET request) {
  if (LowerAscii936(url.substr(0, 8)) != "https://") return false;
  char answered[INTERNET_MAX_URL_LENGTH] = {};
  DWORD size = sizeof(answered);
  return !InternetQueryOptionA(request, INTERNET_OPTION_URL, answered, &size) || !IsHttpsAddress(answered);
}

ByteArray HttpRequest(const HttpRequestOptions& options) {
  // The status is cleared first, so every early return below leaves 0.
  if (options.status) *options.status = 0;
  if (!IsSafeRequest(options)) return {};
  std::string headers = HttpRequestHeaders(options);
  OpenRequest open;
  if (!OpenHttpRequest(options, headers, open)) return {};
  // A request that did not go out whole has no answer to read: whatever came back would belong
  // to a request the server never saw in full.
  if (!Send(open.request.get(), options, headers)) return {};
  if (RedirectedFromHttps(options.url, open.request.get())) return {};
  if (options.status) *options.status = ReadStatus(open.request.get());
  ByteArray body = ReadBody(open.request.get());
  std::string responseHeaders = ReadResponseHeaders(open.request.get());
  // Handles close in the order request, connection, session, each before the handle it was opened
  // from.
  open.request.reset();
  open.connection.reset();
  open.session.reset();
  std::string returned = ParseSetCookieLines(SplitText(responseHeaders, kCrLf));
  // MergeCookies also writes the merged text back into *options.cookies, so the caller's cookie
  // string is updated in place.
  if (options.mergeCookies && options.cookies) returned = MergeCookies(*options.cookies, returned);
  if (options.responseHeaders) *options.responseHeaders = responseHeaders;
  if (options.returnedCookies) *options.returnedCookies = returned;
  return body;
}

std::string HttpGetText(const std::string& url) {
  HttpRequestOptions options;
  options.url = url;
  int status = 0;
  options.status = &status;
  ByteArray body = HttpRequest(options);
  // An error page is no answer: the caller gets the empty text of any other failure.
  if (status < 200 || status > 299) return {};
  std::string text = TextOf(body);
  // The text ends at its first NUL, so bytes after one are dropped.
  return text.substr(0, text.find('\0'));
}

bool IsHttpsAddress(const std::string& url) {
  if (LowerAscii936(url.substr(0, 8)) != "https://") return false;
  char host[INTERNET_MAX_HOST_NAME_LENGTH] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof(host);
  return InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) &&
         parts.nScheme == INTERNET_SCHEME_HTTPS && host[0] != '\0';
}

std::string HttpMethodName(int method) {
  static const char* const names[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT", "PATCH"};
  // Any value outside kGet..kPatch falls back to "GET".
  return method >= kGet && method <= kPatch ? names[method] : "GET";
}

std::string HttpUserAgent(const std::string& headers) {
  if (!ContainsNoCase(headers, "User-Agent:")) return kDefaultUserAgent;
  // A CRLF is appended so a User-Agent line at the end of the block still has an end marker to
  // stop at.
  std::string agent = Trim(TextBetween(headers + kCrLf, "User-Agent:", kCrLf, 1, true));
  // When the line holds no value, the agent becomes the trimmed text after the first colon of the
  // whole block.
  if (agent.empty()) agent = TextAfterFirstColon(headers);
  // The agent becomes a header line of its own: it never carries a line end into the request.
  return agent.substr(0, agent.find_first_of("\r\n"));
}

std::string HttpRequestHeaders(const HttpRequestOptions& options) {
  std::string headers =
      options.normaliseHeaderNames ? NormaliseHeaderNames(options.extraHeaders) : options.extraHeaders;
  if (options.completeHeaders) {
    if (headers.empty()) headers = "Accept: */*";
    if (!ContainsNoCase(headers, "Accept:")) headers += std::string(kCrLf) + "Accept: */*";
    if (!ContainsNoCase(headers, "Referer:")) headers += std::string(kCrLf) + "Referer: " + options.url;
    if (!ContainsNoCase(headers, "Accept-Language:")) headers += std::string(kCrLf) + "Accept-Language: zh-cn";
    if (HttpMethodName(options.method) == "POST" && !ContainsNoCase(headers, "Content-Type:")) {
      headers += std::string(kCrLf) + "Content-Type: application/x-www-form-urlencoded";
    }
  }
  if (options.cookies && !options.cookies->empty()) {
    const std::string& cookies = *options.cookies;
    // A cookie text that already holds "Cookie:" is added as it stands; otherwise the "Cookie: "
    // name is put in front.
    headers += std::string(kCrLf) + (cookies.find("Cookie:") == std::string::npos ? "Cookie: " + cookies : cookies);
  }
  return headers;
}

std::string HttpProxyList(const std::string& proxy, bool socks, bool secure) {
  // SOCKS uses "SOCKS=proxy"; for HTTPS the bare proxy is given, which WinINet applies to every
  // protocol; for HTTP it is limited with "http=".
  if (socks) return "SOCKS=" + proxy;
  return secure ? proxy : "http=" + proxy;
}

DWORD HttpRequestFlags(const std::string& url, bool cookiesGiven, bool noRedirect) {
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
  if (cookiesGiven) flags |= INTERNET_FLAG_NO_COOKIES;
  if (noRedirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
  // Nothing here weakens HTTPS: no flag ignores certificate errors or a redirect down to HTTP.
  flags |=
      LowerAscii936(url.substr(0, 8)) == "https://" ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
  return flags;
}

bool IsSafeRequest(const HttpRequestOptions& options) {
  // A CR or LF of the caller's texts would start a header line of its own (header injection).
  if (HasCrOrLf(options.url) || HasCrOrLf(options.proxy)) return false;
  if (options.cookies && HasCrOrLf(*options.cookies)) return false;
  // Lines are split at CRLF, so the CRLF between header lines is allowed and only a lone CR or LF
  // inside a line rejects the request.
  for (const auto& line : SplitText(options.extraHeaders, kCrLf)) {
    if (HasCrOrLf(line)) return false;
  }
  return true;
}

// Lines without a colon are dropped. In the name before the colon, each "-"-separated part gets a
// capital first letter: "content-type: x" becomes "Content-Type: x". The block keeps CRLF between
// lines but not after the last.
std::string NormaliseHeaderNames(const std::string& block) {
  std::string result;
  for (const auto& line : SplitText(block, kCrLf)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    TextArray parts = SplitText(line.substr(0, colon), "-");
    for (auto& part : parts) part = CapitaliseFirstLetter(part);
    result += Join(parts, "-") + line.substr(colon) + kCrLf;
  }
  if (EndsWith(result, kCrLf)) result.resize(result.size() - 2);
  return result;
}

std::string CapitaliseFirstLetter(const std::string& text) {
  std::string result = text;
  if (!result.empty() && result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 'a' + 'A');
  return result;
}

// startPosition counts from 1, and 0 or 1 both search from the start. TextBetween("a:b;c", "a:",
// ";", 1, false) gives "b". An empty marker, or one not found, gives "".
std::string TextBetween(const std::string& text, const std::string& startMarker, const std::string& endMarker,
                        size_t startPosition, bool ignoreCase) {
  std::string start = ReplaceQuoteMarker(startMarker);
  std::string end = ReplaceQuoteMarker(endMarker);
  size_t from = startPosition > 0 ? startPosition - 1 : 0;
  size_t begin = Find(text, start, from, ignoreCase);
  if (start.empty() || begin == std::string::npos) return "";
  begin += start.size();
  size_t finish = Find(text, end, begin, ignoreCase);
  if (end.empty() || finish == std::string::npos) return "";
  return text.substr(begin, finish - begin);
}

std::string TextAfterFirstColon(const std::string& text) {
  size_t colon = text.find(':');
  return colon == std::string::npos ? "" : Trim(text.substr(colon + 1));
}

std::string GetUrlHost(const std::string& url, bool keepPort) {
  std::string lower = LowerAscii936(url);
  if (!EndsWith(lower, "/")) lower += "/";
  if (StartsWith(lower, "https://")) {
    lower = lower.substr(8);
  } else {
    lower = StartsWith(lower, "http://") ? lower.substr(7) : lower;
  }
  std::string host = lower.substr(0, lower.find('/'));
  return keepPort ? host : host.substr(0, host.find(':'));
}

int GetUrlPort(const std::string& url) {
  std::string host = GetUrlHost(url, true);
  size_t colon = host.find(':');
  // An explicit port is read with atoi, so a non-numeric port gives 0; without one, https URLs get
  // 443 and any other gets 80.
  if (colon != std::string::npos) return atoi(host.c_str() + colon + 1);
  return StartsWith(LowerAscii936(url), "https") ? 443 : 80;
}

std::string GetUrlPath(const std::string& url) {
  std::string host = GetUrlHost(url, true);
  // The host is looked for after the scheme, which could hold the host's letters itself.
  size_t scheme = url.find("://");
  size_t at = Find(url, host, scheme == std::string::npos ? 0 : scheme + 3, true);
  if (at == std::string::npos) return "/";
  size_t slash = url.find('/', at + host.size());
  return slash == std::string::npos ? "/" : url.substr(slash);
}

// Keeps only the "name=value" before the first ";" of each Set-Cookie line, matched in any case; a
// line with no ";" is skipped. "Set-Cookie: id=7; path=/" adds "id=7".
std::string ParseSetCookieLines(const TextArray& headerLines) {
  const std::string prefix = "set-cookie:";
  TextArray items;
  for (const auto& line : headerLines) {
    if (LowerAscii936(line.substr(0, prefix.size())) != prefix) continue;
    size_t semicolon = line.find(';', prefix.size());
    if (semicolon == std::string::npos) continue;
    items.push_back(Trim(line.substr(prefix.size(), semicolon - prefix.size())));
  }
  return Join(items, "; ");
}

// New cookies come first, then old ones whose names the new list lacks; items ending "=deleted"
// are dropped and exact repeats removed. Old "a=1; b=2" with new "b=3" gives "b=3; a=1", stored
// into oldCookies and returned.
std::string MergeCookies(std::string& oldCookies, const std::string& newCookies) {
  std::string oldText = Trim(oldCookies);
  std::string newText = Trim(newCookies);
  // A closing ";" gets a space so the split at "; " leaves an empty last item, which CookieItems
  // drops.
  if (EndsWith(oldText, ";")) oldText += " ";
  if (EndsWith(newText, ";")) newText += " ";
  TextArray oldItems = CookieItems(oldText);
  TextArray merged = CookieItems(newText);
  TextArray newItems = merged;
  for (const auto& item : oldItems) {
    if (!HasCookieNamed(newItems, GetCookieName(item))) merged.push_back(item);
  }
  std::string joined;
  for (const auto& item : merged) {
    if (!EndsWith(item, "=deleted")) joined += item + "; ";
  }
  if (joined.size() >= 2) joined.resize(joined.size() - 2);
  oldCookies = RemoveDuplicateItems(joined, "; ", true);
  return oldCookies;
}

std::string GetCookieName(const std::string& item) { return Trim(item.substr(0, item.find('='))); }

bool HasCookieNamed(const TextArray& items, const std::string& name) {
  for (const auto& item : items) {
    if (GetCookieName(item) == name) return true;
  }
  return false;
}

// Without splitAtSeparator the text is split into characters and the kept ones are joined with the
// separator. The first occurrence of each item wins.
std::string RemoveDuplicateItems(const std::string& text, const std::string& separator, bool splitAtSeparator) {
  TextArray items;
  if (splitAtSeparator) {
    items = SplitText(text, separator);
  } else {
    SplitCharacters(text, items);
  }
  TextArray kept;
  for (const auto& item : items) {
    if (FindTextInArray(kept, item) == -1) kept.push_back(item);
  }
  return Join(kept, separator);
}

int SplitCharacters(const std::string& text, TextArray& characters) {
  characters.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // A byte of 129 or more starts a two-byte character, and CRLF is kept as one item; a lead byte
    // in the last position stays a single item.
    bool pair = (byte >= 129 || (byte == '\r' && text[i + 1] == '\n')) && i + 1 < text.size();
    characters.push_back(text.substr(i, pair ? 2 : 1));
    if (pair) ++i;
  }
  return static_cast<int>(characters.size());
}

int FindTextInArray(const TextArray& array, const std::string& text) {
  for (size_t i = 0; i < array.size(); ++i) {
    // The position counts from 1; -1 means not found.
    if (array[i] == text) return static_cast<int>(i) + 1;
  }
  return -1;
}

// Empty text gives no items. Otherwise empty items are kept: "a;;b;" split at ";" gives "a", "",
// "b" and "".
TextArray SplitText(const std::string& text, const std::string& separator) {
  TextArray items;
  if (text.empty()) return items;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    items.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  items.push_back(text.substr(start));
  return items;
}
