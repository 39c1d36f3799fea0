#!/usr/bin/env python3
"""The tests' HTTP(S) server: serves the files under a folder on 127.0.0.1.

usage: python3 http_test_server.py --root DIR --port-file FILE [--gzip-under PREFIX]...
           [--fail-once PATH]... [--not-found-containing TEXT] [--tls CERT KEY]
           [--request-log FILE] [--max-seconds N] [--redirect PATH TARGET]...
           [--closed-port-file FILE]

Answers GET only (other methods: 501), with the file under DIR that the URL's path names (no
folder listings; a path that is no file under DIR, or leads out of it, is 404). Files are read
when asked for, so they may be written after the server started. Keeps connections open
(HTTP/1.1). Binds 127.0.0.1 on a port of the system's choosing and writes that port to FILE
(through FILE.tmp, renamed, so a reader sees it whole), then to standard output as one line.

  --gzip-under PREFIX      paths that begin with PREFIX are sent gzip-compressed, with
                           Content-Encoding: gzip, whatever the request accepts
  --fail-once PATH         the first GET of PATH answers 503 with Retry-After: 0
  --not-found-containing TEXT  paths that contain TEXT answer 404 (".p/": partial tiles no
                           longer served)
  --tls CERT KEY           HTTPS with that certificate chain and key (PEM files)
  --request-log FILE       appends one line "STATUS PATH" per request, flushed
  --max-seconds N          ends after N seconds (default 300); it also ends when its standard
                           input reaches its end, so a starter keeps that open (a pipe, a
                           FIFO; a shell's background job reads /dev/null unless redirected)
  --redirect PATH TARGET   GET PATH answers 302 with Location: TARGET
  --closed-port-file FILE  also holds a port on 127.0.0.1 bound but not listening, where every
                           connection is refused, and writes it to FILE as the port

PATH and PREFIX are URL paths, as requests give them before any "?"; a leading "/" may be left
out.
"""

import argparse
import gzip
import http.server
import os
import socket
import ssl
import sys
import threading
import urllib.parse


def url_path(text):
    return text if text.startswith("/") else "/" + text


def write_port(file, port):
    temporary = file + ".tmp"
    with open(temporary, "w", encoding="ascii") as out:
        out.write(f"{port}\n")
    os.replace(temporary, file)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, a kept connection waits for
    # the client's delayed acknowledgement on every response.
    disable_nagle_algorithm = True

    def version_string(self):
        return "http_test_server"

    def setup(self):
        # The TLS handshake in the request's own thread, so one client cannot hold up the rest.
        if self.server.tls is not None:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def do_GET(self):
        settings = self.server.settings
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path in settings.redirects:
            self.answer(302, b"moved\n", [("Location", settings.redirects[path])])
            return
        with self.server.lock:
            fails = path in self.server.failing
            self.server.failing.discard(path)
        if fails:
            self.answer(503, b"try again\n", [("Retry-After", "0")])
            return
        if settings.not_found_containing is not None and settings.not_found_containing in path:
            self.answer(404, b"not served\n")
            return
        root = self.server.root
        file = os.path.realpath(os.path.join(root, path.lstrip("/")))
        if "\0" in path or os.path.commonpath([root, file]) != root or not os.path.isfile(file):
            self.answer(404, b"not found\n")
            return
        with open(file, "rb") as source:
            body = source.read()
        headers = []
        if any(path.startswith(prefix) for prefix in settings.gzip_under):
            # The fastest level: the server is timed in the benchmarks, with the client.
            body = gzip.compress(body, compresslevel=1, mtime=0)
            headers.append(("Content-Encoding", "gzip"))
        self.answer(200, body, headers)

    def answer(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def log_request(self, code="-", size="-"):
        log = self.server.request_log
        if log is None:
            return
        with self.server.lock:
            log.write(f"{int(code)} {self.path}\n")
            log.flush()

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # The default backlog of 5 drops the connections of a client that opens more at once, and
    # the client's system sends them again only a second later.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # A client that leaves or refuses the certificate is part of the tests.
        pass


def main():
    parser = argparse.ArgumentParser(description="The tests' HTTP(S) server.")
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--gzip-under", action="append", default=[], type=url_path)
    parser.add_argument("--fail-once", action="append", default=[], type=url_path)
    parser.add_argument("--not-found-containing")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--request-log")
    parser.add_argument("--max-seconds", type=float, default=300)
    parser.add_argument("--redirect", nargs=2, action="append", default=[],
                        metavar=("PATH", "TARGET"))
    parser.add_argument("--closed-port-file")
    settings = parser.parse_args()
    settings.redirects = {url_path(path): target for path, target in settings.redirect}

    server = Server(("127.0.0.1", 0), Handler)
    server.settings = settings
    server.root = os.path.realpath(settings.root)
    server.lock = threading.Lock()
    server.failing = set(settings.fail_once)
    server.request_log = None
    if settings.request_log is not None:
        server.request_log = open(settings.request_log, "a", encoding="utf-8")
    server.tls = None
    if settings.tls is not None:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(*settings.tls)

    closed = None
    if settings.closed_port_file is not None:
        # Bound, so no other program takes the port; not listening, so connections are refused.
        closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        closed.bind(("127.0.0.1", 0))
        write_port(settings.closed_port_file, closed.getsockname()[1])

    port = server.server_address[1]
    write_port(settings.port_file, port)
    serving = threading.Thread(target=server.serve_forever, daemon=True)
    serving.start()
    print(port, flush=True)

    ended = threading.Event()

    def watch_input():
        try:
            while sys.stdin.buffer.read(65536):
                pass
        finally:
            ended.set()

    threading.Thread(target=watch_input, daemon=True).start()
    ended.wait(settings.max_seconds)
    server.shutdown()
    server.server_close()
    if closed is not None:
        closed.close()


if __name__ == "__main__":
    main()
