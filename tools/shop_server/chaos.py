"""Random misbehaviour of the demo shop, for soak runs of the client.

With --chaos SEED, each answer is bent at random: sent late, failed, cut off,
stalled, given a lying length, replaced by binary bytes or garbage, made huge
or endless, trickled a few bytes a second, preceded by 1xx answers, turned
into a redirect that leads nowhere, or the connection is closed or reset
without an answer; the notice may come with bytes that are not GBK, or in
UTF-8. The choice for an answer depends only on the seed, the site, the
request target and how many times that target was asked for before, so a seed
replays the same answers for the same requests whatever order the client's
connections take.

Every wait is bounded by --chaos-wait, but for two kinds: a trickle lasts 10
to 60 s, long enough to meet the client's own bound on an exchange, and an
endless body an hour. The status and notice files get no endless body, only
the trickle: the client reads them before it does anything else, so either
holds a start until the client's bound on an exchange ends it, and the
trickle meets that bound the same way. Endless bodies come a few KB a second
at most, so that a client which stores what it gets cannot fill a disk.
"""

import random
import socket
import struct
import threading
import time
from urllib.parse import urlsplit

TEXT_FILES = ("/1.txt", "/new.txt")
NOTICE_FILE = "/new.txt"

KINDS = ("delay", "fail", "cut", "stall", "wrong_length", "binary", "huge", "close", "reset",
         "garbage", "endless", "interim", "redirect", "trickle")
TEXT_KINDS = tuple(kind for kind in KINDS if kind != "endless")
# The notice also comes with bytes that are not GBK, more often than any one
# other kind, since it is asked for only after two answers of "no".
NOTICE_KINDS = TEXT_KINDS + ("bad_notice",)
NOTICE_WEIGHTS = (1,) * len(TEXT_KINDS) + (4,)

FAIL_CODES = (400, 403, 404, 500, 502, 503)
HUGE_MIN = 1 << 20
HUGE_MAX = {"text": 2 << 20, "page": 8 << 20}
BINARY_MAX = 64 * 1024
# Content-Length values no client should take at face value.
NONSENSE_LENGTHS = ("-1", "abc", "99999999999999999999999", "0x10", "12 34", "", "+5")
BROKEN_HEADS = (
    b"HTTP/1.1 OK\r\n\r\n",
    b"HTTP/1.1 2000 Fine\r\nContent-Length: 3\r\n\r\nyes",
    b"HTTP/9.9 200 OK\r\nContent-Length: 2\r\n\r\nno",
    b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 50\r\n\r\nhello",
    b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nnot a chunk\r\n",
    b"HTTP/1.1 200 OK\r\n" + b"X-Long: " + b"a" * 200000 + b"\r\n\r\nyes",
    b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nno blank line follows",
    b"\r\n\r\n\r\n",
)
ENDLESS_SECONDS = 3600.0  # the server gives up on a client that never goes away

# 1xx answers the client never asked for, or more of them than it expects.
INTERIMS = ("101_alone", "101_then_answer", "101_then_bytes", "100_then_answer",
            "many_103_then_answer", "1xx_with_body", "100_until_close")
# Location lines of a redirect that leads nowhere, or back to the same target
# ({target}), which the client may follow until its own limit.
LOCATIONS = ("Location: ", "Location : {target}", "Location :", "Location: \t ", None,
             "Location: {target}", "Location: http://127.0.0.1:1/", "Location: ftp://127.0.0.1:1/x",
             "Location: http://[::1", "Location: //", "Location: {target}\r\nLocation: /nowhere")
REDIRECT_CODES = (300, 301, 302, 303, 304, 307, 308)
TRICKLE_SECONDS = (10.0, 60.0)
# Ways a notice can be other than the GBK it should be.
NOTICE_FAULTS = ("lone_80", "lone_ff", "bad_trail", "lead_at_end", "utf8", "utf8_bom", "mixed")
# A lead byte and a second byte that no GBK or GB18030 character has.
BAD_PAIRS = (b"\x81\x7f", b"\xfe\x20", b"\xa1\x0d", b"\xb0\xff", b"\x81\x30\x20", b"\xd6\x0a")


class Plan:
    """One bent answer, drawn in full when it is chosen."""

    def __init__(self, kind, rng, wait, text_file):
        self.kind = kind
        self.seconds = rng.uniform(0.05, wait) if wait > 0.05 else wait
        self.fraction = rng.random()
        self.finish = rng.random() < 0.5
        self.code = rng.choice(FAIL_CODES)
        self.length_mode = rng.choice(("longer", "shorter", "nonsense"))
        self.extra = rng.randint(1, 100000)
        self.nonsense = rng.choice(NONSENSE_LENGTHS)
        self.ctype = rng.choice((None, "keep", "application/octet-stream", "text/html", "text/plain"))
        self.size = rng.randint(1, BINARY_MAX)
        self.huge = rng.randint(HUGE_MIN, HUGE_MAX["text" if text_file else "page"])
        self.binary = rng.random() < 0.3
        self.announce = rng.random() < 0.7
        self.garbage = rng.choice(BROKEN_HEADS + (None,))
        self.sub_seed = rng.getrandbits(64)
        self.interim = rng.choice(INTERIMS)
        self.redirect_code = rng.choice(REDIRECT_CODES)
        self.location = rng.choice(LOCATIONS)
        self.redirect_version = rng.choice(("HTTP/1.0", "HTTP/1.1"))
        self.redirect_huge = rng.random() < 0.7  # as the answer that found the fault had
        self.trickle_seconds = rng.uniform(*TRICKLE_SECONDS)
        self.trickle_head = rng.random() < 0.5
        self.notice_fault = rng.choice(NOTICE_FAULTS)

    @property
    def variant(self):
        """Which answer of its kind, for kinds that have several; else None."""
        if self.kind == "interim":
            return self.interim
        if self.kind == "redirect":
            location = "no Location" if self.location is None else repr(self.location)
            return f"{self.redirect_code} {location}{', huge body' if self.redirect_huge else ''}"
        if self.kind == "trickle":
            return "from the head" if self.trickle_head else "body"
        if self.kind == "bad_notice":
            return self.notice_fault
        return None


class Chaos:
    def __init__(self, seed, rate, wait):
        self.seed = seed
        self.rate = rate
        self.wait = wait
        self.counts = {}
        self.lock = threading.Lock()

    def plan_for(self, site, target):
        """The bent answer for this request, or None for a normal one."""
        with self.lock:
            n = self.counts.get((site, target), 0)
            self.counts[(site, target)] = n + 1
        rng = random.Random(f"{self.seed}/{site}/{target}/{n}")
        if rng.random() >= self.rate:
            return None
        path = urlsplit(target).path
        text_file = site == "shop" and path in TEXT_FILES
        if not text_file:
            kind = rng.choice(KINDS)
        elif path == NOTICE_FILE:
            kind = rng.choices(NOTICE_KINDS, NOTICE_WEIGHTS)[0]
        else:
            kind = rng.choice(TEXT_KINDS)
        return Plan(kind, rng, self.wait, text_file)


def log_fields(plan):
    """What the request log says of an answer: its kind, and which one of its kind."""
    fields = {"chaos": plan.kind if plan else None}
    if plan and plan.variant:
        fields["chaos_variant"] = plan.variant
    return fields


def status_link_page():
    return b"<html><body><a href=\"/\">moved</a></body></html>"


def _head(version, code, reason, headers):
    lines = [f"{version} {code} {reason}"] + [f"{name}: {value}" for name, value in headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def _filler(body, size, rng, binary):
    if binary:
        return rng.randbytes(size)
    unit = body or b"x\r\n"
    return (unit * (size // len(unit) + 1))[:size]


def _gbk_boundaries(data):
    """Offsets at which a character of GBK bytes begins, and the end."""
    found, at = [], 0
    while at < len(data):
        found.append(at)
        at += 2 if data[at] >= 0x81 and at + 1 < len(data) else 1
    return found + [len(data)]


def bad_notice(body, fault, rng):
    """The notice with bytes no GBK or GB18030 text has, or in UTF-8."""
    if fault in ("utf8", "utf8_bom"):
        text = body.decode("gb18030", "replace").encode("utf-8")
        return (b"\xef\xbb\xbf" if fault == "utf8_bom" else b"") + text

    def insert(data, extra):
        at = rng.choice(_gbk_boundaries(data))
        return data[:at] + extra + data[at:]

    lead = bytes([rng.randint(0x81, 0xFE)])
    if fault == "lone_80":
        return insert(body, b"\x80")
    if fault == "lone_ff":
        return insert(body, b"\xff")
    if fault == "bad_trail":
        return insert(body, rng.choice(BAD_PAIRS))
    if fault == "lead_at_end":
        return body + lead
    if fault == "mixed":
        for extra in (b"\x80", b"\xff", rng.choice(BAD_PAIRS)):
            body = insert(body, extra)
        return body + lead
    raise ValueError(f"unknown notice fault {fault}")


def _interim_heads(variant, rng):
    """The 1xx answers sent ahead of (or instead of) the answer."""
    switching = b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"
    if variant.startswith("101_"):
        return switching
    if variant == "100_then_answer":
        return b"HTTP/1.1 100 Continue\r\n\r\n"
    if variant == "many_103_then_answer":
        hint = b"HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload; as=style\r\n\r\n"
        return hint * rng.randint(2, 40)
    if variant == "1xx_with_body":
        return b"HTTP/1.1 199 Odd\r\nContent-Length: 5\r\n\r\nhello"
    raise ValueError(f"unknown interim {variant}")


def _trickle(sock, data, seconds, rng):
    """Sends data a few bytes a second, until it is sent or the time is up."""
    end = time.monotonic() + seconds
    at = 0
    while at < len(data) and time.monotonic() < end:
        piece = rng.randint(1, 4)
        sock.sendall(data[at:at + piece])  # fails once the client has gone
        at += piece
        time.sleep(min(rng.uniform(0.3, 1.0), max(0.0, end - time.monotonic())))


def send(sock, version, method, target, keep_alive, normal, plan, server_name):
    """Sends the bent answer for a request whose normal answer is
    normal = (code, reason, content type, extra headers, body); gives True
    when the connection stays open for the next request."""
    code, reason, ctype, extra, body = normal
    rng = random.Random(plan.sub_seed)
    with_body = method != "HEAD"

    def headers(content_type, length):
        out = [("Server", server_name)]
        if content_type:
            out.append(("Content-Type", content_type))
        if length is not None:
            out.append(("Content-Length", str(length)))
        return out + [("Connection", "close")]

    kind = plan.kind
    if kind == "delay":
        time.sleep(plan.seconds)
        hs = [("Server", server_name), ("Content-Type", ctype), ("Content-Length", str(len(body)))]
        if keep_alive and version == "HTTP/1.0":
            hs.append(("Connection", "keep-alive"))
        elif not keep_alive:
            hs.append(("Connection", "close"))
        sock.sendall(_head(version, code, reason, hs + extra) + (body if with_body else b""))
        return keep_alive
    if kind == "fail":
        page = f"<html><body><h1>{plan.code}</h1></body></html>".encode("ascii")
        sock.sendall(_head(version, plan.code, "Chaos", headers("text/html", len(page)))
                     + (page if with_body else b""))
        return False
    if kind in ("cut", "stall"):
        sock.sendall(_head(version, code, reason, headers(ctype, len(body)) + extra))
        if with_body:
            split = int(len(body) * plan.fraction)
            sock.sendall(body[:split])
            if kind == "stall":
                time.sleep(plan.seconds)
                if plan.finish:
                    sock.sendall(body[split:])
        return False
    if kind == "wrong_length":
        if plan.length_mode == "longer":
            length = str(len(body) + plan.extra)
        elif plan.length_mode == "shorter":
            length = str(int(len(body) * plan.fraction))
        else:
            length = plan.nonsense
        sock.sendall(_head(version, code, reason, headers(ctype, length)) + (body if with_body else b""))
        # Held open a while, silently: a client that believes a longer length waits.
        time.sleep(plan.seconds)
        return False
    if kind == "binary":
        data = rng.randbytes(plan.size)
        content_type = ctype if plan.ctype == "keep" else plan.ctype
        sock.sendall(_head(version, 200, "OK", headers(content_type, len(data))) + (data if with_body else b""))
        return False
    if kind == "huge":
        data = _filler(body, plan.huge, rng, plan.binary)
        sock.sendall(_head(version, 200, "OK", headers(ctype, len(data) if plan.announce else None)))
        if with_body:
            sock.sendall(data)
        return False
    if kind == "close":
        return False
    if kind == "reset":
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        sock.close()
        return False
    if kind == "garbage":
        sock.sendall(plan.garbage if plan.garbage is not None else rng.randbytes(plan.size))
        return False
    if kind == "endless":
        length = None if not plan.announce else 1 << 40
        sock.sendall(_head(version, code, reason, headers(ctype, length)))
        if not with_body:
            return False
        sock.sendall(body[: len(body) // 2])
        unit = body or b"x"
        end = time.monotonic() + ENDLESS_SECONDS
        offset = 0
        while time.monotonic() < end:
            size = rng.randint(64, 8192)
            piece = (unit * (size // len(unit) + 2))[offset % len(unit):][:size]
            offset += size
            sock.sendall(piece)  # fails once the client has gone
            time.sleep(rng.uniform(0.1, 1.0))
        return False
    if kind == "interim":
        if plan.interim == "100_until_close":
            end = time.monotonic() + plan.seconds
            while time.monotonic() < end:
                sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
                time.sleep(min(0.5, plan.seconds))
            return False
        sock.sendall(_interim_heads(plan.interim, rng))
        if plan.interim == "101_alone":
            time.sleep(plan.seconds)  # as a server would that now waits for the new protocol
        elif plan.interim == "101_then_bytes":
            sock.sendall(rng.randbytes(plan.size))
        else:
            sock.sendall(_head(version, code, reason, headers(ctype, len(body)) + extra)
                         + (body if with_body else b""))
        return False
    if kind == "redirect":
        data = _filler(body, plan.huge, rng, plan.binary) if plan.redirect_huge else status_link_page()
        hs = [("Server", server_name), ("Content-Type", "text/html")]
        if plan.announce or not plan.redirect_huge:
            hs.append(("Content-Length", str(len(data))))
        head = _head(plan.redirect_version, plan.redirect_code, "Found", hs + [("Connection", "close")])
        if plan.location is not None:
            line = plan.location.replace("{target}", target or "/").encode("latin-1")
            head = head[:-2] + line + b"\r\n\r\n"
        sock.sendall(head + (data if with_body else b""))
        return False
    if kind == "trickle":
        head = _head(version, code, reason, headers(ctype, None) + extra)
        data = body if with_body else b""
        # The body again and again, so that a short one lasts as long as a long one.
        data = data * (int(plan.trickle_seconds * 16) // max(len(data), 1) + 1)
        if plan.trickle_head:
            _trickle(sock, head + data, plan.trickle_seconds, rng)
        else:
            sock.sendall(head)
            _trickle(sock, data, plan.trickle_seconds, rng)
        return False
    if kind == "bad_notice":
        data = bad_notice(body, plan.notice_fault, rng)
        sock.sendall(_head(version, code, reason, headers(ctype, len(data)) + extra)
                     + (data if with_body else b""))
        return False
    raise ValueError(f"unknown chaos kind {kind}")
