"""The WinINet backend when HttpOpenRequestA makes no handle, under Wine: a
test driver (open_request_failure.exe) opens requests that WinINet refuses,
hundreds of times for each way of refusing, then fetches a page through the
same client. Each refused opening fails cleanly and frees its exchange at
once, exactly once (none is left, and none is freed twice, which would count
below none), the client still works afterwards, and the exchange of the
request that was sent is freed once WinINet reports its handle's closing."""

import http.server
import os
import tempfile
import threading
import unittest

from tests.e2e.wine.product import close_session, open_session

DRIVER = "open_request_failure.exe"
OPENINGS = 300  # for each way of refusing
CASES = ["client_as_connection", "no_connection", "closed_connection"]
BODY = b"the page after the refusals\r\n"


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(BODY)))
        self.end_headers()
        self.wfile.write(BODY)

    def log_message(self, *args):
        pass


def setUpModule():
    global session, home
    home, session = open_session("tolvane-wine-open-request-home-")


def tearDownModule():
    close_session(home, session)


class RefusedOpenings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.path.join(session.bin, DRIVER)):
            raise AssertionError(f"no {DRIVER} in {session.bin}: build the target open_request_failure")
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def run_driver(self):
        url = f"http://127.0.0.1:{self.server.server_address[1]}/page.txt"
        with tempfile.TemporaryFile() as output:
            program = session.start(DRIVER, [url, str(OPENINGS)], output=output)
            try:
                code = program.wait(timeout=180)
            finally:
                program.kill()
            output.seek(0)
            text = output.read().decode("utf-8", "replace")
        values = {}
        for line in text.splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[0] in ("failed", "alive", "fetched", "alive_at_end"):
                values[tuple(fields[:-1])] = int(fields[-1])
        return code, values, text

    def test_each_refused_opening_fails_cleanly_and_frees_its_exchange_once(self):
        code, values, text = self.run_driver()
        self.assertEqual(code, 0, f"the driver did not end cleanly:\n{text}")
        for case in CASES:
            with self.subTest(case):
                self.assertEqual(values.get(("failed", case)), OPENINGS, text)
                self.assertEqual(values.get(("alive", case)), 0, text)
        with self.subTest("the client works afterwards"):
            self.assertEqual(values.get(("fetched",)), len(BODY), text)
        with self.subTest("the sent request's exchange is freed after its closing"):
            self.assertEqual(values.get(("alive_at_end",)), 0, text)


if __name__ == "__main__":
    unittest.main()
