"""The shop's login survives a restart: a cookie with an expiry that the
shop's page set comes back with the next start's first page request, kept in
the program's own data folder; a cookie without one ends with the program."""

import os
import sqlite3
import tempfile
import unittest

from tests.harness.display import XSession
from tests.harness.program import Program
from tests.harness.shop import Shop
from tests.harness.waiting import wait_for

MAIN_TITLE = "Tolvane V1.0.1.0"
HOME_PAGE = {"body": "<html><body></body></html>", "type": "text/html",
             "cookies": ["login=kept; Max-Age=86400; Path=/", "visit=once; Path=/"]}


def cookie_header(head):
    """The Cookie header's value of a raw request head, or None."""
    for line in head.decode("latin-1").split("\r\n")[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "cookie":
            return value.strip()
    return None


class ShopLogin(unittest.TestCase):
    def setUp(self):
        self.x = XSession()
        self.addCleanup(self.x.close)
        self.shop = Shop(script={"/": HOME_PAGE})
        self.addCleanup(self.shop.close)
        self.home = tempfile.mkdtemp(prefix="tolvane-home-")
        self.store = os.path.join(self.home, ".local", "share", "tolvane", "cookies.sqlite")
        # As an earlier version's WebKit left it: readable by all.
        os.makedirs(os.path.dirname(self.store))
        os.chmod(os.path.dirname(self.store), 0o755)

    def start(self):
        program = Program(self.x, home=self.home)
        self.addCleanup(program.kill)
        window = self.x.find_window(MAIN_TITLE, pid=program.pid)
        self.assertIsNotNone(window, "MainWindow never appeared")
        return program, window

    def stored(self):
        """The names of the cookies in the store, once it has been made."""
        if not os.path.exists(self.store):
            return []
        with sqlite3.connect(f"file:{self.store}?mode=ro", uri=True) as db:
            try:
                return sorted(name for (name,) in db.execute("SELECT name FROM moz_cookies"))
            except sqlite3.Error:
                return []

    def test_a_lasting_cookie_comes_back_after_a_restart_and_a_session_cookie_does_not(self):
        program, window = self.start()
        self.assertTrue(self.shop.wait_for_request("/", timeout=30), self.shop.requests())
        self.assertEqual(wait_for(self.stored), ["login"], "the lasting cookie was not stored")
        self.assertEqual(os.stat(os.path.dirname(self.store)).st_mode & 0o777, 0o700)
        self.x.press_key(window, "Escape")
        self.assertEqual(program.wait(20), 0)

        self.start()
        self.assertTrue(wait_for(lambda: self.shop.requests().count("/") == 2, timeout=30),
                        self.shop.requests())
        heads = [head for head in self.shop.heads() if head.startswith(b"GET / ")]
        self.assertIsNone(cookie_header(heads[0]), "the first start sent a cookie")
        self.assertEqual(cookie_header(heads[1]), "login=kept")


if __name__ == "__main__":
    unittest.main()
