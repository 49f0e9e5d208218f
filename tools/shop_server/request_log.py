"""The --log file: one JSON line per request head, written before the answer."""

import json
import threading


class RequestLog:
    def __init__(self, path):
        self.lock = threading.Lock()
        self.file = open(path, "a", encoding="ascii")

    def write(self, entry):
        line = json.dumps(entry, ensure_ascii=True) + "\n"
        with self.lock:
            self.file.write(line)
            self.file.flush()

    def head(self, port, site, req, chaos_fields=None):
        """Logs a complete head: its bytes, and what was made of them."""
        entry = {"port": port, "site": site, "method": req.method or None,
                 "path": req.target if not req.bad else None, "raw": req.raw.decode("latin-1")}
        if chaos_fields is not None:
            entry.update(chaos_fields)
        self.write(entry)

    def unfinished_head(self, port, site, raw):
        # An unfinished head is still worth seeing in tests.
        self.write({"port": port, "site": site, "raw": raw.decode("latin-1"),
                    "path": None, "complete": False})
