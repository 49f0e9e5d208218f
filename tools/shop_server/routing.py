"""The normal answer to a request: which page or file a site serves for a
method and target, before any script or chaos bends it."""

from pathlib import Path
from urllib.parse import parse_qs, urlsplit

from catalogue import GOODS_SECTIONS
from common import ConfigError
from pages import Pages, status_page

HTML_TYPE = "text/html; charset=utf-8"
STATUS_TYPE = "text/plain"
NOTICE_TYPE = "text/plain; charset=gbk"


class Response:
    """An answer before it is sent: status, Content-Type, body, other headers."""

    def __init__(self, code, ctype, body, headers=()):
        self.code = code
        self.ctype = ctype
        self.body = body
        self.headers = list(headers)


def error_answer(code, text=None):
    """An answer of code with its small status page; text is HTML."""
    return Response(code, HTML_TYPE, status_page(code, text))


def read_form(body):
    """The fields of a posted form, the last value of each."""
    return {k: v[-1] for k, v in parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True).items()}


class StatusSource:
    """What /1.txt answers: a fixed word, or a file read on every request."""

    def __init__(self, given):
        self.given = given
        if given in ("yes", "no"):
            self.fixed = given.encode("ascii")
            self.path = None
        else:
            self.fixed = None
            self.path = Path(given)
            if not self.path.is_file():
                raise ConfigError(f"--status: {given!r} is neither yes, no nor a readable file")

    def read(self):
        if self.fixed is not None:
            return self.fixed
        try:
            return self.path.read_bytes()
        except OSError:
            return None


class Router:
    def __init__(self, pages, data_dir, status):
        self.pages = pages
        self.data_dir = Path(data_dir)
        self.status = status

    def route(self, site, method, target, form=None):
        parts = urlsplit(target)
        path = parts.path or "/"
        query = {k: v[-1] for k, v in parse_qs(parts.query, keep_blank_values=True).items()}
        if method not in ("GET", "HEAD", "POST"):
            return Response(405, HTML_TYPE, status_page(405), [("Allow", "GET, HEAD, POST")])
        if site == "shop":
            resp = self.shop(path, query)
        else:
            resp = self.official(path, query, method, form)
        if resp is None:
            return Response(404, HTML_TYPE, Pages.not_found(target))
        if method == "POST" and resp.code == 200 and not (site == "official" and query.get("mod") == "business"):
            return Response(405, HTML_TYPE, status_page(405), [("Allow", "GET, HEAD")])
        return resp

    def shop(self, path, query):
        if path in ("/", "/index.php"):
            mod = query.get("mod")
            if mod is None:
                return Response(200, HTML_TYPE, self.pages.shop_home())
            if mod == "brand":
                return Response(200, HTML_TYPE, self.pages.shop_section("brand"))
            if mod == "goods" and query.get("ac") in GOODS_SECTIONS:
                return Response(200, HTML_TYPE, self.pages.shop_section(query["ac"]))
            return None
        if path == "/1.txt":
            body = self.status.read()
            if body is None:
                return None
            return Response(200, STATUS_TYPE, body, [("Cache-Control", "no-cache")])
        if path == "/new.txt":
            try:
                body = (self.data_dir / "new.txt").read_bytes()
            except OSError:
                return None
            return Response(200, NOTICE_TYPE, body, [("Cache-Control", "no-cache")])
        return None

    def official(self, path, query, method, form):
        if path in ("/", "/index.php"):
            mod = query.get("mod")
            if mod is None:
                return Response(200, HTML_TYPE, self.pages.official_home())
            if mod == "business":
                return Response(200, HTML_TYPE,
                                self.pages.business(form if method == "POST" else None))
        return None
