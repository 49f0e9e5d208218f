#!/usr/bin/env python3
"""The command line: options refused, single sites, scripts checked at start,
and the launcher that starts and stops the shop in the background."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import shop_server
from shop_test_support import DATA, LAUNCHER, SERVER, Server, fetch, running, write_json


class CommandLineTest(unittest.TestCase):
    def run_server(self, *args):
        return subprocess.run([sys.executable, str(SERVER), *args], capture_output=True,
                              text=True, timeout=10)

    def test_refuses_other_bind_addresses_and_bad_options(self):
        cases = [
            (["--host", "0.0.0.0"], "refusing"),
            (["--host", "localhost"], "refusing"),
            (["--host", "192.168.1.10"], "refusing"),
            (["--host", "::1"], "refusing"),
            (["--port", "70000"], "--port"),
            (["--status", "maybe"], "--status"),
            (["--data", "/nonexistent"], "catalogue"),
            (["--idle-timeout", "0"], "--idle-timeout"),
            (["--idle-timeout", "5000"], "at most 3600 seconds"),
            (["--chaos", "1", "--chaos-rate", "1.5"], "--chaos-rate"),
            (["--chaos", "1", "--chaos-wait", "-1"], "--chaos-wait"),
            (["--chaos", "1", "--script", str(DATA / "scripts" / "status_flip.json")], "--script"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.run_server("--port", "0", "--official-port", "0", *args)
                self.assertEqual(r.returncode, 2)
                self.assertIn(message, r.stderr)
                self.assertNotIn("listening", r.stdout)

    def test_single_site_runs(self):
        server = Server("--site", "official", sites=1)
        try:
            self.assertEqual(len(server.ports), 1)
            self.assertIn("商家报名", fetch(server.ports[0], "/?mod=business").text)
            self.assertEqual(fetch(server.ports[0], "/1.txt").code, 404)
        finally:
            server.stop()

    def test_shipped_example_scripts_load(self):
        scripts = sorted((DATA / "scripts").glob("*.json"))
        self.assertTrue(scripts)
        for path in scripts:
            with self.subTest(script=path.name):
                r = self.run_server("--check", "--script", str(path))
                self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_bad_scripts_are_refused(self):
        cases = [
            ({"/a": {"bogus": 1}}, "unknown keys"),
            ({"/a": {"delay": -1}}, "delay"),
            ({"/a": {"hold": 1e9}}, "delay/hold"),
            ({"/a": {"delay": 1, "hold": 1}}, "give one"),
            ({"/a": {"body": "x", "body_b64": "eA=="}}, "not both"),
            ({"/a": {"body_b64": "!!!"}}, "base64"),
            ({"/a": {"body": "€", "encoding": "gbk"}}, "gbk"),
            ({"/a": {"encoding": "nope"}}, "encoding"),
            ({"/a": {"length": -1}}, "length"),
            ({"/a": {"pause_after": 3}}, "pause_after needs pause"),
            ({"/a": {"raw": "x", "code": 200}}, "raw goes only"),
            ({"/a": {"code": 42}}, "code"),
            ({"/a": {"headers": ["X"]}}, "headers"),
            ({"/a": {"cookies": [1]}}, "cookies"),
            ({"/a": []}, "empty"),
            ({"/a": {"seq": ["x"], "then": "loop"}}, "then"),
            ({"/a": {"seq": ["x"], "delay": 1}}, "only then"),
            ({"a": "x"}, "must be a path"),
            ({"other:/a": "x"}, "must be a path"),
            ([1], "top level"),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for i, (script, message) in enumerate(cases):
                with self.subTest(script=script):
                    path = write_json(tmp, f"s{i}.json", script)
                    with self.assertRaisesRegex(shop_server.ConfigError, re.escape(message)):
                        shop_server.Script.load(path)
            # And through the command line, where a bad script must stop the start.
            not_json = Path(tmp) / "bad.json"
            not_json.write_text("{", encoding="utf-8")
            r = self.run_server("--check", "--script", str(not_json))
            self.assertEqual(r.returncode, 2)
            self.assertIn("cannot read script", r.stderr)


class LauncherTest(unittest.TestCase):
    def test_start_and_stop(self):
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, SHOP_PORT="0", OFFICIAL_PORT="0", SHOP_STATE_DIR=tmp,
                       PYTHON=sys.executable)
            start = subprocess.run(["bash", str(LAUNCHER)], env=env, capture_output=True,
                                   text=True, timeout=20)
            pid_file = Path(tmp) / "shop_server.pid"
            try:
                self.assertEqual(start.returncode, 0, start.stderr)
                ports = [int(p) for p in re.findall(r"^listening on http://127\.0\.0\.1:(\d+)$",
                                                     start.stdout, re.M)]
                self.assertEqual(len(ports), 2)
                self.assertEqual(fetch(ports[0], "/1.txt").body, b"yes")
                self.assertIn("商家报名", fetch(ports[1], "/?mod=business").text)
                again = subprocess.run(["bash", str(LAUNCHER)], env=env, capture_output=True,
                                       text=True, timeout=20)
                self.assertEqual(again.returncode, 1)
                self.assertIn("already running", again.stderr)
            finally:
                pid = int(pid_file.read_text()) if pid_file.exists() else None
                stop = subprocess.run(["bash", str(LAUNCHER), "stop"], env=env, capture_output=True,
                                      text=True, timeout=20)
            self.assertEqual(stop.returncode, 0)
            self.assertIsNotNone(pid)
            self.assertFalse(running(pid), "server still running after stop")
            self.assertFalse(pid_file.exists())

    def test_failed_start_is_reported(self):
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, SHOP_PORT="0", OFFICIAL_PORT="0", SHOP_STATE_DIR=tmp,
                       PYTHON=sys.executable)
            r = subprocess.run(["bash", str(LAUNCHER), "--status", "maybe"], env=env,
                               capture_output=True, text=True, timeout=20)
            self.assertEqual(r.returncode, 1)
            self.assertIn("--status", r.stderr)
            self.assertFalse((Path(tmp) / "shop_server.pid").exists())


if __name__ == "__main__":
    unittest.main()
