#!/usr/bin/env python3
"""The test bed's pointer: moves and presses the display's own pointer through the XTest extension,
for test drivers inside Wine.    pointer.py STATE

Wine moves the display's pointer after a move sent into its input queue only when no other client
holds a pointer grab (a window being moved holds one), and never again for a position it already
has; the display then keeps the old place and Wine takes it back at the next look or the next
window change. Input given to the display itself is taken by every process as a user's hand is.

Listens on 127.0.0.1 (the port goes into STATE/pointer-port), one command a connection:
  move X Y      the pointer to the screen point
  down BUTTON   left or right pressed where the pointer is
  up BUTTON     released
Answers "ok" once the display has taken the input, else "error ...".
"""
import ctypes
import os
import socket
import sys

BUTTONS = {"left": 1, "right": 3}


class Display:
    def __init__(self, name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + name)
        numbers = [ctypes.c_int() for _ in range(4)]
        if not self.xtst.XTestQueryExtension(self.display, *[ctypes.byref(n) for n in numbers]):
            raise RuntimeError("the display has no XTest extension")

    def run(self, words):
        if len(words) == 3 and words[0] == "move":
            ok = self.xtst.XTestFakeMotionEvent(self.display, -1, int(words[1]), int(words[2]), 0)
        elif len(words) == 2 and words[0] in ("down", "up") and words[1] in BUTTONS:
            ok = self.xtst.XTestFakeButtonEvent(self.display, BUTTONS[words[1]], words[0] == "down", 0)
        else:
            return "error unknown command"
        # The answer waits until the display has handled the input, so that the caller's next look
        # (and every window's events) come after it.
        self.x11.XSync(self.display, 0)
        return "ok" if ok else "error refused"


def main():
    state = sys.argv[1]
    with open(os.path.join(state, "display")) as f:
        name = f.read().strip()
    display = Display(name if ":" in name else ":" + name)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    port_file = os.path.join(state, "pointer-port")
    with open(port_file + ".new", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(port_file + ".new", port_file)
    while True:
        connection, _ = listener.accept()
        with connection:
            # A driver that stops half-way must not hold up the next one.
            connection.settimeout(5)
            try:
                data = b""
                while not data.endswith(b"\n") and len(data) < 256:
                    piece = connection.recv(256)
                    if not piece:
                        break
                    data += piece
                try:
                    answer = display.run(data.decode("ascii").split())
                except ValueError:
                    answer = "error bad number"
                connection.sendall((answer + "\n").encode())
            except OSError:
                pass


if __name__ == "__main__":
    main()
