"""The HTTP side of the shop: one listening socket per site, a thread per
connection, and the loop that reads each request and has it answered."""

import signal
import socketserver
import sys
import threading

import chaos
import sending
from common import BIND_HOST
from pages import esc
from request import Request, normalise_target
from routing import error_answer, read_form

MAX_HEAD = 64 * 1024
MAX_BODY = 1024 * 1024


class Connection(socketserver.BaseRequestHandler):
    """Reads requests off one client socket and answers them in turn."""

    def setup(self):
        self.buf = b""
        self.request.settimeout(self.server.state.idle_timeout)

    def recv_more(self):
        data = self.request.recv(65536)
        if not data:
            raise EOFError
        self.buf += data

    def read_head(self):
        while True:
            # The head ends at the first blank line, whichever line ends it uses:
            # a pipelined request may follow with the other kind.
            ends = [(i, len(sep)) for sep in (b"\r\n\r\n", b"\n\n") if (i := self.buf.find(sep)) >= 0]
            if ends:
                i, n = min(ends)
                head, self.buf = self.buf[:i + n], self.buf[i + n:]
                return head
            if len(self.buf) > MAX_HEAD:
                raise ValueError("request head too large")
            self.recv_more()

    def read_body(self, n):
        while len(self.buf) < n:
            self.recv_more()
        body, self.buf = self.buf[:n], self.buf[n:]
        return body

    def handle(self):
        try:
            while self.serve_one():
                pass
        except (EOFError, OSError, ValueError):
            pass  # client went away, timed out or sent garbage: nothing more to do

    def serve_one(self):
        """Reads and answers one request; gives True to wait for the next."""
        state = self.server.state
        site = self.server.site
        port = self.server.server_address[1]
        try:
            head = self.read_head()
        except EOFError:
            if self.buf and state.log:
                state.log.unfinished_head(port, site, self.buf)
            return False
        req = Request(head)
        target = None if req.bad else normalise_target(req.target)
        plan = state.chaos.plan_for(site, target) if state.chaos and not req.bad else None
        if state.log:
            state.log.head(port, site, req, chaos.log_fields(plan) if state.chaos else None)
        if req.bad:
            sending.send_normal(self.request, req, error_answer(400, esc(req.bad)), close=True)
            return False
        if "chunked" in req.headers.get("transfer-encoding", "").lower():
            sending.send_normal(self.request, req, error_answer(411), close=True)
            return False
        try:
            length = int(req.headers.get("content-length", "0"))
        except ValueError:
            length = -1
        if length < 0 or length > MAX_BODY:
            sending.send_normal(self.request, req, error_answer(400, "bad Content-Length"), close=True)
            return False
        req.body = self.read_body(length)

        form = read_form(req.body) if req.method == "POST" else None
        resp = state.router.route(site, req.method, target, form)
        if plan is not None:
            return sending.send_bent(self.request, req, resp, plan)
        answer = state.script.answer_for(site, target) if state.script else None
        if answer is None:
            return sending.send_normal(self.request, req, resp, close=req.wants_close())
        return sending.send_scripted(self.request, req, resp, answer)


class SiteServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
    block_on_close = False
    request_queue_size = 64

    def __init__(self, port, site, state):
        self.site = site
        self.state = state
        super().__init__((BIND_HOST, port), Connection)


class State:
    """What every connection of every site answers from."""

    def __init__(self, router, script, log, idle_timeout, chaos_source=None):
        self.router = router
        self.script = script
        self.log = log
        self.idle_timeout = idle_timeout
        self.chaos = chaos_source


def serve(sites, ports, state):
    """Serves the sites on their ports until SIGTERM or SIGINT; gives the exit status.

    ports maps a site to its port; a 0 there is replaced by the port bound.
    """
    servers = []
    try:
        for site in sites:
            srv = SiteServer(ports[site], site, state)
            ports[site] = srv.server_address[1]  # the real one when 0 was asked for
            servers.append(srv)
    except OSError as e:
        print(f"shop_server: cannot listen: {e}", file=sys.stderr)
        return 1

    stop = threading.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda *_: stop.set())
    for srv in servers:
        threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    # One write for all lines, so a reader that sees the first sees them all.
    sys.stdout.write("".join(f"listening on http://{BIND_HOST}:{s.server_address[1]}\n" for s in servers))
    sys.stdout.flush()

    while not stop.wait(1.0):
        pass
    for srv in servers:
        srv.shutdown()
        srv.server_close()
    return 0
