#!/usr/bin/env python3
"""The shop that misbehaves at random for soak runs (--chaos)."""

import json
import random
import socket
import tempfile
import time
import unittest
from pathlib import Path

import shop_server
from shop_test_support import DATA, Server, fetch, request


class ChaosTest(unittest.TestCase):
    """--chaos: what each kind of bent answer puts on the wire, and that a seed
    replays the same answers."""

    SEED = 20240611
    WAIT = 0.2

    @staticmethod
    def read_answer(port, target, seconds=1.5):
        """Everything the server sends within seconds: (bytes, how it ended)."""
        end = time.monotonic() + seconds
        data = b""
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(request(port, target))
            while True:
                left = end - time.monotonic()
                if left <= 0:
                    return data, "open"
                s.settimeout(left)
                try:
                    chunk = s.recv(1 << 20)
                except socket.timeout:
                    return data, "open"
                except ConnectionResetError:
                    return data, "reset"
                if not chunk:
                    return data, "closed"
                data += chunk

    @staticmethod
    def split(data):
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = {n.strip().lower(): v.strip() for n, _, v in (line.partition(":") for line in lines[1:])}
        return lines[0], headers, body

    def test_each_kind_on_the_wire(self):
        chaos = shop_server.chaos
        predict = chaos.Chaos(self.SEED, 1.0, self.WAIT)
        # For each kind, a target of its own whose first answer is of that kind
        # (the page ignores the extra parameter).
        targets = {}
        for i in range(500):
            target = f"/?mod=brand&try={i}"
            targets.setdefault(predict.plan_for("shop", target).kind, target)
        self.assertEqual(set(targets), set(chaos.KINDS))

        plain = Server("--site", "shop", sites=1)
        try:
            page = fetch(plain.shop, "/?mod=brand").body
        finally:
            plain.stop()

        def complete(p, status, h, body, ended):
            return h.get("content-length") == str(len(body)) and body == page

        def shorter(p, status, h, body, ended):
            return int(h["content-length"]) > len(body) and ended == "closed"

        # kind -> what the client gets: the plan, status line, headers, body, how it ended
        checks = {
            "delay": complete,
            "fail": lambda p, st, h, b, e: st.split(" ")[1] == str(p.code),
            "cut": shorter,
            "stall": lambda *a: complete(*a) if a[0].finish else shorter(*a),
            "wrong_length": lambda p, st, h, b, e: h.get("content-length") != str(len(b)) and b == page,
            "binary": lambda p, st, h, b, e: h["content-length"] == str(len(b)) == str(p.size),
            "huge": lambda p, st, h, b, e: len(b) == p.huge and e == "closed",
            "close": lambda p, st, h, b, e: (st, b, e) == ("", b"", "closed"),
            "reset": lambda p, st, h, b, e: (st, b) == ("", b"") and e in ("reset", "closed"),
            "endless": lambda p, st, h, b, e: e == "open" and len(b) > len(page) // 2,
            # The variants of these three have a test of their own.
            "interim": lambda p, st, h, b, e: st.startswith("HTTP/1.1 1"),
            "redirect": lambda p, st, h, b, e: st.split(" ")[1] == str(p.redirect_code),
            "trickle": lambda p, st, h, b, e: e == "open",
        }
        with tempfile.TemporaryDirectory() as tmp:
            log = Path(tmp) / "log.jsonl"
            server = Server("--site", "shop", "--chaos", str(self.SEED), "--chaos-rate", "1",
                            "--chaos-wait", str(self.WAIT), "--log", str(log), sites=1)
            try:
                replay = chaos.Chaos(self.SEED, 1.0, self.WAIT)
                for kind, target in sorted(targets.items()):
                    with self.subTest(kind=kind):
                        plan = replay.plan_for("shop", target)
                        data, ended = self.read_answer(server.shop, target)
                        if kind == "garbage":
                            expected = plan.garbage
                            if expected is None:
                                expected = random.Random(plan.sub_seed).randbytes(plan.size)
                            self.assertEqual(data, expected)
                            continue
                        status, headers, body = self.split(data)
                        self.assertTrue(checks[kind](plan, status, headers, body, ended),
                                        f"{status!r} {headers} {len(body)} bytes, {ended}")
                self.assertIsNone(server.proc.poll(), "the server died")
                logged = {json.loads(line)["path"]: json.loads(line)["chaos"]
                          for line in log.read_text().splitlines()}
                self.assertEqual({target: logged[target] for target in targets.values()},
                                 {target: kind for kind, target in targets.items()})
            finally:
                server.stop()

    @staticmethod
    def inserted(original, data, extra):
        """Whether data is original with extra put in between two of its characters."""
        at = data.find(extra)
        while at >= 0:
            if (data[:at] + data[at + len(extra):] == original
                    and at in shop_server.chaos._gbk_boundaries(original)):
                return True
            at = data.find(extra, at + 1)
        return False

    def test_traps_on_the_wire(self):
        """The answers that found faults in the client: 1xx answers nobody asked
        for, redirects that lead nowhere, trickles, and notices that are not GBK."""
        chaos = shop_server.chaos
        notice = (DATA / "new.txt").read_bytes()
        utf8 = notice.decode("gbk").encode("utf-8")
        switching = b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"
        hint = b"HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload; as=style\r\n\r\n"
        plain = Server("--site", "shop", sites=1)
        try:
            page = fetch(plain.shop, "/?mod=brand").body
        finally:
            plain.stop()

        def not_gb18030(data):
            try:
                data.decode("gb18030")
            except UnicodeDecodeError:
                return True
            return False

        def answer_after(prefix):
            """prefix, then the complete normal page."""
            def check(p, target, data, ended):
                expected = prefix(data) if callable(prefix) else prefix
                status, _, body = self.split(data[len(expected):])
                return (data.startswith(expected) and status.endswith(" 200 OK") and body == page
                        and ended == "closed")
            return check

        def redirect(p, target, data, ended):
            status, _, body = self.split(data)
            head = data[:data.index(b"\r\n\r\n")].decode("latin-1").split("\r\n")
            locations = [line for line in head if line.replace(" ", "").lower().startswith("location:")]
            given = [] if p.location is None else p.location.replace("{target}", target).split("\r\n")
            size = p.huge if p.redirect_huge else len(body)
            return (status.startswith(f"{p.redirect_version} {p.redirect_code} ") and locations == given
                    and len(body) == size and ended == "closed")

        def trickle(p, target, data, ended):
            # Loopback would carry the whole answer at once; a few bytes a second come instead.
            head_end = data.find(b"\r\n\r\n")
            sent = data if p.trickle_head else data[head_end + 4:]
            return ended == "open" and 0 < len(sent) <= 40 and (head_end < 0) == p.trickle_head

        def notice_with(extras):
            """The notice with one of extras put in between two of its characters."""
            def check(p, target, data, ended):
                _, headers, body = self.split(data)
                return (headers["content-length"] == str(len(body)) and not_gb18030(body)
                        and any(self.inserted(notice, body, extra) for extra in extras))
            return check

        def notice_is(expected):
            return lambda p, target, data, ended: self.split(data)[2] == expected

        def lead_at_end(p, target, data, ended):
            body = self.split(data)[2]
            return body[:-1] == notice and 0x81 <= body[-1] <= 0xFE

        def mixed(p, target, data, ended):
            body = self.split(data)[2]
            return not_gb18030(body) and len(body) >= len(notice) + 5 and b"\x80" in body and b"\xff" in body

        # base target, kind, what the plan must hold, what must arrive
        cases = [
            ("/?mod=brand", "interim", {"interim": "101_alone"},
             lambda p, target, data, ended: data == switching and ended == "closed"),
            ("/?mod=brand", "interim", {"interim": "101_then_answer"}, answer_after(switching)),
            ("/?mod=brand", "interim", {"interim": "101_then_bytes"},
             lambda p, target, data, ended: data.startswith(switching) and len(data) == len(switching) + p.size),
            ("/?mod=brand", "interim", {"interim": "100_then_answer"},
             answer_after(b"HTTP/1.1 100 Continue\r\n\r\n")),
            ("/?mod=brand", "interim", {"interim": "many_103_then_answer"},
             answer_after(lambda data: hint * max(2, data.count(hint)))),
            ("/?mod=brand", "interim", {"interim": "1xx_with_body"},
             answer_after(b"HTTP/1.1 199 Odd\r\nContent-Length: 5\r\n\r\nhello")),
            ("/?mod=brand", "interim", {"interim": "100_until_close"},
             lambda p, target, data, ended: data.startswith(b"HTTP/1.1 100 Continue\r\n\r\n")
             and data == b"HTTP/1.1 100 Continue\r\n\r\n" * data.count(b" 100 ") and ended == "closed"),
            # The one that found a fault: an empty Location, then a body of megabytes.
            ("/1.txt", "redirect", {"location": "Location: ", "redirect_huge": True}, redirect),
            ("/1.txt", "redirect", {"location": "Location : {target}"}, redirect),
            ("/?mod=brand", "redirect", {"location": None}, redirect),
            ("/?mod=brand", "redirect", {"location": "Location: {target}\r\nLocation: /nowhere"}, redirect),
            ("/1.txt", "trickle", {"trickle_head": True}, trickle),
            ("/new.txt", "trickle", {"trickle_head": False}, trickle),
            ("/new.txt", "bad_notice", {"notice_fault": "lone_80"}, notice_with([b"\x80"])),
            ("/new.txt", "bad_notice", {"notice_fault": "lone_ff"}, notice_with([b"\xff"])),
            ("/new.txt", "bad_notice", {"notice_fault": "bad_trail"}, notice_with(chaos.BAD_PAIRS)),
            ("/new.txt", "bad_notice", {"notice_fault": "lead_at_end"}, lead_at_end),
            ("/new.txt", "bad_notice", {"notice_fault": "utf8"}, notice_is(utf8)),
            ("/new.txt", "bad_notice", {"notice_fault": "utf8_bom"}, notice_is(b"\xef\xbb\xbf" + utf8)),
            ("/new.txt", "bad_notice", {"notice_fault": "mixed"}, mixed),
        ]
        # For each case a target of its own, whose first answer is the one wanted
        # (the query is ignored, and the text files are known by their path).
        picked = []
        for base, kind, wanted, check in cases:
            predict = chaos.Chaos(self.SEED, 1.0, self.WAIT)
            sep = "&" if "?" in base else "?"
            for i in range(20000):
                target = f"{base}{sep}try={i}"
                plan = predict.plan_for("shop", target)
                if plan.kind == kind and all(getattr(plan, k) == v for k, v in wanted.items()):
                    picked.append((target, plan, check))
                    break
            else:
                self.fail(f"no target gets {kind} {wanted}")
        self.assertEqual(len({target for target, _, _ in picked}), len(picked), "a target twice")

        with tempfile.TemporaryDirectory() as tmp:
            log = Path(tmp) / "log.jsonl"
            server = Server("--site", "shop", "--chaos", str(self.SEED), "--chaos-rate", "1",
                            "--chaos-wait", str(self.WAIT), "--log", str(log), sites=1)
            try:
                for target, plan, check in picked:
                    with self.subTest(target=target, kind=plan.kind, variant=plan.variant):
                        data, ended = self.read_answer(server.shop, target)
                        self.assertTrue(check(plan, target, data, ended),
                                        f"{data[:300]!r}... {len(data)} bytes, {ended}")
                self.assertIsNone(server.proc.poll(), "the server died")
                logged = {json.loads(line)["path"]: json.loads(line).get("chaos_variant")
                          for line in log.read_text().splitlines()}
                self.assertEqual({target: logged[target] for target, _, _ in picked},
                                 {target: plan.variant for target, plan, _ in picked})
            finally:
                server.stop()

    def test_a_seed_replays_the_same_answers_in_any_order(self):
        def kinds(order, seed=self.SEED):
            chaos = shop_server.chaos.Chaos(seed, 0.5, self.WAIT)
            seen = {}
            for site, target in order:
                plan = chaos.plan_for(site, target)
                seen.setdefault((site, target), []).append(plan and (plan.kind, plan.sub_seed))
            return seen

        a, b = ("shop", "/1.txt"), ("shop", "/?mod=brand")
        first = kinds([a, b] * 30)
        self.assertEqual(first, kinds([a] * 30 + [b] * 30))
        self.assertNotEqual(first, kinds([a, b] * 30, seed=self.SEED + 1))
        # About half bent: a rate that is not applied would show here.
        bent = sum(plan is not None for plans in first.values() for plan in plans)
        self.assertTrue(15 < bent < 45, bent)

    def test_rates_and_text_files(self):
        chaos = shop_server.chaos
        # rate, target, the kinds it must get
        cases = [(0.0, "/1.txt", set()), (0.0, "/new.txt", set()),
                 (1.0, "/1.txt", set(chaos.TEXT_KINDS)),
                 (1.0, "/new.txt", set(chaos.NOTICE_KINDS)),
                 (1.0, "/?mod=brand", set(chaos.KINDS))]
        for rate, target, expected in cases:
            with self.subTest(rate=rate, target=target):
                source = chaos.Chaos(self.SEED, rate, self.WAIT)
                kinds = set()
                for _ in range(600):
                    plan = source.plan_for("shop", target)
                    if plan:
                        kinds.add(plan.kind)
                        self.assertLessEqual(plan.seconds, self.WAIT)
                        if target.endswith(".txt"):
                            self.assertLessEqual(plan.huge, chaos.HUGE_MAX["text"])
                        self.assertLessEqual(plan.trickle_seconds, chaos.TRICKLE_SECONDS[1])
                # Never endless on the text files, and bad notices on the notice only.
                self.assertEqual(kinds, expected)

    def test_status_file_answers_follow_the_seed_and_are_logged(self):
        with tempfile.TemporaryDirectory() as tmp:
            log = Path(tmp) / "log.jsonl"
            server = Server("--site", "shop", "--status", "no", "--chaos", str(self.SEED),
                            "--chaos-rate", "0.5", "--chaos-wait", str(self.WAIT), "--log", str(log),
                            sites=1)
            try:
                predict = shop_server.chaos.Chaos(self.SEED, 0.5, self.WAIT)
                expected = []
                for _ in range(12):
                    plan = predict.plan_for("shop", "/1.txt")
                    expected.append(plan.kind if plan else None)
                    data, ended = self.read_answer(server.shop, "/1.txt", seconds=3)
                    if plan is None:
                        self.assertEqual(self.split(data)[2], b"no")
                        self.assertEqual(ended, "closed")
                logged = [json.loads(line)["chaos"] for line in log.read_text().splitlines()]
                self.assertEqual(logged, expected)
                self.assertIn(None, expected)
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
