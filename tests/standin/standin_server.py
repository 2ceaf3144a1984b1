#!/usr/bin/python3
"""Stand-in for the hosted Tallygrove application, served over TLS on loopback.

The integration tests point the desktop program at this server and read back what the page saw
through the JSON-lines log: one line per GET request and one per report the page POSTs to /report.
"""

import argparse
import errno
import http.server
import json
import mimetypes
import pathlib
import secrets
import signal
import socket
import ssl
import sys
import threading
import time
import urllib.parse

SITE_DIR = pathlib.Path(__file__).resolve().parent / "site"

# Paths without an extension name the pages the tests ask for; everything else is a file in SITE_DIR.
PAGES = {
    "/": "index.html",
    "/set-cookie": "set-cookie.html",
    "/report-page": "report-page.html",
}

VISIT_COOKIE = "tallygrove_visit"
# The exit code when the port is taken: the caller may wait for it and try again, which it should
# not do for any other failure.
PORT_TAKEN_EXIT = 75
MAX_REPORT_BYTES = 1 << 20
MAX_AWAY_SECONDS = 120


class JsonLinesLog:
    """Appends one JSON object per line and flushes it at once, because tests poll the file."""

    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8")
        self._file_lock = threading.Lock()

    def write(self, record):
        line = json.dumps(record, sort_keys=True) + "\n"
        with self._file_lock:
            self._file.write(line)
            self._file.flush()

    def close(self):
        with self._file_lock:
            self._file.close()


def has_cookie(cookie_header, name):
    if not cookie_header:
        return False
    return any(part.strip().split("=", 1)[0] == name for part in cookie_header.split(";"))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TallygroveStandin/1"
    # A browser keeps idle connections open; this bounds how long a handler thread waits on one.
    timeout = 60

    def log_message(self, format, *args):
        # The JSON log is the record; the default stderr chatter would only bury real errors.
        pass

    def do_GET(self):
        cookie_header = self.headers.get("Cookie")
        self.server.log.write({
            "time": time.time(),
            "request": self.path,
            "cookie_header": cookie_header,
            "accept_language": self.headers.get("Accept-Language"),
        })
        path = urllib.parse.urlsplit(self.path).path
        if path == "/redirect":
            # A server redirect, for tests of where a window may be sent without the page's doing.
            target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("to", [""])[0]
            if not target.startswith("https://"):
                self._send(400, b"redirect needs ?to=https://...\n", "text/plain; charset=utf-8")
                return
            self._send(302, b"", None, [("Location", target)])
            return
        if path.startswith("/download"):
            self._send_download(urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query))
            return
        file = self._site_file(path)
        if file is None:
            self._send(404, b"not found\n", "text/plain; charset=utf-8")
            return
        extra = []
        if path == "/" and not has_cookie(cookie_header, VISIT_COOKIE):
            extra.append((
                "Set-Cookie",
                f"{VISIT_COOKIE}={secrets.token_hex(16)}; Max-Age=31536000; Path=/; Secure; SameSite=Lax",
            ))
        content_type = mimetypes.guess_type(file.name)[0] or "application/octet-stream"
        if content_type.startswith("text/") or content_type.endswith("javascript"):
            content_type += "; charset=utf-8"
        body = file.read_bytes()
        if path == "/" and self.server.accept_drops:
            # The program always opens "/", so this switch cannot travel in the address.
            body = body.replace(b"<html ", b"<html data-accept-drops ", 1)
        self._send(200, body, content_type, extra)

    def do_POST(self):
        if urllib.parse.urlsplit(self.path).path == "/go-away" and self.server.ports.go_away_allowed:
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            seconds = min(float(query.get("seconds", ["20"])[0]), MAX_AWAY_SECONDS)
            self.server.log.write({"time": time.time(), "going_away_for": seconds})
            self._send(204, b"", None)
            self.server.ports.go_away(seconds)
            return
        if urllib.parse.urlsplit(self.path).path != "/report":
            self._send(404, b"not found\n", "text/plain; charset=utf-8")
            return
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_REPORT_BYTES:
            self._send(413, b"too large\n", "text/plain; charset=utf-8")
            return
        body = self.rfile.read(length)
        try:
            client = json.loads(body)
        except ValueError:
            self._send(400, b"bad json\n", "text/plain; charset=utf-8")
            return
        self.server.log.write({
            "time": time.time(),
            "client": client,
            "cookie_header": self.headers.get("Cookie"),
            "user_agent": self.headers.get("User-Agent"),
        })
        self._send(204, b"", None)

    def _send_download(self, query):
        """A file to download. name: sent as an attachment under that name (else the address names
        it); type: its content type; size: its length; mark: a text its bytes repeat, so that two
        downloads of one name can be told apart; cut=1: the connection drops half way; hold=1:
        half is sent, and the rest never comes while the server runs."""
        def one(key, default=None):
            return query.get(key, [default])[0]
        size = int(one("size", "65536"))
        mark = (one("mark", "tallygrove") + "\n").encode()
        body = (mark * (size // len(mark) + 1))[:size]
        self.send_response(200)
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Type", one("type", "application/octet-stream"))
        name = one("name")
        if name:
            self.send_header("Content-Disposition", f'attachment; filename="{name}"')
        self.send_header("Content-Length", str(size))
        self.end_headers()
        if one("cut") != "1" and one("hold") != "1":
            self.wfile.write(body)
            return
        self.wfile.write(body[:size // 2])
        self.wfile.flush()
        if one("hold") == "1":
            self.server.stopping.wait()
        # Without the rest, and without a clean end: the client sees the transfer break off.
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def _site_file(self, path):
        if path == "/" and self.server.root_page:
            name = self.server.root_page
        else:
            name = PAGES.get(path, path.lstrip("/"))
        candidate = (SITE_DIR / name).resolve()
        if candidate.parent != SITE_DIR or not candidate.is_file():
            return None
        return candidate

    def _send(self, status, body, content_type, extra_headers=()):
        self.send_response(status)
        # Every request must reach the server, or the log would miss loads the page really made.
        self.send_header("Cache-Control", "no-store")
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)


class TlsServer(http.server.ThreadingHTTPServer):
    """Does the TLS handshake in the request thread, so one silent client cannot stall accept()."""

    daemon_threads = True

    def __init__(self, address, family, tls_context, log, accept_drops, root_page, ports):
        self.address_family = family
        self.tls_context = tls_context
        self.log = log
        self.accept_drops = accept_drops
        self.root_page = root_page
        # Set when the server stops, for responses that are held open until then.
        self.stopping = threading.Event()
        self.ports = ports
        # The connections being served, so that an outage can end them too: a client that keeps
        # its connections alive would otherwise go on being served by a service that is "down".
        self._connections = set()
        self._connections_lock = threading.Lock()
        super().__init__(address, Handler)

    def server_bind(self):
        if self.address_family == socket.AF_INET6:
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        super().server_bind()

    def finish_request(self, request, client_address):
        if not self._track(request):
            request.close()
            return
        try:
            tls_socket = self.tls_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            self._untrack(request)
            return
        # The TLS socket now holds the connection; the plain one is detached from it.
        self._untrack(request)
        if not self._track(tls_socket):
            tls_socket.close()
            return
        try:
            super().finish_request(tls_socket, client_address)
        finally:
            self._untrack(tls_socket)
            tls_socket.close()

    def _track(self, connection):
        with self._connections_lock:
            if self.stopping.is_set():
                return False
            self._connections.add(connection)
            return True

    def _untrack(self, connection):
        with self._connections_lock:
            self._connections.discard(connection)

    def drop_connections(self):
        """Ends every connection being served; a handler blocked reading the next request of a
        kept-alive connection wakes up to its end."""
        with self._connections_lock:
            connections, self._connections = self._connections, set()
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def handle_error(self, request, client_address):
        # Browsers drop connections mid-request all the time; only unexpected errors are worth a trace.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, TimeoutError)):
            super().handle_error(request, client_address)


def open_servers(ports, *server_args):
    servers = []
    try:
        for port in ports:
            try:
                servers.extend(open_port(port, *server_args))
            except OSError as error:
                error.port = port
                raise
    except OSError:
        for server in servers:
            server.server_close()
        raise
    return servers


def open_port(port, *server_args):
    servers = [TlsServer(("127.0.0.1", port), socket.AF_INET, *server_args)]
    try:
        servers.append(TlsServer(("::1", port), socket.AF_INET6, *server_args))
    except OSError as error:
        # Someone else on ::1 would get the clients that resolve localhost there first.
        if error.errno == errno.EADDRINUSE:
            servers[0].server_close()
            raise
        # No IPv6 loopback here; "localhost" resolves to 127.0.0.1 as well.
    return servers


class Ports:
    """The listening servers, which the demo can close for a while: a service that goes away and
    comes back, with its port refusing connections meanwhile."""

    def __init__(self, port_numbers, server_args, go_away_allowed):
        self.port_numbers = port_numbers
        self.server_args = server_args
        self.go_away_allowed = go_away_allowed
        self._servers = []
        self._lock = threading.Lock()
        self._stopping = False

    def open(self):
        servers = open_servers(self.port_numbers, *self.server_args, self)
        for server in servers:
            threading.Thread(target=server.serve_forever, args=(0.1,), daemon=True).start()
        with self._lock:
            self._servers = servers

    def close(self):
        with self._lock:
            servers, self._servers = self._servers, []
        for server in servers:
            server.stopping.set()
            server.shutdown()
            server.server_close()
            server.drop_connections()

    def go_away(self, seconds):
        # From a thread of its own: a handler thread must not wait for its own server to stop.
        threading.Thread(target=self._away_and_back, args=(seconds,), daemon=True).start()

    def _away_and_back(self, seconds):
        # Let the answer to the request that asked for this reach the page first.
        time.sleep(0.2)
        self.close()
        time.sleep(seconds)
        with self._lock:
            if self._stopping:
                return
        try:
            self.open()
        except OSError as error:
            print(f"stand-in: could not take port {self.port_numbers} back: {error}", file=sys.stderr, flush=True)

    def stop(self):
        with self._lock:
            self._stopping = True
        self.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--extra-port", type=int, action="append", default=[],
                        help="also serve the same site on this port: another origin of the same host")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--accept-drops", action="store_true",
                        help="the application page accepts drops (cancels dragover and drop)")
    parser.add_argument("--root-page", metavar="FILE",
                        help="serve this file of the site at / instead of the application page")
    parser.add_argument("--allow-go-away", action="store_true",
                        help="a POST to /go-away?seconds=N closes the ports for N seconds (the demo's "
                             "service that goes away and comes back)")
    args = parser.parse_args()

    tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls_context.load_cert_chain(args.cert, args.key)
    log = JsonLinesLog(args.log)
    # The stop signals are blocked before any thread starts, so only the main thread's sigwait
    # takes them and the servers are shut down from outside their loops.
    stop_signals = {signal.SIGTERM, signal.SIGINT}
    signal.pthread_sigmask(signal.SIG_BLOCK, stop_signals)
    ports = Ports([args.port, *args.extra_port], (tls_context, log, args.accept_drops, args.root_page),
                  args.allow_go_away)
    try:
        ports.open()
    except OSError as error:
        if error.errno != errno.EADDRINUSE:
            raise
        # One line that says what is wrong, instead of a traceback that ends in errno 98.
        print(f"stand-in: port {getattr(error, 'port', args.port)} is already in use (another stand-in or test run holds "
              f"it)", file=sys.stderr, flush=True)
        return PORT_TAKEN_EXIT

    print(f"ready https://localhost:{args.port}/", flush=True)
    signal.sigwait(stop_signals)
    ports.stop()
    log.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
