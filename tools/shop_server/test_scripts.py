#!/usr/bin/env python3
"""Scripted answers (--script) on the wire, one case per feature."""

import socket
import tempfile
import time
import unittest

from shop_test_support import Reply, Server, exchange, fetch, request, write_json


SCRIPT = {
    "#": "one rule per scripted feature",
    "/seq-default": {"seq": ["first"], "then": "default"},
    "/plain": "just text",
    "/no-length": {"body": "abcdef", "length": None},
    "/lying-long": {"body": "abc", "length": 10},
    "/lying-short": {"body": "abcdef", "length": 2},
    "/empty": {"body": ""},
    "/nul": {"body_b64": "AAAA"},
    "/bom": {"body_b64": "77u/eWVz"},
    "/gbk": {"body": "公告\r\n", "encoding": "gbk"},
    "/cut": {"body": "0123456789", "cut": 4},
    "/delay": {"delay": 0.4, "body": "late"},
    "/redirect": {"redirect": "/?mod=brand"},
    "/moved": {"redirect": "http://127.0.0.1:9/x", "code": 301},
    "/cookie": {"body": "c", "cookies": ["sid=abc; Path=/", "u=1"]},
    "/error": {"code": 503, "body": "维护中", "reason": "Busy"},
    "/error-default": {"code": 500},
    "/headers": {"body": "h", "headers": {"Content-Type": "application/x-test", "X-Twice": ["a", "b"],
                                           "Server": None}},
    "/raw": {"raw": "HTTP/1.1 200 OK\r\nX-Raw: 1\r\n\r\nraw!"},
    "/?mod=goods&ac=nine": {"hold": 0.4},
    "official:/": {"body": "official only"},
}


class ScriptTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        script = dict(SCRIPT)
        script["/1.txt"] = ["yes", "no", {"code": 500, "body": "boom"}]
        script["/pause"] = {"body": "0123456789", "pause_after": 4, "pause": 0.5}
        script["/linger"] = {"body": "x", "linger": 0.4}
        cls.server = Server("--script", write_json(cls.tmp.name, "script.json", script))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.tmp.cleanup()

    def test_answers(self):
        # site, path, code, exact body (None: skip), headers expected (None: absent), min seconds
        cases = [
            ("shop", "/plain", 200, b"just text", {"Content-Length": "9"}, 0),
            ("shop", "/no-length", 200, b"abcdef", {"Content-Length": None, "Connection": "close"}, 0),
            ("shop", "/lying-long", 200, b"abc", {"Content-Length": "10"}, 0),
            ("shop", "/lying-short", 200, b"abcdef", {"Content-Length": "2"}, 0),
            ("shop", "/empty", 200, b"", {"Content-Length": "0"}, 0),
            ("shop", "/nul", 200, b"\0\0\0", {"Content-Length": "3"}, 0),
            ("shop", "/bom", 200, b"\xef\xbb\xbfyes", {"Content-Length": "6"}, 0),
            ("shop", "/gbk", 200, "公告\r\n".encode("gbk"), {"Content-Length": "6"}, 0),
            ("shop", "/cut", 200, b"0123", {"Content-Length": "10"}, 0),
            ("shop", "/delay", 200, b"late", {}, 0.4),
            ("shop", "/redirect", 302, None, {"Location": "/?mod=brand"}, 0),
            ("shop", "/moved", 301, None, {"Location": "http://127.0.0.1:9/x"}, 0),
            ("shop", "/error", 503, "维护中".encode(), {"Content-Type": "text/html; charset=utf-8"}, 0),
            ("shop", "/headers", 200, b"h", {"Content-Type": "application/x-test", "Server": None}, 0),
            ("shop", "/seq-default", 200, b"first", {}, 0),
            ("shop", "/seq-default", 404, None, {}, 0),  # list used up: the normal answer
            ("official", "/", 200, b"official only", {}, 0),
            ("shop", "/", 200, None, {}, 0),  # official: rules stay on the official site
        ]
        for site, path, code, body, headers, min_time in cases:
            with self.subTest(site=site, path=path, code=code):
                r = fetch(getattr(self.server, site), path)
                self.assertEqual(r.code, code)
                if body is not None:
                    self.assertEqual(r.body, body)
                for name, value in headers.items():
                    self.assertEqual(r.header(name), value, name)
                self.assertGreaterEqual(r.elapsed, min_time)
                if site == "shop" and path == "/":
                    self.assertIn("九块九包邮购", r.text)

    def test_rules_match_bare_host_and_absolute_targets(self):
        port = self.server.official
        for line in [b"GET  HTTP/1.1", b"GET HTTP/1.1", f"GET http://127.0.0.1:{port} HTTP/1.1".encode(),
                     f"GET http://127.0.0.1:{port}/ HTTP/1.1".encode()]:
            with self.subTest(line=line):
                r = Reply(*exchange(port, line + b"\r\nConnection: close\r\n\r\n"))
                self.assertEqual(r.body, b"official only")

    def test_status_sequence_repeats_last(self):
        got = [(r.code, r.body) for r in (fetch(self.server.shop, "/1.txt") for _ in range(4))]
        self.assertEqual(got, [(200, b"yes"), (200, b"no"), (500, b"boom"), (500, b"boom")])

    def test_cookies_headers_and_reason(self):
        self.assertEqual(fetch(self.server.shop, "/cookie").all("Set-Cookie"), ["sid=abc; Path=/", "u=1"])
        self.assertEqual(fetch(self.server.shop, "/headers").all("X-Twice"), ["a", "b"])
        self.assertEqual(fetch(self.server.shop, "/error").reason, "Busy")

    def test_code_without_body_gets_small_status_page(self):
        r = fetch(self.server.shop, "/error-default")
        self.assertEqual(r.code, 500)
        self.assertIn("500 Internal Server Error", r.text)
        self.assertNotIn("class=\"card\"", r.text)

    def test_held_page_is_the_normal_page(self):
        r = fetch(self.server.shop, "/?mod=goods&ac=nine")
        self.assertGreaterEqual(r.elapsed, 0.4)
        self.assertEqual(r.code, 200)
        self.assertIn("9块9包邮", r.text)
        self.assertGreaterEqual(r.text.count('class="card"'), 8)

    def test_raw_bytes_sent_as_given(self):
        raw, _ = exchange(self.server.shop, request(self.server.shop, "/raw"))
        self.assertEqual(raw, b"HTTP/1.1 200 OK\r\nX-Raw: 1\r\n\r\nraw!")

    def test_pause_in_body(self):
        port = self.server.shop
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            start = time.monotonic()
            s.sendall(request(port, "/pause"))
            data = b""
            while b"\r\n\r\n0123" not in data:
                chunk = s.recv(4096)
                self.assertTrue(chunk, "closed before the first body bytes")
                data += chunk
            early = time.monotonic() - start
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
            late = time.monotonic() - start
        self.assertLess(early, 0.4, "bytes before the pause come at once")
        self.assertGreaterEqual(late, 0.5)
        self.assertTrue(data.endswith(b"\r\n\r\n0123456789"))

    def test_linger_keeps_connection_open(self):
        r = fetch(self.server.shop, "/linger")
        self.assertEqual(r.body, b"x")
        self.assertGreaterEqual(r.elapsed, 0.4)

    def test_kept_alive_after_plain_answer_but_closed_after_lying_length(self):
        port = self.server.shop
        req = f"GET /plain HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(req + req)
            data = b""
            while data.count(b"just text") < 2:
                chunk = s.recv(4096)
                self.assertTrue(chunk)
                data += chunk
        req = f"GET /lying-short HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()
        raw, _ = exchange(port, req)  # returns only because the server closes
        self.assertTrue(raw.endswith(b"abcdef"))


if __name__ == "__main__":
    unittest.main()
