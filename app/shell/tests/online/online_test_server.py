#!/usr/bin/env python3
"""The online services' stand-in for tests: an HTTPS (or plain HTTP) server
on 127.0.0.1 at a port it picks, answering from a script and recording every
request it receives.

  online_test_server.py --script S.json --log L.jsonl --port-file P
                        [--cert C --key K | --plain]

The script is a list of rules {"method", "path", "status", "body" | "body_file",
"headers", "chunk", "chunk_delay", "cut_after", "short_by"}; a request takes the first
rule of its method and path not yet used, else the last one that matched.
"cut_after": read that many bytes of the request body, then drop the
connection without answering. "{HOST}" in a body or a header becomes the server's
127.0.0.1:port. Each request is appended to the log as one
JSON line {"method", "path", "query", "headers", "body" (base64)}.
"""
import argparse
import base64
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--plain", action="store_true")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        rules = json.load(f)
    used = set()
    lock = threading.Lock()

    def pick(method, path):
        with lock:
            last = None
            for i, rule in enumerate(rules):
                if rule.get("method", "GET") != method or rule.get("path") != path:
                    continue
                last = rule
                if i not in used:
                    used.add(i)
                    return rule
            return last

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def record(self, body):
            url = urllib.parse.urlsplit(self.path)
            entry = {"method": self.command, "path": url.path, "query": url.query,
                     "headers": {k.lower(): v for k, v in self.headers.items()},
                     "body": base64.b64encode(body).decode("ascii")}
            with lock, open(args.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")

        def answer(self):
            url = urllib.parse.urlsplit(self.path)
            rule = pick(self.command, url.path)
            length = int(self.headers.get("Content-Length") or 0)
            if rule and "cut_after" in rule:
                self.rfile.read(min(length, rule["cut_after"]))
                self.record(b"")
                self.close_connection = True
                self.connection.shutdown(2)
                return
            body = self.rfile.read(length) if length else b""
            self.record(body)
            if rule is None:
                rule = {"status": 404, "body": "not found"}
            if "body_file" in rule:
                with open(rule["body_file"], "rb") as f:
                    payload = f.read()
            else:
                payload = rule.get("body", "").encode("latin-1")
                payload = payload.replace(b"{HOST}", ("127.0.0.1:%d" % port).encode("ascii"))
            self.send_response(rule.get("status", 200))
            for name, value in rule.get("headers", {}).items():
                self.send_header(name, value.replace("{HOST}", "127.0.0.1:%d" % port))
            # "short_by": announce more bytes than are sent, then drop the line.
            short = rule.get("short_by", 0)
            self.send_header("Content-Length", str(len(payload) + short))
            self.end_headers()
            if self.command == "HEAD":
                return
            chunk = rule.get("chunk", 1 << 20)
            delay = rule.get("chunk_delay", 0)
            try:
                for start in range(0, len(payload), chunk):
                    self.wfile.write(payload[start:start + chunk])
                    self.wfile.flush()
                    if delay:
                        time.sleep(delay)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True
            if short:
                self.close_connection = True
                self.connection.shutdown(2)

        do_GET = do_HEAD = do_POST = answer

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    server.daemon_threads = True
    if not args.plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    temp = args.port_file + ".new"
    with open(temp, "w", encoding="ascii") as f:
        f.write(str(port))
    os.replace(temp, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
