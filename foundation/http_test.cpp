/*
 * Tests the HTTP helpers and HttpRequest, first piece by piece and then end to end against a local
 * TestHttpServer whose handler decides each reply and which records every request it received. The
 * helper tests pin exact strings, such as header blocks byte for byte, URL parts and cookie
 * merges, so a change in formatting shows up here first. The request tests then check what
 * actually reached the server, what came back in the body, headers, status and cookie outputs, and
 * that a refused or malformed request sends nothing. HTTPS tests skip themselves when the test bed
 * cannot give an https address.
 */
#include "foundation/http.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_http_server.h"

namespace {

// Builds the string from the whole byte range, so zero bytes inside a body are kept and compared
// too.
std::string Text(const ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Method numbers 0 to 8 map to their names; 9 and -1 show that any number outside that range falls
// back to GET.
TEST(HttpHelpers, MethodNames) {
  struct Case {
    int method;
    std::string name;
  } cases[] = {{0, "GET"},     {1, "POST"},   {2, "HEAD"},    {3, "PUT"},  {4, "OPTIONS"}, {5, "DELETE"},
               {6, "TRACE"},   {7, "CONNECT"}, {8, "PATCH"},  {9, "GET"},  {-1, "GET"}};
  for (const auto& c : cases) EXPECT_EQ(HttpMethodName(c.method), c.name) << c.method;
}

TEST(HttpHelpers, UrlParts) {
  struct Case {
    std::string url, host, hostWithPort;
    int port;
    std::string path;
  } cases[] = {
      {"HTTPS://Host:8443/a?b=1", "host", "host:8443", 8443, "/a?b=1"},
      {"http://example.com", "example.com", "example.com", 80, "/"},
      {"example.com/x/Y.html", "example.com", "example.com", 80, "/x/Y.html"},
      {"https://example.com/", "example.com", "example.com", 443, "/"},
      {"http://127.0.0.1:8080/a/b?c=D&e=/f", "127.0.0.1", "127.0.0.1:8080", 8080, "/a/b?c=D&e=/f"},
      {"https://Ex.com:444", "ex.com", "ex.com:444", 444, "/"},
      {"http://h/p", "h", "h", 80, "/p"},
      {"HTTP://T/Q", "t", "t", 80, "/Q"},
      {"s/x", "s", "s", 80, "/x"},
  };
  for (const auto& c : cases) {
    // With keepPort false the port is always dropped; with true it appears only when the URL wrote
    // it.
    EXPECT_EQ(GetUrlHost(c.url, false), c.host) << c.url;
    EXPECT_EQ(GetUrlHost(c.url, true), c.hostWithPort) << c.url;
    EXPECT_EQ(GetUrlPort(c.url), c.port) << c.url;
    EXPECT_EQ(GetUrlPath(c.url), c.path) << c.url;
  }
}

// Each part of a header name that starts the name or follows a hyphen gets a capital first letter,
// so "x-my-header" becomes "X-My-Header". Names already in capitals stay as they are, and only the
// name changes, never the value. A line without a colon is dropped from the block, and an empty
// block stays empty.
TEST(HttpHelpers, NormaliseHeaderNames) {
  struct Case {
    std::string block, expected;
  } cases[] = {
      {"user-agent: x", "User-Agent: x"},
      {"content-type:a", "Content-Type:a"},
      {"ACCEPT: b", "ACCEPT: b"},
      {"x-my-header: v:w\r\nno colon here\r\nreferer: http://a/b", "X-My-Header: v:w\r\nReferer: http://a/b"},
      {"", ""},
      {"a-: 1", "A-: 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseHeaderNames(c.block), c.expected) << c.block;
}

// TextBetween returns the text between the first start marker found at or after the 1-based start
// position and the next end marker. For "[1][2][3]" from 3, position 3 is the first "]", so the
// "[" at 4 is found and "2" comes back. From 4 in "[1][2" no "]" follows, so the result is empty.
// With ignoreCase false, "user-agent:" does not match "User-Agent:".
TEST(HttpHelpers, TextPieces) {
  EXPECT_EQ(CapitaliseFirstLetter("abc"), "Abc");
  EXPECT_EQ(CapitaliseFirstLetter("1bc"), "1bc");
  EXPECT_EQ(CapitaliseFirstLetter(""), "");
  struct Case {
    std::string text, start, end;
    size_t from;
    bool ignoreCase;
    std::string expected;
  } cases[] = {
      {"User-Agent: x\r\nA: b\r\n", "user-agent:", "\r\n", 1, true, " x"},
      {"User-Agent: x\r\n", "user-agent:", "\r\n", 1, false, ""},
      {"a=\"v\" b=\"w\"", "b=#引号", "#引号", 1, false, "w"},
      {"[1][2][3]", "[", "]", 3, false, "2"},
      {"[1][2", "[", "]", 4, false, ""},
      {"no markers", "[", "]", 1, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.from, c.ignoreCase), c.expected) << c.text;
  }
  // Leading and trailing spaces are trimmed around the value, and later colons stay in it.
  EXPECT_EQ(TextAfterFirstColon("Name:  value: more "), "value: more");
  EXPECT_EQ(TextAfterFirstColon("no colon"), "");
}

// The agent is read from the caller's headers, trimmed, and the header name is matched without
// regard to case. When no such line is present the default agent is used.
TEST(HttpHelpers, UserAgent) {
  struct Case {
    std::string headers, agent;
  } cases[] = {
      {"", kDefaultUserAgent},
      {"Accept: x", kDefaultUserAgent},
      {"Accept: x\r\nuser-agent:  MyAgent/1.0 \r\nReferer: y", "MyAgent/1.0"},
      {"User-Agent:", ""},
      {"X: 1\r\nUser-Agent:", "1"},   // an empty agent falls back to the text after the first colon
  };
  for (const auto& c : cases) EXPECT_EQ(HttpUserAgent(c.headers), c.agent) << c.headers;
}

// With completeHeaders set, the defaults Accept, Referer (the request URL) and Accept-Language
// follow the caller's lines in that order. A POST also gets a form Content-Type unless the caller
// gave one. A caller's line with a default's name replaces that default in its place.
TEST(HttpHelpers, RequestHeadersByteForByte) {
  std::string cookies = "a=1; b=2";
  std::string cookieLine = "Cookie: s=1";
  std::string none;
  struct Case {
    std::string extra;
    int method;
    std::string* cookies;
    bool complete, normalise;
    std::string expected;
  } cases[] = {
      {"", 0, nullptr, true, true, "Accept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn"},
      {"", 1, nullptr, true, true,
       "Accept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n"
       "Content-Type: application/x-www-form-urlencoded"},
      {"content-type: text/json", 1, nullptr, true, true,
       "Content-Type: text/json\r\nAccept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn"},
      {"accept: text/html\r\nreferer: r\r\naccept-language: en", 0, nullptr, true, true,
       "Accept: text/html\r\nReferer: r\r\nAccept-Language: en"},
      {"X: 1\r\nbad line", 0, nullptr, false, true, "X: 1"},
      {"X: 1\r\nbad line", 0, nullptr, false, false, "X: 1\r\nbad line"},
      {"", 0, &cookies, false, true, "\r\nCookie: a=1; b=2"},
      {"X: 1", 0, &cookieLine, false, true, "X: 1\r\nCookie: s=1"},
      {"X: 1", 0, &none, false, true, "X: 1"},
  };
  for (const auto& c : cases) {
    HttpRequestOptions options;
    options.url = "http://h/p";
    options.extraHeaders = c.extra;
    options.method = c.method;
    // The cookie pointers point at locals of this test, so they stay valid for the whole loop.
    options.cookies = c.cookies;
    options.completeHeaders = c.complete;
    options.normaliseHeaderNames = c.normalise;
    EXPECT_EQ(HttpRequestHeaders(options), c.expected) << c.extra;
  }
}

// A plain HTTP proxy gets an "http=" prefix, so WinINet uses it only for http; for https the bare
// host:port is given. A SOCKS proxy is "SOCKS=" in both cases.
TEST(HttpHelpers, ProxyListAndFlags) {
  EXPECT_EQ(HttpProxyList("p:8", false, false), "http=p:8");
  EXPECT_EQ(HttpProxyList("p:8", false, true), "p:8");
  EXPECT_EQ(HttpProxyList("p:8", true, false), "SOCKS=p:8");
  EXPECT_EQ(HttpProxyList("p:8", true, true), "SOCKS=p:8");
  // Every request gets these two flags. The scheme is matched without regard to case, and given
  // cookies add NO_COOKIES, so WinINet's own cookie store stays out of the way.
  const DWORD base = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
  EXPECT_EQ(HttpRequestFlags("http://a/", false, false), base | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
  EXPECT_EQ(HttpRequestFlags("HTTPS://a/", true, true),
            base | INTERNET_FLAG_SECURE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT);
  const DWORD weakening = INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID |
                          INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP;
  // An https request must carry none of the flags that turn off certificate name or date checks or
  // that allow a redirect down to HTTP.
  EXPECT_EQ(HttpRequestFlags("https://a/", true, true) & weakening, 0u);
}

// Only lines whose name is exactly Set-Cookie, in any case, count; "X-Set-Cookie" does not. From
// each one the name=value before the first ";" is kept and trimmed, and the results are joined
// with "; ".
TEST(HttpHelpers, CookieLines) {
  TextArray lines = {"HTTP/1.1 200 OK", "Set-Cookie: b=3; path=/", "set-cookie:c=4;", "Set-Cookie: d=5",
                     "X-Set-Cookie: e=6; x", "SET-COOKIE:  f=6 ; Secure"};
  EXPECT_EQ(ParseSetCookieLines(lines), "b=3; c=4; f=6");
  EXPECT_EQ(ParseSetCookieLines({}), "");
}

TEST(HttpHelpers, MergeCookies) {
  struct Case {
    std::string oldCookies, newCookies, expected;
  } cases[] = {
      {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
      {"a=1; b=2", "a=deleted", "b=2"},
      {"a=1", "", "a=1"},
      {"", "x=1", "x=1"},
      {" a=1; ", "a=2", "a=2"},
      {"a=1; a=1", "b=1", "b=1; a=1"},
  };
  for (const auto& c : cases) {
    std::string variable = c.oldCookies;
    EXPECT_EQ(MergeCookies(variable, c.newCookies), c.expected) << c.oldCookies << " + " << c.newCookies;
    EXPECT_EQ(variable, c.expected);
  }
  // A cookie name is the trimmed text before "=", or the whole item when there is none;
  // HasCookieNamed compares names case-sensitively.
  EXPECT_EQ(GetCookieName(" sid = 9"), "sid");
  EXPECT_EQ(GetCookieName("flag"), "flag");
  EXPECT_TRUE(HasCookieNamed({"a=1", "sid=2"}, "sid"));
  EXPECT_FALSE(HasCookieNamed({"a=1", "sid=2"}, "SID"));
}

TEST(HttpHelpers, ItemsAndCharacters) {
  // The first occurrence of each item is kept in its original order. With splitAtSeparator false
  // the text is split into characters instead, and a multi-byte character counts as one.
  EXPECT_EQ(RemoveDuplicateItems("a; b; a; c; b", "; ", true), "a; b; c");
  EXPECT_EQ(RemoveDuplicateItems("aba中中", "", false), "ab中");
  TextArray characters;
  // CR LF counts as a single character while a lone CR stands alone; the return value is the
  // number of pieces, and the array is refilled on each call.
  EXPECT_EQ(SplitCharacters("a\r\nb中\r", characters), 5);
  EXPECT_EQ(characters, (TextArray{"a", "\r\n", "b", "中", "\r"}));
  EXPECT_EQ(SplitCharacters("", characters), 0);
  // Matching is case-sensitive, and no match gives -1.
  EXPECT_EQ(FindTextInArray({"x", "y", "y"}, "y"), 2);
  EXPECT_EQ(FindTextInArray({"x"}, "X"), -1);
}

// A CR LF between the caller's header lines is allowed. Any other CR or LF in the URL, in the
// headers or in the cookies makes the request unsafe, including a lone LF or a trailing CR.
TEST(HttpHelpers, LineEndsInCallerTextsAreRefused) {
  std::string badCookies = "a=1\r\nX-Injected: 1";
  std::string goodCookies = "a=1";
  struct Case {
    std::string url, headers;
    std::string* cookies;
    bool safe;
  } cases[] = {
      {"http://h/p", "A: 1\r\nB: 2", &goodCookies, true},
      {"http://h/p\r\nX-Injected: 1", "", nullptr, false},
      {"http://h/p\n", "", nullptr, false},
      {"http://h/p", "A: 1\nX-Injected: 1", nullptr, false},
      {"http://h/p", "A: 1\r", nullptr, false},
      {"http://h/p", "", &badCookies, false},
  };
  for (const auto& c : cases) {
    HttpRequestOptions options;
    options.url = c.url;
    options.extraHeaders = c.headers;
    options.cookies = c.cookies;
    EXPECT_EQ(IsSafeRequest(options), c.safe) << c.url << c.headers;
  }
}

// A plain GET with only a URL: the query, including non-ASCII text, reaches the request line, and
// the default headers are sent. Because cookies are left null, no Cookie header goes out. The
// response headers start with the status line and keep the server's own lines.
TEST(HttpRequest, DefaultGetSendsTheDefaultHeaders) {
  TestHttpServer server([](const ReceivedRequest&) { return Reply(200, "hello", "X-Test: 1\r\n"); });
  std::string url = server.Url("/path?q=1&中=2");
  std::string responseHeaders;
  HttpRequestOptions options;
  options.url = url;
  options.responseHeaders = &responseHeaders;
  EXPECT_EQ(Text(HttpRequest(options)), "hello");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine.substr(0, 11), "GET /path?q");
  EXPECT_EQ(requests[0].Header("Accept"), "*/*");
  EXPECT_EQ(requests[0].Header("Referer"), url);
  EXPECT_EQ(requests[0].Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(requests[0].Header("User-Agent"), kDefaultUserAgent);
  EXPECT_EQ(requests[0].Header("Cookie"), "");
  EXPECT_EQ(responseHeaders.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(responseHeaders.find("\r\nX-Test: 1\r\n"), std::string::npos);
}

// The echo handler answers with the request it got, so the body starts with the request line. HEAD
// gets no body, which is why only the recorded request line is checked for it.
TEST(HttpRequest, MethodsReachTheServer) {
  TestHttpServer server([](const ReceivedRequest& request) { return EchoRequest(request); });
  struct Case {
    int method;
    std::string sent;
  } cases[] = {{0, "GET"},     {1, "POST"},   {2, "HEAD"},  {3, "PUT"}, {4, "OPTIONS"},
               {5, "DELETE"},  {6, "TRACE"},  {8, "PATCH"}, {9, "GET"}, {-1, "GET"}};
  for (const auto& c : cases) {
    HttpRequestOptions options;
    options.url = server.Url("/m");
    options.method = c.method;
    ByteArray body = HttpRequest(options);
    std::string expectedStart = c.sent + " /m HTTP/1.1";
    if (c.sent == "HEAD") {
      EXPECT_TRUE(body.empty());
    } else {
      EXPECT_EQ(Text(body).substr(0, expectedStart.size()), expectedStart) << c.method;
    }
    EXPECT_EQ(server.Requests().back().requestLine, expectedStart);
  }
}

// bodyText goes out unchanged, with the form Content-Type added for POST. When bodyBytes is set it
// is sent instead of bodyText, with its zero bytes intact. A caller's content-type, in any case,
// replaces the form default.
TEST(HttpRequest, PostBodies) {
  TestHttpServer server([](const ReceivedRequest& request) { return EchoRequest(request); });
  HttpRequestOptions form;
  form.url = server.Url("/post");
  form.method = kPost;
  form.bodyText = "a=1&b=中文";
  HttpRequest(form);
  ReceivedRequest sent = server.Requests().back();
  EXPECT_EQ(sent.body, "a=1&b=中文");
  EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");

  HttpRequestOptions bytes;
  bytes.url = server.Url("/post");
  bytes.method = kPut;
  bytes.bodyText = "ignored when there are bytes";
  bytes.bodyBytes = {0, 1, 2, 0xFF, 0};
  bytes.extraHeaders = "content-type: application/octet-stream";
  HttpRequest(bytes);
  sent = server.Requests().back();
  EXPECT_EQ(sent.body, std::string("\0\1\2\xFF\0", 5));
  EXPECT_EQ(sent.Header("Content-Type"), "application/octet-stream");

  HttpRequestOptions json;
  json.url = server.Url("/post");
  json.method = kPost;
  json.bodyText = "{}";
  json.extraHeaders = "Content-Type: application/json";
  HttpRequest(json);
  EXPECT_EQ(server.Requests().back().Header("Content-Type"), "application/json");
}

// HttpUploadChunkSize is global. The body is 13,890 bytes (20 + 270 + 3,600 + 10,000), so at 1,000
// bytes a piece it goes out in 14 pieces, which must arrive whole and in order. The old size is
// restored before the checks so that later tests see it.
TEST(HttpRequest, LargeBodyGoesOutInPiecesInOrder) {
  TestHttpServer server([](const ReceivedRequest& request) { return Reply(200, std::to_string(request.body.size())); });
  std::string body;
  for (int i = 0; i < 3000; ++i) body += std::to_string(i) + ",";
  int saved = HttpUploadChunkSize;
  HttpUploadChunkSize = 1000;
  HttpRequestOptions options;
  options.url = server.Url("/upload");
  options.method = kPost;
  options.bodyText = body;
  std::string answer = Text(HttpRequest(options));
  HttpUploadChunkSize = saved;
  EXPECT_EQ(answer, std::to_string(body.size()));
  EXPECT_EQ(server.Requests().back().body, body);
}

// By default the 302 is followed to /to; with noRedirect the 302's own body and headers are
// returned.
TEST(HttpRequest, RedirectsFollowedOrNot) {
  TestHttpServer server([](const ReceivedRequest& request) {
    if (request.requestLine.find(" /from ") != std::string::npos) return Reply(302, "moved", "Location: /to\r\n");
    return Reply(200, "arrived");
  });
  HttpRequestOptions options;
  options.url = server.Url("/from");
  EXPECT_EQ(Text(HttpRequest(options)), "arrived");
  std::string headers;
  options.noRedirect = true;
  options.responseHeaders = &headers;
  EXPECT_EQ(Text(HttpRequest(options)), "moved");
  EXPECT_EQ(headers.substr(0, 12), "HTTP/1.1 302");
}

// The given cookies are sent unchanged. Both returnedCookies and the given string then receive the
// merge of the Set-Cookie lines with the given cookies, as in MergeCookies.
TEST(HttpRequest, CookiesSentReturnedAndMerged) {
  std::string setCookies;
  TestHttpServer server([&setCookies](const ReceivedRequest&) { return Reply(200, "ok", setCookies); });
  struct Case {
    std::string given, setLines, expected;
  } cases[] = {
      {"a=1; b=2", "Set-Cookie: b=3; path=/\r\nSet-Cookie: c=4; path=/\r\n", "b=3; c=4; a=1"},
      {"a=1; b=2", "Set-Cookie: a=deleted; path=/\r\n", "b=2"},
  };
  for (const auto& c : cases) {
    setCookies = c.setLines;
    std::string cookies = c.given, returned;
    HttpRequestOptions options;
    options.url = server.Url("/c");
    options.cookies = &cookies;
    options.returnedCookies = &returned;
    HttpRequest(options);
    EXPECT_EQ(server.Requests().back().Header("Cookie"), c.given);
    EXPECT_EQ(returned, c.expected);
    EXPECT_EQ(cookies, c.expected);
  }
  setCookies = "Set-Cookie: b=3; path=/\r\n";
  std::string cookies = "a=1", returned;
  HttpRequestOptions unmerged;
  unmerged.url = server.Url("/c");
  unmerged.cookies = &cookies;
  unmerged.returnedCookies = &returned;
  // Without merging, returnedCookies gets only the newly set cookies and the caller's cookie
  // string is left as it was.
  unmerged.mergeCookies = false;
  HttpRequest(unmerged);
  EXPECT_EQ(returned, "b=3");
  EXPECT_EQ(cookies, "a=1");
}

// There are 100 filler lines of about 75 bytes each, making a header block of about 7.5 KB, with
// the Set-Cookie line at the very end. Headers and cookies must both be read past whatever first
// buffer is used.
TEST(HttpRequest, HeaderBlockLargerThanTheBufferKeepsItsCookies) {
  std::string filler;
  for (int i = 0; i < 100; ++i) filler += "X-Filler-" + std::to_string(i) + ": " + std::string(60, 'f') + "\r\n";
  TestHttpServer server(
      [&filler](const ReceivedRequest&) { return Reply(200, "ok", filler + "Set-Cookie: s=9; path=/\r\n"); });
  std::string headers, returned;
  HttpRequestOptions options;
  options.url = server.Url("/big");
  options.responseHeaders = &headers;
  options.returnedCookies = &returned;
  EXPECT_EQ(Text(HttpRequest(options)), "ok");
  EXPECT_GT(headers.size(), 5000u);
  EXPECT_EQ(returned, "s=9");
}

// The target port refuses connections, so an answer can only come through the proxy. The proxy
// sees the absolute URL in its request line, as an HTTP proxy does.
TEST(HttpRequest, ThroughAnHttpProxy) {
  TestHttpServer proxy([](const ReceivedRequest&) { return Reply(200, "via proxy"); });
  std::string target = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/p?x=1";
  HttpRequestOptions options;
  options.url = target;
  options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(Text(HttpRequest(options)), "via proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "GET " + target + " HTTP/1.1");
}

TEST(HttpRequest, FailuresGiveEmptyBody) {
  // A request that cannot even be opened leaves every output alone.
  std::string headers = "before", returned = "before", cookies = "a=1";
  HttpRequestOptions options;
  // A URL with no host cannot be opened at all.
  options.url = "http://:80/";
  options.responseHeaders = &headers;
  options.returnedCookies = &returned;
  options.cookies = &cookies;
  EXPECT_TRUE(HttpRequest(options).empty());
  EXPECT_EQ(headers, "before");
  EXPECT_EQ(returned, "before");
  EXPECT_EQ(cookies, "a=1");
  // A refused connection only shows when the request is sent: no body and no new cookies.
  options.url = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/";
  EXPECT_TRUE(HttpRequest(options).empty());
  EXPECT_EQ(headers.find("HTTP/"), std::string::npos);
  EXPECT_EQ(cookies, "a=1");
}

// Each request carries a line end of its own, in the URL or in the headers, and is refused before
// anything is sent; the server records no request.
TEST(HttpRequest, InjectedLineEndsSendNothing) {
  TestHttpServer server([](const ReceivedRequest&) { return Reply(200, "ok"); });
  HttpRequestOptions options;
  options.url = server.Url("/a\r\nX-Injected: 1");
  EXPECT_TRUE(HttpRequest(options).empty());
  options.url = server.Url("/a");
  options.extraHeaders = "A: 1\nX-Injected: 1";
  EXPECT_TRUE(HttpRequest(options).empty());
  EXPECT_TRUE(server.Requests().empty());
}

// A caller's lower-case user-agent line replaces the default. It goes out exactly once, under the
// normalised name and with the caller's value.
TEST(HttpRequest, OwnUserAgentIsSentOnce) {
  TestHttpServer server([](const ReceivedRequest& request) { return EchoRequest(request); });
  HttpRequestOptions options;
  options.url = server.Url("/ua");
  options.extraHeaders = "user-agent: QingHe/2.5";
  HttpRequest(options);
  int agents = 0;
  for (const auto& line : server.Requests().back().HeaderLines()) {
    if (line.substr(0, 11) == "User-Agent:") ++agents;
  }
  EXPECT_EQ(agents, 1);
  EXPECT_EQ(server.Requests().back().Header("User-Agent"), "QingHe/2.5");
}

// HttpGetText stops at the first zero byte and keeps non-ASCII text whole; a refused connection
// gives an empty string.
TEST(HttpGetText, TextUpToTheFirstZeroByte) {
  TestHttpServer server([](const ReceivedRequest& request) {
    if (request.requestLine.find("/zero") != std::string::npos) return Reply(200, std::string("abc\0def", 7));
    return Reply(200, "中文回复");
  });
  EXPECT_EQ(HttpGetText(server.Url("/zero")), "abc");
  EXPECT_EQ(HttpGetText(server.Url("/text")), "中文回复");
  EXPECT_EQ(HttpGetText("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/"), "");
}

// The status comes back with the body; a request that never went out has status 0 and no body,
// and HttpGetText takes only a 2xx answer as a reply.
TEST(HttpRequest, StatusAndFailedSendAreReported) {
  TestHttpServer server([](const ReceivedRequest& request) {
    if (request.requestLine.find("/error") != std::string::npos) return Reply(500, "oops");
    return Reply(200, "fine");
  });
  struct Case {
    std::string url;
    int method;
    int status;
    std::string body;
  } cases[] = {
      {server.Url("/ok"), kGet, 200, "fine"},
      {server.Url("/error"), kGet, 500, "oops"},
      {server.Url("/ok"), kPost, 200, "fine"},
      {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", kGet, 0, ""},
      {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", kPost, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " " + HttpMethodName(c.method));
    // Starting at -1 shows that the status is always written, 0 when no answer came. A body is
    // given even for GET, so both methods run the same send path.
    int status = -1;
    HttpRequestOptions options;
    options.url = c.url;
    options.method = c.method;
    options.bodyText = "x=1";
    options.status = &status;
    EXPECT_EQ(Text(HttpRequest(options)), c.body);
    EXPECT_EQ(status, c.status);
  }
  EXPECT_EQ(HttpGetText(server.Url("/ok")), "fine");
  EXPECT_EQ(HttpGetText(server.Url("/error")), "");
}

// A POST over https to a trusted certificate arrives, with the https URL as its Referer. HttpsUrl
// with false gives an address whose certificate the system refuses, and the request count staying
// at 1 shows that nothing was sent.
TEST(HttpRequest, HttpsWithTrustedAndUntrustedCertificates) {
  TestHttpServer server([](const ReceivedRequest& request) { return Reply(200, "secure " + request.body); });
  std::string trusted = HttpsUrl(server, "/s");
  if (trusted.empty()) GTEST_SKIP() << "the test bed's TLS front does not run";
  HttpRequestOptions options;
  options.url = trusted;
  options.method = kPost;
  options.bodyText = "body";
  EXPECT_EQ(Text(HttpRequest(options)), "secure body");
  EXPECT_EQ(server.Requests().back().Header("Referer"), trusted);
  options.url = HttpsUrl(server, "/s", false);
  EXPECT_TRUE(HttpRequest(options).empty());   // the certificate is refused, nothing is sent
  EXPECT_EQ(server.Requests().size(), 1u);
}

// An answer to an https request that a redirect fetched over plain HTTP is none: Windows refuses
// such a redirect by default, Wine follows it. A redirect to another https address still works.
TEST(HttpRequest, RedirectFromHttpsDownToHttpGivesNoAnswer) {
  TestHttpServer plain([](const ReceivedRequest&) { return Reply(200, "plain"); });
  std::string secureTarget;   // set once the server runs; read by its handler afterwards
  TestHttpServer server([&plain, &secureTarget](const ReceivedRequest& request) {
    if (request.requestLine.find(" /down ") != std::string::npos) {
      return Reply(302, "moved", "Location: " + plain.Url("/x") + "\r\n");
    }
    if (request.requestLine.find(" /across ") != std::string::npos) {
      return Reply(302, "moved", "Location: " + secureTarget + "\r\n");
    }
    return Reply(200, "arrived");
  });
  // Set only after the server is built, so the handler's reference reads a filled value.
  secureTarget = HttpsUrl(server, "/to");
  std::string down = HttpsUrl(server, "/down");
  if (down.empty()) GTEST_SKIP() << "the test bed's TLS front does not run";
  EXPECT_EQ(HttpGetText(down), "");
  EXPECT_EQ(HttpGetText(HttpsUrl(server, "/across")), "arrived");
  EXPECT_EQ(HttpGetText(plain.Url("/x")), "plain");   // plain addresses asked for as such still work
  EXPECT_FALSE(IsHttpsAddress(plain.Url("/x")));
  EXPECT_TRUE(IsHttpsAddress(down));
}
