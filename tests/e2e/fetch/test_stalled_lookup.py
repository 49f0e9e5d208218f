"""tolvane-fetch on Linux when the name lookup stalls: the fetch ends within
its exchange bound whatever the resolver does. A shim put before the C
library (LD_PRELOAD) makes getaddrinfo of one name sleep, then answer
127.0.0.1; libcurl resolves "localhost" itself, so the name is another."""

import os
import shutil
import subprocess
import tempfile
import unittest
from collections import namedtuple

from tests.harness.processes import TimedRunAside

from .runners import LinuxRunner
from .shop import ScriptedShop

NAME = "stalled.tolvane.test"
NEVER = 3600  # seconds: longer than anything here waits
MARGIN_SECONDS = 5  # starting the program

SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*lookup)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                struct addrinfo** found) {
  lookup real = (lookup)dlsym(RTLD_NEXT, "getaddrinfo");
  if (node && strcmp(node, "%(name)s") == 0) {
    sleep((unsigned)atoi(getenv("STALLED_LOOKUP_SECONDS")));
    node = "127.0.0.1";
  }
  return real(node, service, hints, found);
}
"""

Case = namedtuple("Case", "name stall args output bound")

CASES = [
    # The shim itself: a lookup that answers late still leads to the shop.
    Case("a_slow_lookup_still_gives_the_text", 1, ("--exchange-seconds", "6"), b"yes", 6),
    Case("a_lookup_that_never_answers_ends_at_a_shortened_bound", NEVER,
         ("--exchange-seconds", "3"), b"", 3),
    # With the real limits the connect limit (15 s, the lookup included) comes first.
    Case("a_lookup_that_never_answers_ends_within_the_real_bound", NEVER, (), b"", 20),
]


class StalledLookup(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runner = LinuxRunner()
        reason = cls.runner.unavailable() or (None if shutil.which("cc") else "no C compiler")
        if reason:
            raise unittest.SkipTest(reason)
        folder = tempfile.mkdtemp(prefix="tolvane-lookup-shim-")
        source = os.path.join(folder, "shim.c")
        with open(source, "w") as f:
            f.write(SHIM % {"name": NAME})
        cls.shim = os.path.join(folder, "shim.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", cls.shim, source, "-ldl"], check=True)
        cls.shop = ScriptedShop({"/1.txt": "yes"})
        cls.addClassCleanup(cls.shop.close)

    def test_each_fetch_ends_within_its_bound(self):
        # Each fetch only waits on its stalled lookup: all run at once, so
        # that the longest bound is waited out once.
        url = f"http://{NAME}:{self.shop.port}/1.txt"
        runs = []
        for case in CASES:
            env = dict(self.runner.env, LD_PRELOAD=self.shim, STALLED_LOOKUP_SECONDS=str(case.stall))
            runs.append(TimedRunAside(self.runner.command([*case.args, url]), env, case.bound + 60))
        for case, run in zip(CASES, runs):
            with self.subTest(case.name):
                result, elapsed = run.result()
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                self.assertEqual(result.stdout, case.output)
                self.assertLess(elapsed, case.bound + MARGIN_SECONDS, "the fetch outlasted its bound")


if __name__ == "__main__":
    unittest.main()
