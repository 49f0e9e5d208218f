"""tolvane-fetch against answers no honest server gives: each fetch must end
within its exchange bound, whatever the server does, and a fetch the bound
ended gives the empty text, as any failed fetch does. One table, run on Linux
and, with the Windows build, under Wine. The bound is shortened for the test,
except in the row that checks the real one."""

import random
import unittest
from collections import namedtuple

from tests.harness.case_table import RunnerTable
from tests.harness.processes import TimedRunAside, timed_run

from .raw_server import Every, Hold, RawServer
from .runners import LinuxRunner, WineRunner

# Bytes 1 to 255 only: a zero byte would end the text.
_rng = random.Random(12)
BODY = bytes(_rng.randrange(1, 256) for _ in range(300000))
OK_HEAD = b"HTTP/1.0 200 OK\r\n\r\n"

# What a run may take beyond its bound: starting the program (and Wine's).
MARGIN_SECONDS = 5

Case = namedtuple("Case", "name steps output args bound aside", defaults=(False,))
# output: the text, or per runner {"linux": ..., "wine": ...}. bound: the
# exchange's limit in seconds, the one args set or the real one. aside: the
# row's server is quiet and its fetch only waits for the bound: it runs from
# the table's start beside the other rows (each on a server of its own) and
# is checked in its turn, so that the table waits out its longest bound once.


def shortened(seconds, stall=None):
    """A shorter exchange bound and, if given, stall limit."""
    args = ("--exchange-seconds", str(seconds))
    return args + (("--stall-seconds", str(stall)) if stall else ())


CASES = [
    # libcurl takes these answers as the final ones, and their status is not a
    # 2xx: the text is empty, the body unread. Wine follows the first two to
    # the same address again and again, until the bound ends the exchange.
    Case("redirect_with_empty_location_then_a_body",
         [b"HTTP/1.0 302 Found\r\nLocation: \r\n\r\n" + BODY], b"", shortened(4, stall=3), 4),
    Case("redirect_with_a_blank_before_the_colon_then_a_body",
         [b"HTTP/1.0 302 Found\r\nLocation : /1.txt\r\n\r\n" + BODY], b"", shortened(4, stall=3), 4),
    Case("unsolicited_101_then_a_body", [b"HTTP/1.0 101 Switching Protocols\r\n\r\n" + BODY],
         b"", shortened(4, stall=3), 4),
    Case("redirect_to_itself_forever",
         [b"HTTP/1.0 302 Found\r\nLocation: /1.txt\r\nContent-Length: 0\r\n\r\n"], b"",
         shortened(4), 4),
    # A body that keeps moving never trips the stall limit; the bound ends it,
    # and a body cut by the bound is no body: what came before is not handed on.
    Case("trickling_body", [OK_HEAD + b"yes\0", Every(0.5, b"x")], b"",
         shortened(4, stall=2), 4, aside=True),
    Case("endless_body", [OK_HEAD + b"yes\0", Every(0.01, b"x" * 16384)], b"",
         shortened(4, stall=2), 4),
    # Past the longest body the text is empty, long before the bound.
    Case("endless_flood_past_the_longest_body", [OK_HEAD, Every(0, b"x" * (1 << 20))], b"",
         shortened(15), 15),
    # The stall limit is set past the bound, so that only the bound can end these.
    Case("headers_never_come", [Hold()], b"", shortened(3, stall=60), 3, aside=True),
    Case("interim_answer_then_nothing", [b"HTTP/1.1 100 Continue\r\n\r\n", Hold()], b"",
         shortened(3, stall=60), 3, aside=True),
    Case("trickling_headers", [b"HTTP/1.0 200 OK\r\nX-Slow: ", Every(0.5, b"x")], b"",
         shortened(3, stall=60), 3, aside=True),
    Case("real_bound_ends_a_trickling_body", [OK_HEAD + b"yes\0", Every(1, b"x")], b"", (), 20,
         aside=True),
]


class HostileTable(RunnerTable):
    """The table, run by one runner. Subclasses name the runner."""

    cases = CASES

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.aside = {case.name: cls.start(case) for case in cls.cases if case.aside}

    @classmethod
    def start(cls, case):
        server = RawServer(case.steps)
        cls.addClassCleanup(server.close)
        return server, TimedRunAside(cls.runner.command([*case.args, server.base + "/1.txt"]),
                                     cls.runner.env, case.bound + 60)

    def run_case(self, case):
        if case.aside:
            server, run = self.aside[case.name]
            result, elapsed = run.result()
        else:
            server = RawServer(case.steps)
            self.addCleanup(server.close)
            result, elapsed = timed_run(self.runner.command([*case.args, server.base + "/1.txt"]),
                                        self.runner.env, case.bound + 60)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        output = case.output[self.runner.name] if isinstance(case.output, dict) else case.output
        self.assertEqual(len(result.stdout), len(output))
        self.assertEqual(result.stdout, output)
        self.assertLess(elapsed, case.bound + MARGIN_SECONDS, "the fetch must end within its bound")
        self.assertTrue(server.heads(), "the request reached the server")


class HostileAnswersOnLinux(HostileTable, unittest.TestCase):
    runner = LinuxRunner()


class HostileAnswersUnderWine(HostileTable, unittest.TestCase):
    runner = WineRunner()


if __name__ == "__main__":
    unittest.main()
