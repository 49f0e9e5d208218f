"""The scripted shop server (tools/shop_server/shop_server.py), started with
its command line: on the ports the build under test talks to, on a free port
for tests that only need a server, or bending its answers at random (chaos)
for the soak."""

import collections
import json
import os
import select
import subprocess
import sys
import tempfile
import time

from .processes import end
from .program import REPO

SERVER = os.path.join(REPO, "tools", "shop_server", "shop_server.py")
# The ports the build under test talks to (its SHOP_HOST and OFFICIAL_HOST).
SHOP_PORT = int(os.environ.get("TOLVANE_SHOP_PORT", "8765"))
OFFICIAL_PORT = int(os.environ.get("TOLVANE_OFFICIAL_PORT", "8766"))
STARTUP = 30  # seconds for the server to bind its ports


class Shop:
    """script: the answers, as the server's --script takes them; status: yes,
    no or a file the status answer is read from (set_status writes it);
    chaos: a seed for the server's random answers, with chaos_options
    (--chaos-rate and the like, without the dashes). log_path and
    errors_path keep the request log and the server's errors where given."""

    def __init__(self, script=None, status=None, site="both", port=SHOP_PORT, official_port=OFFICIAL_PORT,
                 chaos=None, chaos_options=None, log_path=None, errors_path=None):
        self.dir = tempfile.mkdtemp(prefix="tolvane-shop-")
        self.log_path = log_path or os.path.join(self.dir, "requests.jsonl")
        self.errors_path = errors_path or os.path.join(self.dir, "errors.txt")
        self.status_file = status if status not in (None, "yes", "no") else None
        self.read_entries = 0
        args = [sys.executable, SERVER, "--site", site, "--port", str(port),
                "--official-port", str(official_port), "--log", self.log_path]
        if script is not None:
            script_path = os.path.join(self.dir, "script.json")
            with open(script_path, "w", encoding="utf-8") as f:
                json.dump(script, f)
            args += ["--script", script_path]
        if status is not None:
            args += ["--status", status]
        if chaos is not None:
            args += ["--chaos", str(chaos)]
            for name, value in (chaos_options or {}).items():
                args += ["--" + name.replace("_", "-"), str(value)]
        with open(self.errors_path, "wb") as errors:
            self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=errors, text=True)
        bases = []
        deadline = time.monotonic() + STARTUP
        while len(bases) < (2 if site == "both" else 1):
            # Bounded while the server says nothing; its lines come together
            # once it has bound its ports.
            if not bases and not select.select([self.process.stdout], [], [],
                                               max(0, deadline - time.monotonic()))[0]:
                line = ""
            else:
                line = self.process.stdout.readline()
            if not line:
                self.close()
                raise RuntimeError(f"the shop server did not start on port {port}: {self.errors()}")
            if line.startswith("listening on"):
                bases.append(line.split()[-1])
        self.base = bases[0]  # http://127.0.0.1:PORT of the first site served
        self.port = int(self.base.rsplit(":", 1)[1])

    def errors(self):
        with open(self.errors_path, encoding="utf-8", errors="replace") as f:
            return f.read()[-3000:]

    def alive(self):
        return self.process.poll() is None

    def set_status(self, word):
        """What the status file answers from now on."""
        # Replaced in one step, so the server never reads half a file.
        temporary = self.status_file + ".new"
        with open(temporary, "wb") as f:
            f.write(word.encode("latin-1"))
        os.replace(temporary, self.status_file)

    def entries(self):
        """The server's log lines so far, one dict a request."""
        found = []
        if not os.path.exists(self.log_path):
            return found
        with open(self.log_path, encoding="utf-8") as f:
            for line in f:
                if not line.strip():
                    continue
                try:
                    found.append(json.loads(line))
                except ValueError:
                    break  # a line the server is writing just now
        return found

    def new_entries(self):
        """The log lines since the last call."""
        found = self.entries()
        new, self.read_entries = found[self.read_entries:], len(found)
        return new

    def chaos_counts(self):
        return collections.Counter(entry.get("chaos") or "normal" for entry in self.entries())

    def requests(self, port=SHOP_PORT):
        """The request targets the server saw on a port, in order."""
        return [e["path"] for e in self.entries() if e.get("port") == port]

    def heads(self):
        """The raw head of every request, in the order they came, as bytes."""
        return [e["raw"].encode("latin-1") for e in self.entries()]

    def wait_for_request(self, path, port=SHOP_PORT, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if path in self.requests(port):
                return True
            time.sleep(0.1)
        return False

    def close(self):
        end(self.process)
        self.process.stdout.close()
