/*
 * Sends pointer moves and button presses by one of two routes, chosen on each call: when
 * QH_TEST_POINTER_PORT names a port, as a text command over a loopback TCP connection to the bed's
 * pointer, otherwise through SendInput. Each bed command opens its own connection, writes one line
 * and reads until a newline, and succeeds only on the exact answer "ok". winsock2.h must come
 * before anything that pulls in windows.h, or the older winsock.h declarations clash with it.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "driver/pointer_input.h"

#include <cstdlib>
#include <string>

#include "foundation/handles.h"

namespace {

// A function rather than a constant, since the handle traits take the invalid value from a
// function.
SOCKET InvalidSocketValue() noexcept { return INVALID_SOCKET; }
using UniqueSocket = UniqueOwner<HandleTraits<SOCKET, InvalidSocketValue, closesocket>>;

// The bed pointer's port; 0 outside the bed.
int BedPointerPort() {
  // An unset or non-numeric variable gives 0, which selects the system input queue.
  const char* port = getenv("QH_TEST_POINTER_PORT");
  return port ? atoi(port) : 0;
}

// One command to the bed's pointer; true once the display has taken the input.
bool AskBedPointer(int port, const std::string& command) {
  // Winsock is started once per process on first use; a failure is remembered and every later call
  // fails at once.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return false;
  UniqueSocket connection(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!connection) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  if (connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
  std::string line = command + "\n";
  // A partial send counts as failure; nothing is retried.
  if (send(connection.get(), line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) {
    return false;
  }
  std::string answer;
  char buffer[64];
  while (answer.find('\n') == std::string::npos) {
    int got = recv(connection.get(), buffer, sizeof(buffer), 0);
    if (got <= 0) return false;
    answer.append(buffer, static_cast<size_t>(got));
  }
  // Any bytes beyond "ok\n", or any other answer, make the command fail.
  return answer == "ok\n";
}

bool SendMouseInput(DWORD flags, POINT screen = {}) {
  INPUT one{};
  one.type = INPUT_MOUSE;
  one.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_MOVE) {
    one.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
    // Absolute input is scaled to 0–65535 across the screen: on a 1920-pixel-wide screen, x 959
    // gives MulDiv(959, 65535, 1919) = 32750.
    one.mi.dx = MulDiv(screen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    one.mi.dy = MulDiv(screen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  return SendInput(1, &one, sizeof(one)) == 1;
}

}  // namespace

bool SendPointerMove(POINT screen) {
  if (int port = BedPointerPort()) {
    // The bed's virtual desktop fills the display from its corner: screen and display points agree.
    return AskBedPointer(port, "move " + std::to_string(screen.x) + " " + std::to_string(screen.y));
  }
  return SendMouseInput(MOUSEEVENTF_MOVE, screen);
}

bool SendPointerButton(bool left, bool down) {
  if (int port = BedPointerPort()) {
    return AskBedPointer(port, std::string(down ? "down " : "up ") + (left ? "left" : "right"));
  }
  DWORD flags = left ? (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP)
                     : (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP);
  // Without the move flag no coordinates are sent, so the button acts where the pointer already
  // is.
  return SendMouseInput(flags);
}
