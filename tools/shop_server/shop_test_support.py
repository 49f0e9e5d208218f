"""What the tests of the demo shop share: the shop in a subprocess on free
ports, and raw HTTP to it, so what is checked is exactly what the client gets."""

import json
import os
import re
import select
import socket
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SERVER = HERE / "shop_server.py"
LAUNCHER = HERE / "run_demo_shop.sh"
DATA = HERE.parent.parent / "demo" / "shop"


class Server:
    """shop_server.py in a subprocess, on ports it picked itself."""

    def __init__(self, *args, sites=2):
        cmd = [sys.executable, str(SERVER), "--port", "0", "--official-port", "0", *args]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.ports = []
        deadline = time.monotonic() + 10
        pending = b""
        while len(self.ports) < sites:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.proc.stdout], [], [], max(left, 0))
            if not ready:
                self.stop()
                raise AssertionError("server did not report listening in time")
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                err = self.proc.stderr.read().decode()
                self.stop()
                raise AssertionError(f"server exited early: {err}")
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                m = re.fullmatch(rb"listening on http://127\.0\.0\.1:(\d+)", line)
                assert m, f"unexpected output line {line!r}"
                self.ports.append(int(m.group(1)))

    @property
    def shop(self):
        return self.ports[0]

    @property
    def official(self):
        return self.ports[1]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


class Reply:
    def __init__(self, raw, elapsed):
        self.raw = raw
        self.elapsed = elapsed
        head, sep, self.body = raw.partition(b"\r\n\r\n")
        assert sep, f"no end of head in {raw[:200]!r}"
        lines = head.decode("latin-1").split("\r\n")
        version, code, *reason = lines[0].split(" ", 2)
        self.version = version
        self.code = int(code)
        self.reason = reason[0] if reason else ""
        self.headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:]]

    def header(self, name):
        values = self.all(name)
        return values[0] if values else None

    def all(self, name):
        return [v for n, v in self.headers if n.lower() == name.lower()]

    @property
    def text(self):
        return self.body.decode("utf-8")


def exchange(port, data, timeout=10):
    """Send raw request bytes and read everything until the server closes."""
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        chunks = []
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
    return b"".join(chunks), time.monotonic() - start


def request(port, target, method="GET", version="HTTP/1.1", headers=(), body=b""):
    lines = [f"{method} {target} {version}", f"Host: 127.0.0.1:{port}", "Connection: close"]
    lines += list(headers)
    if body:
        lines.append(f"Content-Length: {len(body)}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8") + body


def fetch(port, target, **kw):
    return Reply(*exchange(port, request(port, target, **kw)))


def write_json(tmp, name, data):
    path = Path(tmp) / name
    path.write_text(json.dumps(data, ensure_ascii=False), encoding="utf-8")
    return str(path)


def running(pid):
    """True unless PID is gone or a zombie waiting for its adopter to reap it."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat.rsplit(") ", 1)[1].split()[0] != "Z"
