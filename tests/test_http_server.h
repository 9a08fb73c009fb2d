// An HTTP server on 127.0.0.1 for tests: it listens on a port the system picks, answers each
// connection on its own thread with the response that the test's handler scripts, and records every
// request it received. Each connection carries one request and is closed after the response.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ReceivedRequest {
  std::string requestLine;   // "GET /a HTTP/1.1"
  std::string head;          // request line and header lines, CR LF separated, without the empty line
  std::string body;
  std::string Header(const std::string& name) const;   // the first header of that name (any case), trimmed
  std::vector<std::string> HeaderLines() const;          // the header lines in the order sent
};

struct ScriptedResponse {
  std::string bytes;                       // sent exactly as given (status line, headers, body)
  size_t dropAfter = std::string::npos;    // the connection is reset after this many bytes
  size_t pieceSize = 0;                    // when set, the bytes go out in pieces of this size...
  int pauseMs = 0;                         // ...with this pause between them
  std::function<void()> beforeLastPiece;   // when set, called (and waited for) before the last piece
};

// A complete response with Content-Length and "Connection: close".
ScriptedResponse Reply(int status, const std::string& body, const std::string& extraHeaderLines = "");
// Echoes the request: its head, an empty line, then its body.
ScriptedResponse EchoRequest(const ReceivedRequest& request);

class TestHttpServer {
 public:
  using Handler = std::function<ScriptedResponse(const ReceivedRequest&)>;
  explicit TestHttpServer(Handler handler);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const;
  std::string Url(const std::string& path = "/") const;   // "http://127.0.0.1:<port>" + path
  std::vector<ReceivedRequest> Requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// https://localhost:<port>/~<backend port><path>: the same request over HTTPS through the test bed's
// TLS front (tools/wine/tls.sh), whose certificate the test prefix trusts, or, with trusted false,
// one that nothing trusts. "" when the front does not run.
std::string HttpsUrl(const TestHttpServer& backend, const std::string& path, bool trusted = true);

// A local port that refuses connections (bound and closed again just before).
int RefusedPort();
