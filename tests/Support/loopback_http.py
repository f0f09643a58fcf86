#!/usr/bin/env python3
"""A loopback HTTP server for tests, driven by a JSON route table.

    loopback_http.py --routes ROUTES.json [--log REQUESTS.jsonl] [--cert CERT --key KEY]
                     [--lifetime SECONDS]

Listens on 127.0.0.1 on a free port and prints the port as the first line of standard output.
Every request is appended to the request log as one JSON line: {"method", "path", "headers",
"body"} (the body as Latin-1 text, so every byte survives). The server exits when its standard
input closes, or after the lifetime (120 s by default).

The route table maps a path (without the query) to a reply; any method matches. Keys of a reply:
  status      the status code (default 200)
  body        the body text (UTF-8); "body_hex" gives raw bytes instead
  headers     extra response headers, {"Name": "value"}
  redirect    answer 302 with this Location
  echo        true: reply with JSON {"method", "path", "headers", "body"} of the request
  json        reply with this value as JSON (a token reply, say)
  truncate    announce the whole body's length but send only this many bytes, then close
  slow        seconds to wait between bytes of the body
  stall       true: send the status line and headers, then nothing
  oversize_mib  a body of this many MiB of 'x'
A path the table does not name answers 404.
"""

import argparse
import binascii
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time

LOG_LOCK = threading.Lock()


def load_routes(path):
    with open(path, "r", encoding="utf-8") as f:
        routes = json.load(f)
    if not isinstance(routes, dict):
        raise ValueError("the route table must be a JSON object")
    return routes


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    routes = {}
    log_path = None

    def log_message(self, fmt, *args):  # quiet: the request log is the record
        pass

    def _read_body(self):
        length = self.headers.get("Content-Length")
        if length is not None:
            try:
                return self.rfile.read(max(0, int(length)))
            except ValueError:
                return b""
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            out = b""
            while True:
                size_line = self.rfile.readline().strip()
                try:
                    size = int(size_line.split(b";")[0], 16)
                except ValueError:
                    return out
                if size == 0:
                    self.rfile.readline()
                    return out
                out += self.rfile.read(size)
                self.rfile.readline()
        return b""

    def _record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
        }
        if self.log_path:
            with LOG_LOCK, open(self.log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
        return entry

    def _send(self, status, body, headers=None, length=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()

    def _handle(self):
        request_body = self._read_body()
        entry = self._record(request_body)
        route = self.routes.get(self.path.split("?", 1)[0])
        if route is None:
            body = b"not found"
            self._send(404, body, {"Content-Type": "text/plain"})
            self.wfile.write(body)
            return
        status = int(route.get("status", 200))
        headers = dict(route.get("headers", {}))
        if "redirect" in route:
            headers["Location"] = route["redirect"]
            self._send(302, b"", headers)
            return
        if route.get("echo"):
            body = json.dumps(entry).encode("utf-8")
            headers.setdefault("Content-Type", "application/json")
        elif "json" in route:
            body = json.dumps(route["json"]).encode("utf-8")
            headers.setdefault("Content-Type", "application/json")
        elif "oversize_mib" in route:
            body = None
        elif "body_hex" in route:
            body = binascii.unhexlify(route["body_hex"])
        else:
            body = str(route.get("body", "")).encode("utf-8")

        if route.get("stall"):
            self._send(status, b"", headers, length=1 << 20)
            self.wfile.flush()
            time.sleep(3600)
            return
        if body is None:
            size = int(route["oversize_mib"]) << 20
            self._send(status, b"", headers, length=size)
            chunk = b"x" * 65536
            sent = 0
            while sent < size:
                piece = chunk[: size - sent]
                self.wfile.write(piece)
                sent += len(piece)
            return
        if "truncate" in route:
            self._send(status, body, headers)
            self.wfile.write(body[: int(route["truncate"])])
            self.wfile.flush()
            self.close_connection = True
            return
        self._send(status, body, headers)
        delay = float(route.get("slow", 0))
        if delay > 0:
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(delay)
        else:
            self.wfile.write(body)

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = do_OPTIONS = _handle


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args(argv)

    Handler.routes = load_routes(args.routes)
    Handler.log_path = args.log
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)

    threading.Thread(target=server.serve_forever, daemon=True).start()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except (OSError, ValueError):
            pass
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main(sys.argv[1:])
