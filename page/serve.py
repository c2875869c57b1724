"""A quiet static server for the built page (build-page.sh runs it).

python3 serve.py PAGE HOST PORT serves the folder PAGE on HOST (an address
with a colon is IPv6) at PORT: empty for 8000, or any free port when 8000
is taken; 0 for any free port. A file that has a gzipped copy beside it
(FILE.gz, made by build-page.sh) goes as that copy, with Content-Encoding:
gzip, to a browser that accepts it; a browser whose copy is as new gets
304 Not Modified, as for the other files.
"""
import email.utils
import functools
import http.server
import os
import socket
import sys


def accepts_gzip(header):
    """Whether an Accept-Encoding header takes gzip (and not at q=0)."""
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() not in ("gzip", "*"):
            continue
        quality = params.strip().lower()
        if not quality.startswith("q="):
            return True
        try:
            return float(quality[2:]) > 0
        except ValueError:
            return False
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def unchanged_since(self, mtime):
        """Whether the browser's copy (If-Modified-Since) is as new as a file
        modified at `mtime`, as the plain files' handler answers it."""
        since = self.headers.get("If-Modified-Since")
        if since is None or "If-None-Match" in self.headers:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return when.tzinfo is not None and int(mtime) <= when.timestamp()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        packed = path + ".gz"
        if not os.path.isfile(path) or not os.path.isfile(packed):
            return super().send_head()
        if not accepts_gzip(self.headers.get("Accept-Encoding")):
            return super().send_head()
        if self.unchanged_since(os.stat(packed).st_mtime):
            self.send_response(304)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        file = open(packed, "rb")
        try:
            status = os.fstat(file.fileno())
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(status.st_size))
            self.send_header("Last-Modified", self.date_time_string(int(status.st_mtime)))
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return file
        except BaseException:
            file.close()
            raise


class Server(http.server.ThreadingHTTPServer):
    pass


def main():
    page, host, port = sys.argv[1], sys.argv[2], sys.argv[3]
    Server.address_family = socket.AF_INET6 if ":" in host else socket.AF_INET
    serve = functools.partial(Handler, directory=page)
    try:
        try:
            server = Server((host, int(port or 8000)), serve)
        except OSError:
            if port:
                raise
            server = Server((host, 0), serve)
    except OSError as error:
        sys.exit(f"build-page.sh: cannot serve on {host}:{port or 8000}: {error.strerror}")
    shown = f"[{host}]" if ":" in host else host
    if host in ("0.0.0.0", "::"):
        print(f"Serving on every address of this machine at port {server.server_port}: open "
              f"http://ADDRESS:{server.server_port}/ (Ctrl-C stops the server)", flush=True)
    else:
        print(f"Open http://{shown}:{server.server_port}/ (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


main()
