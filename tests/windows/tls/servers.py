# SPDX-License-Identifier: Apache-2.0
"""Loopback servers for run_cases.sh that openssl s_server does not make.

    servers.py <port> <mode> [<certificate> <key>]

silent      accepts and never answers (a handshake that must time out)
plain       answers a request in plain HTTP and closes
tls-silent  completes the handshake and reads, but never answers
tls-count   reads a request with a Content-Length body and answers the number of body bytes,
            then closes the socket without a close_notify
tls13       TLS 1.3 alone, answering as tls-count
"""
import socket
import ssl
import sys
import time


def read_request(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = connection.recv(65536)
        if not piece:
            return data, 0
        data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":", 1)[1])
    while len(body) < length:
        piece = connection.recv(65536)
        if not piece:
            break
        body += piece
    return head, len(body)


def serve(connection, mode):
    if mode in ("silent", "tls-silent"):
        time.sleep(3600)
        return
    if mode == "plain":
        connection.recv(65536)
        connection.sendall(b"HTTP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
        return
    head, count = read_request(connection)
    reply = str(count).encode()
    connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(reply), reply))


def main():
    port, mode = int(sys.argv[1]), sys.argv[2]
    context = None
    if mode.startswith("tls"):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        if mode == "tls13":
            context.minimum_version = ssl.TLSVersion.TLSv1_3
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    while True:
        connection, _ = listener.accept()
        try:
            if context is not None:
                connection = context.wrap_socket(connection, server_side=True)
            serve(connection, mode)
        except (OSError, ssl.SSLError):
            pass
        finally:
            # Python's close sends no close_notify, as many servers end a reply.
            connection.close()

if __name__ == "__main__":
    main()
