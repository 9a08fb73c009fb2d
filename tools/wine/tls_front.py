#!/usr/bin/python3
"""HTTPS in front of the tests' own HTTP servers, on 127.0.0.1 only.

A request for https://localhost:PORT/~BACKEND/path is decrypted and passed on as /path to
http://127.0.0.1:BACKEND, and the backend's answer goes back encrypted until the backend closes
the connection (the test servers close after every response). Two listeners: one with a
certificate from the test bed's CA (trusted in the test prefix), one with a self-signed one.

  tls_front.py STATE   (reads STATE/tls/*.pem, writes STATE/tls/trusted-port and untrusted-port)
"""
import os
import socket
import ssl
import sys
import threading


def read_request(tls):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = tls.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        chunk = tls.recv(65536)
        if not chunk:
            break
        body += chunk
    return head, body


def handle(conn, context):
    try:
        tls = context.wrap_socket(conn, server_side=True)
    except (ssl.SSLError, OSError):
        conn.close()
        return
    try:
        request = read_request(tls)
        if request is None:
            return
        head, body = request
        line, _, rest = head.partition(b"\r\n")
        method, target, version = line.split(b" ", 2)
        if not target.startswith(b"/~"):
            return
        port, _, path = target[2:].partition(b"/")
        with socket.create_connection(("127.0.0.1", int(port))) as backend:
            backend.sendall(method + b" /" + path + b" " + version + b"\r\n" + rest + b"\r\n\r\n" + body)
            while True:
                chunk = backend.recv(65536)
                if not chunk:
                    break
                tls.sendall(chunk)
    except (ssl.SSLError, OSError, ValueError):
        pass
    finally:
        try:
            tls.close()
        except OSError:
            pass


def listen(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(64)

    def accept_loop():
        while True:
            conn, _ = sock.accept()
            threading.Thread(target=handle, args=(conn, context), daemon=True).start()

    threading.Thread(target=accept_loop, daemon=True).start()
    with open(os.path.join(folder, name + "-port.tmp"), "w") as f:
        f.write(str(sock.getsockname()[1]))
    os.replace(os.path.join(folder, name + "-port.tmp"), os.path.join(folder, name + "-port"))


def main():
    folder = os.path.join(sys.argv[1], "tls")
    listen(folder, "server")
    listen(folder, "untrusted")
    threading.Event().wait()


if __name__ == "__main__":
    main()
