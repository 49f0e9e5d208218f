"""A table of cases run once for each runner that can run it (the Linux
program, the Windows one under Wine): a test method for each case, named by
the case, in every test class that names a runner; the class skipped with the
runner's own reason where it cannot run."""

import unittest


class RunnerTable:
    """Base of the test classes that run a table with one runner. A subclass
    sets cases (each with a name) and run_case(self, case), and the concrete
    classes beside it set runner: an object with unavailable() (why it cannot
    run, or None), start() and stop()."""

    runner = None
    cases = ()

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        if cls.runner is not None:
            for case in cls.cases:
                setattr(cls, f"test_{case.name}", lambda self, case=case: self.run_case(case))

    @classmethod
    def setUpClass(cls):
        reason = cls.runner.unavailable()
        if reason:
            raise unittest.SkipTest(reason)
        cls.addClassCleanup(cls.runner.stop)
        cls.runner.start()
