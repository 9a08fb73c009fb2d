/*
 * Runs HttpDownloadToFile and HttpDownloadToHandle against a local scripted HTTP server and checks
 * the result code, the file left behind, the progress calls and the request that was sent. Each
 * case gets its own TestFolder. Targets use a non-ASCII name with a space, so the path goes
 * through the ANSI-to-UTF-16 conversion. HTTPS cases are skipped when the test bed's TLS front
 * does not run.
 */
#include "foundation/download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "tests/test_folder.h"
#include "tests/test_http_server.h"

namespace {

struct Progress {
  uint32_t total, done, elapsed;
};

// Returns "<missing>" when the file cannot be opened, so expectations can tell an absent file from
// an empty one.
std::string ReadAll(const std::string& path) {
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr));
  if (!file) return "<missing>";
  std::string content;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) content.append(buffer, read);
  return content;
}

// Repeatable binary bytes from a fixed seed, so any change or truncation shows in a comparison.
std::string Binary(size_t size) {
  std::string bytes(size, '\0');
  unsigned value = 12345;
  for (auto& byte : bytes) {
    value = value * 1103515245u + 12345u;
    byte = static_cast<char>(value >> 16);
  }
  return bytes;
}

// Each piece of up to piece bytes becomes its hexadecimal length, CRLF, the data and CRLF, and a
// zero-length chunk ends the body. For example, 40000 bytes in 7000-byte pieces give five chunks
// headed 1b58 and one headed 1388.
std::string Chunked(const std::string& body, size_t piece) {
  std::string out;
  for (size_t at = 0; at < body.size(); at += piece) {
    std::string part = body.substr(at, piece);
    char size[16];
    wsprintfA(size, "%x", static_cast<unsigned>(part.size()));
    out += std::string(size) + "\r\n" + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

// Headers and body go out exactly as given, for responses built by hand.
ScriptedResponse Raw(const std::string& bytes) {
  ScriptedResponse response;
  response.bytes = bytes;
  return response;
}

}  // namespace

// A 204 succeeds because Transfer takes any 2xx status. A body shorter than Content-Length 50000
// fails, and the partial file is deleted. gzip encoding is refused before the file is made.
TEST(HttpDownloadToFile, ResponsesAndResults) {
  const std::string body = Binary(40000);
  struct Case {
    const char* name;
    ScriptedResponse response;
    int result;
    std::string file;   // "<missing>" when no file may be left
  } cases[] = {
      {"whole body", Reply(200, body), 0, body},
      {"no length", Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body), 0, body},
      {"empty body", Reply(200, ""), 0, ""},
      {"chunked",
       Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + Chunked(body, 7000)), 0,
       body},
      {"204", Reply(204, ""), 0, ""},
      {"404 page", Reply(404, "<html>not found</html>"), -1, "<missing>"},
      {"500 page", Reply(500, "oops"), -1, "<missing>"},
      {"short body", Raw("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\nConnection: close\r\n\r\n" + body), -1,
       "<missing>"},
      {"compressed", Reply(200, "\x1f\x8b\x08\x00", "Content-Encoding: gzip\r\n"), -1, "<missing>"},
      {"identity", Reply(200, "plain", "Content-Encoding: identity\r\n"), 0, "plain"},
  };
  for (auto& c : cases) {
    TestFolder folder;
    TestHttpServer server([&c](const ReceivedRequest&) { return c.response; });
    std::string target = folder / "下载 文件.bin";
    EXPECT_EQ(HttpDownloadToFile(server.Url("/f"), target), c.result) << c.name;
    EXPECT_EQ(ReadAll(target), c.file) << c.name;
  }
}

// Whether the cut shows as a read error or an early end, the result is -1 and the partial file is
// deleted.
TEST(HttpDownloadToFile, ConnectionDroppedMidBodyLeavesNoFile) {
  TestFolder folder;
  ScriptedResponse response = Reply(200, Binary(100000));
  response.dropAfter = 30000;
  TestHttpServer server([&response](const ReceivedRequest&) { return response; });
  std::string target = folder / "cut.bin";
  EXPECT_EQ(HttpDownloadToFile(server.Url("/cut"), target), -1);
  EXPECT_EQ(FileExists(target), 0);
}

// OpenDownload fails before the file is created, so nothing is left.
TEST(HttpDownloadToFile, RefusedConnectionCreatesNothing) {
  TestFolder folder;
  std::string target = folder / "refused.bin";
  EXPECT_EQ(HttpDownloadToFile("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x", target), -1);
  EXPECT_EQ(FileExists(target), 0);
}

// CREATE_ALWAYS truncates the older, longer file, so none of its 50000 bytes remain beside the
// three new ones.
TEST(HttpDownloadToFile, ExistingLongerFileIsReplaced) {
  TestFolder folder;
  std::string target = folder.Write("old.bin", std::string(50000, 'o'));
  TestHttpServer server([](const ReceivedRequest&) { return Reply(200, "new"); });
  EXPECT_EQ(HttpDownloadToFile(server.Url("/n"), target), 0);
  EXPECT_EQ(ReadAll(target), "new");
}

TEST(HttpDownloadToFile, ProgressAfterEveryChunk) {
  TestFolder folder;
  const std::string body = Binary(60000);
  struct Case {
    ScriptedResponse response;
    uint32_t total;
  } cases[] = {{Reply(200, body), 60000}, {Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body), 0}};
  for (auto& c : cases) {
    // Small pieces with pauses: reads come back shorter than the buffer, then fuller.
    c.response.pieceSize = 3000;
    c.response.pauseMs = 5;
    TestHttpServer server([&c](const ReceivedRequest&) { return c.response; });
    std::vector<Progress> calls;
    std::string target = folder / "progress.bin";
    ASSERT_EQ(HttpDownloadToFile(server.Url("/p"), target,
                                 [&calls](uint32_t total, uint32_t done, uint32_t elapsed) {
                                   calls.push_back({total, done, elapsed});
                                 }),
              0);
    EXPECT_EQ(ReadAll(target), body);
    // Each call covers at most 10240 bytes, so 60000 bytes need at least six calls.
    ASSERT_GE(calls.size(), 2u);
    uint32_t previous = 0;
    for (const auto& call : calls) {
      EXPECT_EQ(call.total, c.total);
      EXPECT_GT(call.done, previous);   // one call per chunk that was written, none for the final empty read
      EXPECT_LE(call.done - previous, 10240u);
      // Transfer reports 30 in place of 0 when no tick has passed.
      EXPECT_NE(call.elapsed, 0u);
      previous = call.done;
    }
    EXPECT_EQ(calls.back().done, body.size());
  }
}

// A caller who gives up on a download removes the file while it is still written; it is gone once
// the transfer ends.
TEST(HttpDownloadToFile, FileRemovedDuringTheTransferIsGoneAfterIt) {
  TestFolder folder;
  ScriptedResponse response = Reply(200, Binary(60000));
  response.pieceSize = 3000;
  response.pauseMs = 5;
  TestHttpServer server([&response](const ReceivedRequest&) { return response; });
  std::string target = folder / "given-up.bin";
  BOOL removed = FALSE;
  int calls = 0;
  // The first progress call deletes the file by path. FILE_SHARE_DELETE on the writing handle lets
  // that succeed, the writes go on, and the file vanishes when the handle closes.
  EXPECT_EQ(HttpDownloadToFile(server.Url("/g"), target,
                               [&](uint32_t, uint32_t, uint32_t) {
                                 if (calls++ == 0) removed = DeleteFileW(AsWide(AnsiToUtf16(target)));
                               }),
            0);
  EXPECT_TRUE(removed);
  EXPECT_GT(calls, 1);
  EXPECT_EQ(FileExists(target), 0);
}

// A zero-length body ends on the first read, before any write, so progress is never called.
TEST(HttpDownloadToFile, EmptyBodyCallsNoProgress) {
  TestFolder folder;
  TestHttpServer server([](const ReceivedRequest&) { return Reply(200, ""); });
  int calls = 0;
  std::string target = folder / "empty.bin";
  EXPECT_EQ(HttpDownloadToFile(server.Url("/e"), target, [&calls](uint32_t, uint32_t, uint32_t) { ++calls; }), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(ReadAll(target), "");
}

TEST(HttpDownloadToFile, RequestHeadersAndAgent) {
  TestFolder folder;
  TestHttpServer server([](const ReceivedRequest&) { return Reply(200, "x"); });
  ASSERT_EQ(HttpDownloadToFile(server.Url("/h?v=1"), folder / "h.bin"), 0);
  ASSERT_EQ(server.Requests().size(), 1u);
  const ReceivedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "GET /h?v=1 HTTP/1.1");
  EXPECT_EQ(request.Header("Accept"), "*/*");
  EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(request.Header("User-Agent"),
            "Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)");
  // The header block names no Accept-Encoding, so the server sees none.
  EXPECT_EQ(request.Header("Accept-Encoding"), "");
  std::string agent = DownloadAgentName();
  EXPECT_EQ(agent.substr(0, 5), "Agent");
  EXPECT_GT(agent.size(), 5u);
  // The agent name is "Agent" followed only by decimal digits from the tick count.
  EXPECT_EQ(agent.find_first_not_of("0123456789", 5), std::string::npos);
}

TEST(HttpDownloadToFile, LineEndsInTheAddressSendNothing) {
  TestFolder folder;
  TestHttpServer server([](const ReceivedRequest&) { return Reply(200, "x"); });
  // The address carries CRLF, which OpenDownload rejects before it opens a session, so no request
  // reaches the server and no file is made.
  EXPECT_EQ(HttpDownloadToFile(server.Url("/a\r\nX-Injected: 1"), folder / "i.bin"), -1);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(FileExists(folder / "i.bin"), 0);
}

TEST(HttpDownloadToFile, HttpsWithTrustedAndUntrustedCertificates) {
  TestFolder folder;
  const std::string body = Binary(30000);
  TestHttpServer server([&body](const ReceivedRequest&) { return Reply(200, body); });
  std::string trusted = HttpsUrl(server, "/pkg.zip");
  if (trusted.empty()) GTEST_SKIP() << "the test bed's TLS front does not run";
  EXPECT_EQ(HttpDownloadToFile(trusted, folder / "secure.zip"), 0);
  EXPECT_EQ(ReadAll(folder / "secure.zip"), body);
  // The address made with false must fail without reaching the request stage, which is why the
  // server counts exactly one request.
  EXPECT_EQ(HttpDownloadToFile(HttpsUrl(server, "/pkg.zip", false), folder / "untrusted.zip"), -1);
  EXPECT_EQ(FileExists(folder / "untrusted.zip"), 0);
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Into a file the caller made and holds: the whole body from where the file stood, and a redirect
// from https down to plain HTTP gives nothing.
TEST(HttpDownloadToHandle, WritesIntoTheHeldFileAndRefusesARedirectDownToHttp) {
  TestFolder folder;
  const std::string body = Binary(30000);
  TestHttpServer plain([&body](const ReceivedRequest&) { return Reply(200, body); });
  // /down answers with a 302 to the plain HTTP server. RedirectedFromHttps then drops the request,
  // so nothing is written and lastDone stays 0.
  TestHttpServer server([&](const ReceivedRequest& request) {
    if (request.requestLine.find(" /down ") != std::string::npos) {
      return Reply(302, "", "Location: " + plain.Url("/pkg.zip") + "\r\n");
    }
    return Reply(200, body);
  });
  std::string trusted = HttpsUrl(server, "/pkg.zip");
  if (trusted.empty()) GTEST_SKIP() << "the test bed's TLS front does not run";
  struct Case {
    std::string url;
    int result;
  } cases[] = {{trusted, 0}, {HttpsUrl(server, "/down"), -1}, {HttpsUrl(server, "/pkg.zip", false), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string path = folder / "held.zip";
    // CREATE_ALWAYS empties the held file for each case, so a failing case leaves an empty file
    // rather than none.
    UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    uint32_t lastDone = 0;
    EXPECT_EQ(HttpDownloadToHandle(c.url, file.get(), [&](uint32_t, uint32_t done, uint32_t) { lastDone = done; }),
              c.result);
    file.reset();
    EXPECT_EQ(ReadAll(path), c.result == 0 ? body : "");
    EXPECT_EQ(lastDone, c.result == 0 ? body.size() : 0u);
  }
}
