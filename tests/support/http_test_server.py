#!/usr/bin/env python3
"""The tests' HTTP(S) server: serves the files under a folder on 127.0.0.1.

usage: python3 http_test_server.py --root DIR --port-file FILE [--gzip-under PREFIX]...
           [--fail-once PATH]... [--not-found-containing TEXT] [--tls CERT KEY]
           [--request-log FILE] [--max-seconds N] [--redirect PATH TARGET]...
           [--closed-port-file FILE] [--cut-short-under PREFIX]... [--gzip-cut-under PREFIX]...
           [--html-under PREFIX]... [--basic-auth PREFIX USER:PASSWORD]...
           [--large-under PREFIX SIZE]... [--outage DOWN UNAVAILABLE]
           [--rfc6962 PREFIX]... [--rfc6962-cap N] [--rfc6962-fault FAULT] [--rfc6962-tiles]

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

Hostile and failing answers, every time they are asked for:
  --cut-short-under PREFIX  the file with the Content-Length of the whole, but only its first
                           half sent before the connection is closed
  --gzip-cut-under PREFIX  the file gzip-compressed, with Content-Encoding: gzip, cut after half
                           the compressed octets, with a Content-Length of what is sent
  --html-under PREFIX      status 200, Content-Type text/html and an HTML page, whatever is asked
  --basic-auth PREFIX USER:PASSWORD  401 unless the request has HTTP Basic credentials USER and
                           PASSWORD
  --large-under PREFIX SIZE  status 200 and SIZE zero octets, whatever is asked
  --outage DOWN UNAVAILABLE  the port is bound but not listening (every connection refused) for
                           DOWN seconds after the start, then every request answers 503 (no
                           Retry-After) for UNAVAILABLE seconds more

RFC 6962 logs, their answers computed from a static-ct-api log's files (rfc6962_answers.py):
  --rfc6962 PREFIX         PREFIX/ct/v1/get-sth, get-entries, get-proof-by-hash,
                           get-entry-and-proof and get-sth-consistency answer for the log whose
                           files stand under PREFIX in DIR, its tree the one of its checkpoint
  --rfc6962-cap N          get-entries answers at most N entries (default 1000)
  --rfc6962-fault FAULT    every such log answers so: tampered-entry (the first entry of each
                           get-entries answer with one octet of its certificate changed),
                           wrong-path and wrong-consistency (the last node of each proof
                           changed), extra-entry (one entry more than asked), no-entries,
                           no-entry-and-proof (get-entry-and-proof not served: 404),
                           tampered-tile (with --rfc6962-tiles: data tile 001, full or partial,
                           its first entry's timestamp changed by one; get-entries unchanged)
  --rfc6962-tiles          such logs serve their data tiles (PREFIX/tile/data/...) too; without
                           it those paths answer 404, and the logs are read through get-entries
PATH and PREFIX are URL paths, as requests give them before any "?"; a leading "/" may be left
out.
"""

import argparse
import base64
import gzip
import http.server
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

import rfc6962_answers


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
        if time.monotonic() < self.server.unavailable_until:
            self.answer(503, b"unavailable\n")
            return
        for prefix in settings.rfc6962:
            if path.startswith(prefix + "/ct/v1/"):
                self.answer_rfc6962(prefix, path[len(prefix + "/ct/v1/"):])
                return
        for prefix, credentials in settings.basic_auth:
            if path.startswith(prefix):
                wanted = "Basic " + base64.b64encode(credentials.encode()).decode()
                if self.headers.get("Authorization") != wanted:
                    self.answer(401, b"who are you?\n",
                                [("WWW-Authenticate", 'Basic realm="test"')])
                    return
        if any(path.startswith(prefix) for prefix in settings.html_under):
            self.answer(200, b"<!DOCTYPE html>\n<html><body>Not found</body></html>\n",
                        content_type="text/html; charset=utf-8")
            return
        for prefix, size in settings.large_under:
            if path.startswith(prefix):
                self.answer(200, self.server.zeros(int(size)))
                return
        if path in settings.redirects:
            self.answer(302, b"moved\n", [("Location", settings.redirects[path])])
            return
        with self.server.lock:
            fails = path in self.server.failing
            self.server.failing.discard(path)
        if fails:
            self.answer(503, b"try again\n", [("Retry-After", "0")])
            return
        data_tile = any(path.startswith(prefix + "/tile/data/") for prefix in settings.rfc6962)
        if data_tile and not settings.rfc6962_tiles:
            self.answer(404, b"not served\n")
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
        if (data_tile and settings.rfc6962_fault == "tampered-tile" and
                (path.endswith("/tile/data/001") or "/tile/data/001.p/" in path)):
            # The first entry's timestamp (its first 8 octets): the tile still reads, its leaf
            # hash no longer matches.
            body = body[:7] + bytes([body[7] ^ 1]) + body[8:]
        if any(path.startswith(prefix) for prefix in settings.gzip_cut_under):
            body = gzip.compress(body, mtime=0)
            self.answer(200, body[:len(body) // 2], [("Content-Encoding", "gzip")])
            return
        if any(path.startswith(prefix) for prefix in settings.cut_short_under):
            self.answer(200, body, sent=len(body) // 2)
            return
        if any(path.startswith(prefix) for prefix in settings.gzip_under):
            # The fastest level: the server is timed in the benchmarks, with the client.
            body = gzip.compress(body, compresslevel=1, mtime=0)
            headers.append(("Content-Encoding", "gzip"))
        self.answer(200, body, headers)

    def answer_rfc6962(self, prefix, endpoint):
        server = self.server
        with server.lock:
            log = server.rfc6962_logs.get(prefix)
            if log is None:
                folder = os.path.join(server.root, prefix.lstrip("/"))
                log = rfc6962_answers.Rfc6962Log(folder, os.path.join(folder, "checkpoint"),
                                                 server.settings.rfc6962_cap,
                                                 server.settings.rfc6962_fault)
                server.rfc6962_logs[prefix] = log
            status, body = log.answer(endpoint, urllib.parse.urlsplit(self.path).query)
        self.answer(status, rfc6962_answers.encoded(body), content_type="application/json")

    def answer(self, status, body, headers=(), content_type="application/octet-stream",
               sent=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if sent is None:
            self.wfile.write(body)
            return
        # Part of the body, then the connection ends.
        self.wfile.write(body[:sent])
        self.wfile.flush()
        self.close_connection = True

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
    unavailable_until = 0.0
    zero_octets = b""

    def zeros(self, size):
        # One body shared by every answer of the size, made once.
        with self.lock:
            if len(self.zero_octets) != size:
                self.zero_octets = bytes(size)
            return self.zero_octets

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
    parser.add_argument("--cut-short-under", action="append", default=[], type=url_path)
    parser.add_argument("--gzip-cut-under", action="append", default=[], type=url_path)
    parser.add_argument("--html-under", action="append", default=[], type=url_path)
    parser.add_argument("--basic-auth", nargs=2, action="append", default=[],
                        metavar=("PREFIX", "USER:PASSWORD"))
    parser.add_argument("--large-under", nargs=2, action="append", default=[],
                        metavar=("PREFIX", "SIZE"))
    parser.add_argument("--outage", nargs=2, type=float, metavar=("DOWN", "UNAVAILABLE"))
    parser.add_argument("--rfc6962", action="append", default=[],
                        type=lambda text: url_path(text).rstrip("/"))
    parser.add_argument("--rfc6962-cap", type=int, default=1000)
    parser.add_argument("--rfc6962-fault", choices=rfc6962_answers.FAULTS)
    parser.add_argument("--rfc6962-tiles", action="store_true")
    settings = parser.parse_args()
    settings.redirects = {url_path(path): target for path, target in settings.redirect}
    settings.basic_auth = [(url_path(prefix), credentials)
                           for prefix, credentials in settings.basic_auth]
    settings.large_under = [(url_path(prefix), size) for prefix, size in settings.large_under]

    # During an outage the port is bound, so that no other program takes it, and listens only
    # when the outage's first part ends.
    server = Server(("127.0.0.1", 0), Handler, bind_and_activate=settings.outage is None)
    if settings.outage is not None:
        server.server_bind()
    server.settings = settings
    server.root = os.path.realpath(settings.root)
    server.lock = threading.Lock()
    server.failing = set(settings.fail_once)
    server.rfc6962_logs = {}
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
    ended = threading.Event()

    serving_started = threading.Event()

    def serve():
        if settings.outage is not None:
            down, unavailable = settings.outage
            if ended.wait(down):
                return
            server.unavailable_until = time.monotonic() + unavailable
            server.server_activate()
        serving_started.set()
        server.serve_forever()

    serving = threading.Thread(target=serve, daemon=True)
    serving.start()
    print(port, flush=True)

    def watch_input():
        try:
            while sys.stdin.buffer.read(65536):
                pass
        finally:
            ended.set()

    threading.Thread(target=watch_input, daemon=True).start()
    ended.wait(settings.max_seconds)
    ended.set()
    # shutdown() waits for serve_forever(), which an outage may not have begun.
    if serving_started.is_set():
        server.shutdown()
    server.server_close()
    if closed is not None:
        closed.close()


if __name__ == "__main__":
    main()
