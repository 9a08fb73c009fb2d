/*
 * Runs a loopback HTTP server on a port the system picks. One acceptor thread polls the listener
 * with a 50 ms select so it notices stopping, and hands each connection to its own thread, which
 * reads one request, records it under the mutex and sends the handler's ScriptedResponse. Threads
 * reach State through a raw pointer that stays valid because the destructor joins the acceptor and
 * then every connection thread first.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/test_http_server.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "foundation/handles.h"

namespace {

SOCKET InvalidSocketValue() noexcept { return INVALID_SOCKET; }
using UniqueSocket = UniqueOwner<HandleTraits<SOCKET, InvalidSocketValue, closesocket>>;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Only spaces and tabs are trimmed; an all-blank text gives "".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

UniqueSocket ListenOnLoopback(int& port) {
  UniqueSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!listener) return listener;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof(address);
  // The zeroed port asks the system for a free one, which getsockname reads back into port; on any
  // failure an empty socket returns and port is left as it was.
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener.get(), SOMAXCONN) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return UniqueSocket();
  }
  port = ntohs(address.sin_port);
  return listener;
}

bool ReadRequest(SOCKET connection, ReceivedRequest& request) {
  std::string data;
  char buffer[4096];
  size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    int got = recv(connection, buffer, sizeof(buffer), 0);
    // Fails only when the connection ends or times out before the blank line that ends the head.
    if (got <= 0) return false;
    data.append(buffer, got);
  }
  request.head = data.substr(0, headEnd);
  request.requestLine = request.head.substr(0, request.head.find("\r\n"));
  std::string length = request.Header("Content-Length");
  size_t wanted = length.empty() ? 0 : std::stoul(length);
  // Bytes read past the blank line start the body; more is read up to Content-Length, and a body
  // cut short by the client still counts as a request.
  request.body = data.substr(headEnd + 4);
  while (request.body.size() < wanted) {
    int got = recv(connection, buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    request.body.append(buffer, got);
  }
  return true;
}

void SendAll(SOCKET connection, const char* data, size_t size) {
  while (size > 0) {
    int sent = send(connection, data, static_cast<int>(size), 0);
    if (sent <= 0) return;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
}

void SendResponse(SOCKET connection, const ScriptedResponse& response) {
  // For 10 bytes in pieces of 4, pieces go at 0, 4 and 8 (4, 4 and 2 bytes) with a pause before
  // the last two, and beforeLastPiece runs just before the piece at 8; a single-piece response
  // never calls it.
  size_t total = std::min(response.bytes.size(), response.dropAfter);
  size_t piece = response.pieceSize ? response.pieceSize : total;
  for (size_t at = 0; at < total; at += piece) {
    if (at > 0 && response.pauseMs) Sleep(static_cast<DWORD>(response.pauseMs));
    if (at > 0 && at + piece >= total && response.beforeLastPiece) response.beforeLastPiece();
    SendAll(connection, response.bytes.data() + at, std::min(piece, total - at));
  }
  if (response.dropAfter != std::string::npos) {
    // A reset, not an orderly end: the client must see a broken transfer.
    linger hard{1, 0};
    // Linger on with time 0 makes the close by UniqueSocket reset the connection.
    setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof(hard));
    return;
  }
  shutdown(connection, SD_SEND);
  // Read until the client closes, so that closing here never resets a response still in flight.
  DWORD timeoutMs = 2000;
  setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
  char drain[256];
  while (recv(connection, drain, sizeof(drain), 0) > 0) {
  }
}

}  // namespace

std::string ReceivedRequest::Header(const std::string& name) const {
  for (const auto& line : HeaderLines()) {
    size_t colon = line.find(':');
    // Names compare without regard to case; the first match wins and an absent header gives "".
    if (colon != std::string::npos && Lower(line.substr(0, colon)) == Lower(name)) {
      return Trim(line.substr(colon + 1));
    }
  }
  return "";
}

std::vector<std::string> ReceivedRequest::HeaderLines() const {
  std::vector<std::string> lines;
  // The first line is the request line and is skipped; head holds no final blank line, so the last
  // header runs to its end.
  size_t at = head.find("\r\n");
  while (at != std::string::npos) {
    size_t next = head.find("\r\n", at + 2);
    lines.push_back(head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2));
    at = next;
  }
  return lines;
}

ScriptedResponse Reply(int status, const std::string& body, const std::string& extraHeaderLines) {
  ScriptedResponse response;
  // Each extra header line must end with CRLF, since the blank line follows them directly.
  response.bytes = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n" +
                   "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
                   extraHeaderLines + "\r\n" + body;
  return response;
}

ScriptedResponse EchoRequest(const ReceivedRequest& request) {
  return Reply(200, request.head + "\r\n\r\n" + request.body, "Content-Type: text/plain\r\n");
}

struct TestHttpServer::State {
  Handler handler;
  WSADATA wsa{};
  bool started = false;
  UniqueSocket listener;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;
  std::vector<ReceivedRequest> requests;
  std::vector<std::thread> connections;

  void Serve(UniqueSocket connection) {
    // A client that connects and never sends must not keep the server from stopping.
    DWORD timeoutMs = 5000;
    setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
               sizeof(timeoutMs));
    ReceivedRequest request;
    if (!ReadRequest(connection.get(), request)) return;
    {
      std::lock_guard<std::mutex> lock(mutex);
      requests.push_back(request);
    }
    // The request is recorded before the handler runs, so Requests() sees it even while the
    // response is slow.
    SendResponse(connection.get(), handler(request));
  }

  void AcceptLoop() {
    while (!stopping) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(listener.get(), &readable);
      timeval wait{0, 50000};
      // The short timeout lets the loop recheck stopping; a failed or empty select just retries.
      if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
      UniqueSocket connection(accept(listener.get(), nullptr, nullptr));
      if (!connection) continue;
      std::lock_guard<std::mutex> lock(mutex);
      // The raw socket moves into the new thread, which owns it again and closes it when Serve
      // returns.
      connections.emplace_back([this, c = connection.release()]() mutable { Serve(UniqueSocket(c)); });
    }
  }
};

TestHttpServer::TestHttpServer(Handler handler) : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  state_->started = WSAStartup(MAKEWORD(2, 2), &state_->wsa) == 0;
  state_->listener = ListenOnLoopback(state_->port);
  if (state_->listener) state_->acceptor = std::thread([s = state_.get()] { s->AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  state_->stopping = true;
  if (state_->acceptor.joinable()) state_->acceptor.join();
  // Joined after the acceptor, so no thread is added while the list is walked.
  for (auto& connection : state_->connections) connection.join();
  state_->listener.reset();
  if (state_->started) WSACleanup();
}

int TestHttpServer::port() const { return state_->port; }

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + path;
}

std::vector<ReceivedRequest> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

std::string HttpsUrl(const TestHttpServer& backend, const std::string& path, bool trusted) {
  // The backend's port travels after "/~"; either variable unset or empty gives "".
  const char* port = getenv(trusted ? "QH_TEST_HTTPS_PORT" : "QH_TEST_HTTPS_UNTRUSTED_PORT");
  if (!port || !*port) return "";
  return "https://localhost:" + std::string(port) + "/~" + std::to_string(backend.port()) + path;
}

int RefusedPort() {
  WSADATA wsa;
  bool started = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  int port = 0;
  ListenOnLoopback(port);   // closed again at once: nothing listens there now
  if (started) WSACleanup();
  return port;
}
