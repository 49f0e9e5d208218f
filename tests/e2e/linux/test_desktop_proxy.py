"""The desktop's proxy on the real program: the status and notice fetches and a
tile's page in the embedded browser take the same way to the shop, through a
logging proxy on 127.0.0.1 where the desktop's settings or the environment
name one, and direct where they exempt the shop."""

import base64
import contextlib
import os
import socket
import socketserver
import tempfile
import threading
import time
import unittest

from tests.harness.display import XSession
from tests.harness.program import Program
from tests.harness.program import program_copy
from tests.harness.shop import SHOP_PORT, Shop

BLANK = {"body": "<html><body></body></html>", "type": "text/html"}
NOTICE = "新版本来了\r\n".encode("gbk")
NINE_TILE = (134, 137)
SHOP = f"http://127.0.0.1:{SHOP_PORT}"
# The status file twice ("no", then "no" again), the notice, the pressed tile's page.
WANTED = ["/1.txt", "/1.txt", "/new.txt", "/?mod=goods&ac=nine"]
MARK = b"Via: 1.1 tolvane-test-proxy"
# A port nothing listens on: a request sent there fails.
DEAD_PROXY = "http://127.0.0.1:9"
PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "no_proxy")


class LoggingProxy:
    """A forwarding HTTP proxy on 127.0.0.1: it records the target of every
    request it is given and marks each one it passes on, so that the shop can
    tell what came through it. One request per connection."""

    def __init__(self):
        self.targets = []
        proxy = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                proxy.forward(self.request)

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    def forward(self, client):
        head = b""
        while b"\r\n\r\n" not in head:
            data = client.recv(65536)
            if not data:
                return
            head += data
        head, body = head.split(b"\r\n\r\n", 1)
        request_line, *headers = head.split(b"\r\n")
        method, target, version = request_line.split(b" ")
        self.targets.append(target.decode("latin-1"))
        if not target.startswith(b"http://"):
            client.sendall(b"HTTP/1.0 501 Not Implemented\r\nConnection: close\r\n\r\n")
            return
        authority, slash, rest = target[len(b"http://"):].partition(b"/")
        host, _, port = authority.rpartition(b":")
        kept = [h for h in headers
                if h.split(b":", 1)[0].strip().lower() not in (b"connection", b"proxy-connection", b"keep-alive")]
        length = next((int(h.split(b":", 1)[1]) for h in kept if h.lower().startswith(b"content-length:")), 0)
        while len(body) < length:
            data = client.recv(65536)
            if not data:
                break
            body += data
        upstream = socket.create_connection((host.decode(), int(port)))
        with upstream:
            upstream.sendall(b"\r\n".join([b" ".join([method, slash + rest or b"/", version]), *kept,
                                           MARK, b"Connection: close", b"", b""]) + body)
            while data := upstream.recv(65536):
                client.sendall(data)


def desktop_settings(config_home, keyfile):
    """The desktop's settings as GSettings' keyfile backend reads them."""
    folder = os.path.join(config_home, "glib-2.0", "settings")
    os.makedirs(folder)
    with open(os.path.join(folder, "keyfile"), "w", encoding="utf-8") as f:
        f.write(keyfile)


def gnome_manual_proxy(port, exempt):
    ignore = "['localhost', '127.0.0.0/8', '::1']" if exempt else "@as []"
    return (f"[system/proxy]\nmode='manual'\nignore-hosts={ignore}\n\n"
            f"[system/proxy/http]\nhost='127.0.0.1'\nport={port}\n")


# Each way the proxy can be named, the environment the program starts with and
# whether the shop's requests must pass through the proxy. Under GNOME the
# desktop's settings decide and the variables are not read; elsewhere they are.
CASES = [
    ("the GNOME settings name the proxy; the variables point elsewhere and exempt the shop",
     lambda proxy: gnome_manual_proxy(proxy.port, exempt=False),
     lambda proxy: {"XDG_CURRENT_DESKTOP": "ubuntu:GNOME", "GSETTINGS_BACKEND": "keyfile",
                    "http_proxy": DEAD_PROXY, "no_proxy": "127.0.0.1,localhost"},
     True),
    ("the GNOME settings exempt the shop's host; the variables name the proxy",
     lambda proxy: gnome_manual_proxy(proxy.port, exempt=True),
     lambda proxy: {"XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "keyfile", "http_proxy": proxy.url},
     False),
    ("no desktop settings: the variables name the proxy",
     None,
     lambda proxy: {"XDG_CURRENT_DESKTOP": "openbox", "GSETTINGS_BACKEND": "memory", "http_proxy": proxy.url},
     True),
]


class DesktopProxy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = XSession()
        # Only what each case sets: none of the proxy variables of whoever runs the tests.
        for name in PROXY_VARIABLES:
            cls.x.env.pop(name, None)
            cls.x.env.pop(name.upper(), None)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()

    def run_start_and_tile(self, settings, environment):
        """Starts the program on a status of "no", closes the notice and presses
        the nine tile; gives the targets the proxy was given and, for each
        request the shop received, its target and whether it came through the
        proxy."""
        with contextlib.ExitStack() as cleanup:
            shop = Shop(script={"/1.txt": ["no", "no"], "/": BLANK, "*": BLANK,
                                "/new.txt": {"body_b64": base64.b64encode(NOTICE).decode()}})
            cleanup.callback(shop.close)
            proxy = LoggingProxy()
            cleanup.callback(proxy.close)
            home = tempfile.mkdtemp(prefix="tolvane-home-")
            if settings:
                desktop_settings(os.path.join(home, ".config"), settings(proxy))
            program = Program(self.x, home=home, program=os.path.join(program_copy(), "tolvane"),
                              env=environment(proxy))
            cleanup.callback(program.kill)
            notice = self.x.find_window("有新版本啦……", pid=program.pid)
            self.assertIsNotNone(notice, f"no notice; the shop saw {shop.requests()}, the proxy {proxy.targets}")
            self.x.press_key(notice, "Escape")
            deadline = time.time() + 20
            while time.time() < deadline and self.x.find_window("有新版本啦……", pid=program.pid, timeout=0.5):
                time.sleep(0.2)
            main = self.x.find_window("Tolvane V1.0.1.0", pid=program.pid)
            left, top, _, _ = self.x.client_geometry(main)
            self.x.click(left + NINE_TILE[0], top + NINE_TILE[1])
            self.assertTrue(shop.wait_for_request(WANTED[-1], timeout=30), shop.requests())
            time.sleep(1)  # anything the page still asks for
            program.kill()
            received = [(head.split(b" ")[1].decode("latin-1"), MARK in head) for head in shop.heads()]
            return list(proxy.targets), received

    def test_fetches_and_pages_take_the_desktops_way_to_the_shop(self):
        for name, settings, environment, through_proxy in CASES:
            with self.subTest(name):
                proxy_targets, received = self.run_start_and_tile(settings, environment)
                self.assertEqual([target for target, _ in received if target in WANTED], WANTED)
                self.assertEqual([target for target, came in received if came != through_proxy], [],
                                 "these reached the shop another way")
                if through_proxy:
                    self.assertEqual([t for t in proxy_targets if t[len(SHOP):] in WANTED],
                                     [SHOP + path for path in WANTED])
                else:
                    self.assertEqual(proxy_targets, [])


if __name__ == "__main__":
    unittest.main()
