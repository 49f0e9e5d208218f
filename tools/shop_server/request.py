"""A request head as read off the socket, and its target as routes and
scripts see it."""

from urllib.parse import urlsplit


class Request:
    """A request head; bad says what is wrong with it, or is None."""

    def __init__(self, raw):
        self.raw = raw
        self.method = self.target = self.version = ""
        self.headers = {}
        self.body = b""
        self.bad = None
        lines = raw.split(b"\n")
        line = lines[0].rstrip(b"\r").decode("latin-1")
        words = line.split(" ")
        if len(words) == 3:
            self.method, self.target, self.version = words
        elif len(words) == 2 and words[1].startswith("HTTP/"):
            self.method, self.version = words  # bare host: no target at all
        else:
            self.bad = "malformed request line"
            return
        if self.version not in ("HTTP/1.0", "HTTP/1.1"):
            self.bad = "unsupported HTTP version"
            return
        for raw_line in lines[1:]:
            text = raw_line.rstrip(b"\r").decode("latin-1")
            if not text:
                continue
            name, sep, value = text.partition(":")
            if not sep:
                self.bad = "malformed header"
                return
            self.headers[name.strip().lower()] = value.strip()

    @property
    def answer_version(self):
        """The version of the answer's status line: the request's own."""
        return "HTTP/1.0" if self.version == "HTTP/1.0" else "HTTP/1.1"

    def wants_close(self):
        conn = self.headers.get("connection", "").lower()
        if self.version == "HTTP/1.0":
            return "keep-alive" not in conn
        return "close" in conn


def normalise_target(target):
    """Reduce a request target to path?query as scripts and routes see it.

    The client may send the bare host (empty target) or an absolute URL.
    """
    if target.startswith(("http://", "https://")):
        parts = urlsplit(target)
        target = parts.path + (f"?{parts.query}" if parts.query else "")
    if not target:
        return "/"
    return target
