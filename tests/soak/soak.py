"""The soak run: the real program against a shop that misbehaves at random,
pressed at random for a bounded time, started again each time Esc ends it.
Several seeds run one after the other, each with a shop of its own.

Each start passes when the program ended with code 0 where a user ended it,
answered after every press, did what the press must do (Esc closes,
the badge opens NoticeWindow) and left no report behind (the sanitizers'
logs on Linux, a crash under Wine). A program that stops answering gets a
backtrace saved and is killed. Ends with "N passed, M failed" over the starts
(and one failure more for each seed whose run as a whole broke down)."""

import argparse
import json
import os
import random
import subprocess
import sys
import threading
import time
import traceback

from tests.harness.results import print_closing_line
from tests.harness.shop import Shop
from tests.soak import model

SHOP_PORT, OFFICIAL_PORT = 8775, 8776
CHAOS_RATE = float(os.environ.get("SOAK_CHAOS_RATE", "0.35"))  # the share of answers bent
CHAOS_WAIT = 4.0
TEXT_FILES = ("/1.txt", "/new.txt")

# Bounds of the watchdog, in seconds.
FIRST_WINDOW = 90   # from the start to its first window, which comes before the status fetches
ANSWER = 30         # for the program to answer after a press, or to show what the press opens
EXIT = 60           # from Esc on MainWindow to the end of the process (the leak check runs then)
# The program ends each fetch 20 s after its connection, and a start makes up
# to three (the status file twice, the notice once), blocking all the while.
FETCH = 20
START_FETCHES = 3 * FETCH + ANSWER  # from the first window until the program answers
# Past a seed's length, before its run is declared hung: the last start may
# begin just before the end and take all its bounds, closing three windows.
GRACE = FIRST_WINDOW + START_FETCHES + 3 * ANSWER + EXIT + 30


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--platform", choices=("linux", "wine"), required=True)
    p.add_argument("--bin", required=True, help="the build's bin directory")
    p.add_argument("--work", required=True, help="directory for logs, backtraces and the program's files")
    p.add_argument("--seconds", type=float, default=float(os.environ.get("SOAK_SECONDS", "180")),
                   help="length of the run of each seed")
    p.add_argument("--shop-port", type=int, default=SHOP_PORT,
                   help="the shop's port the build talks to (SHOP_HOST); the soak's own by default")
    p.add_argument("--official-port", type=int, default=OFFICIAL_PORT,
                   help="the official site's port the build talks to (OFFICIAL_HOST)")
    p.add_argument("--seed", type=int, action="append",
                   help="a seed to run (again for several); default: SOAK_SEED, or a new random one")
    args = p.parse_args()
    if not args.seed:
        args.seed = model.parse_seeds(os.environ.get("SOAK_SEED", "")) or [
            random.SystemRandom().randrange(1 << 31)]
    return args


def startup_overdue(started, shown_at, now):
    """Why a start that began at started, and showed its first window at
    shown_at (None while none), counts as hung at now; None while it does not."""
    if shown_at is None:
        if now - started > FIRST_WINDOW:
            return f"no window within {FIRST_WINDOW} s of the start"
    elif now - shown_at > START_FETCHES:
        return (f"no answer within {START_FETCHES} s of the first window (its status and notice "
                f"fetches take {FETCH} s each at most)")
    return None


def describe_answers(entries):
    """What the status and notice files got, from the shop's log lines of a start."""
    said = []
    for entry in entries:
        if entry.get("path") in TEXT_FILES:
            kind = entry.get("chaos") or "normal"
            variant = entry.get("chaos_variant")
            said.append(f"{entry['path']} {kind}" + (f" ({variant})" if variant else ""))
    return ", ".join(said) or "no status fetch"


def chaos_shop(work, seed, ports=(SHOP_PORT, OFFICIAL_PORT)):
    """The demo shop with --chaos, on the ports the build talks to (the
    soak's own unless told); the status file answers what set_status last
    wrote."""
    status_file = os.path.join(work, "status.txt")
    with open(status_file, "wb") as f:
        f.write(b"yes")
    return Shop(status=status_file, port=ports[0], official_port=ports[1], chaos=seed,
                chaos_options={"chaos_rate": CHAOS_RATE, "chaos_wait": CHAOS_WAIT, "idle_timeout": 5},
                log_path=os.path.join(work, f"shop-requests-{seed}.jsonl"),
                errors_path=os.path.join(work, f"shop-errors-{seed}.txt"))


class Soak:
    """Starts and presses, over one seed after another; the counts are the
    whole run's."""

    def __init__(self, program, work):
        self.program = program
        self.work = work
        self.shop = None
        self.seed = None
        self.rng = None
        self.soft_end = time.monotonic()
        self.hard_end = float("inf")  # set by each seed's run
        self.seed_starts = 0
        self.actions = 0
        self.starts = 0
        self.passed = 0
        self.failed = 0

    def hung(self, reasons, what):
        """A program that stopped answering: its backtrace, then its end."""
        path = os.path.join(self.work, f"backtrace-start-{self.starts}.txt")
        try:
            self.program.backtrace(path)
            saved = f"backtrace in {path}"
        except (OSError, subprocess.SubprocessError) as e:
            saved = f"no backtrace: {e}"
        # Tells a long stall from a program that never comes back.
        if self.program.poll() is None and self.program.answers(5):
            saved += " (it answered again afterwards)"
        self.program.kill()
        reasons.append(f"{what}; {saved}")

    def wait_for(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.2)
        return condition()

    def first_window(self, reasons, presses):
        """Waits for the start to show its first window and then to hand over
        to an event loop. MainWindow is on the screen before the status
        fetches, which block the thread; a user may press meanwhile, and now
        and then does (anything may come of it but a hang or a crash). Then
        the user waits for the program to answer twice in a row, which it
        does only once the fetches are over."""
        started = time.monotonic()
        shown_at = None
        answered = 0
        while answered < 2:
            overdue = startup_overdue(started, shown_at, time.monotonic())
            if overdue:
                self.hung(reasons, overdue)
                return False
            if self.program.poll() is not None:
                return False
            if shown_at is None:
                seen = self.program.observe()
                if seen.main or seen.notice or seen.message:
                    shown_at = time.monotonic()
                if seen.main and self.rng.random() < 0.3:
                    for _ in range(self.rng.randint(1, 3)):
                        presses.append(self.rng.choice(model.TILES + ("esc_main",)))
                        self.program.act(presses[-1])
            elif self.program.answers(2):
                answered += 1
            else:
                answered = 0
            time.sleep(0.3)
        time.sleep(0.5)  # the windows the start came to are mapped
        return True

    def came_to(self):
        seen = self.program.observe()
        if seen.message:
            return "the network message"
        if seen.notice:
            return "NoticeWindow"
        return "the home page"

    def check(self, expected, reasons, action):
        """Whether to go on pressing."""
        program = self.program
        if expected == model.EXPECT_EXIT:
            code = program.wait_exit(EXIT)
            if code is None:
                seen = program.observe()
                if seen.notice or seen.message:
                    return True  # Esc met MainWindow just as the start made it wait
                self.hung(reasons, f"still running {EXIT} s after Esc on MainWindow")
            return False
        conditions = {
            model.EXPECT_NOTICE_GONE: lambda: not program.observe().notice,
            model.EXPECT_NOTICE: lambda: program.observe().notice,
            model.EXPECT_MESSAGE_GONE: lambda: not program.observe().message,
        }
        shown = conditions.get(expected)
        if shown and not self.wait_for(lambda: program.poll() is not None or shown(), ANSWER):
            if program.answers(ANSWER):
                reasons.append(f"{action}: not {expected} after {ANSWER} s, though the program answers")
                return True
            self.hung(reasons, f"{action}: not {expected} and no answer within {ANSWER} s")
            return False
        if program.poll() is not None:
            return False
        if not program.answers(ANSWER):
            self.hung(reasons, f"no answer within {ANSWER} s after {action}")
            return False
        return True

    def ending_action(self, seen):
        """Past the soak's length: the user closes everything, the last start
        must end with code 0 as every other."""
        if seen.message:
            return "dismiss_message"
        if seen.notice:
            return "esc_notice"
        return "esc_main" if seen.main else None

    @staticmethod
    def may_end(presses, early):
        """Whether the user may have ended the program: the last press was an
        Esc, or an Esc on MainWindow waited in the queue during the fetches
        (it is taken before the program answers, so no later press follows)."""
        if not presses:
            return False
        return presses[-1] in ("esc_main", "esc_notice") or (
            len(presses) == early and "esc_main" in presses)

    def one_start(self):
        self.starts += 1
        self.seed_starts += 1
        status, first_run = model.start_setting(self.seed, self.seed_starts)
        self.shop.new_entries()  # what came before this start
        self.shop.set_status(status)
        self.program.start(first_run)
        reasons = []
        presses = []
        going = self.first_window(reasons, presses)
        early = len(presses)
        if going:
            came_to = self.came_to()
        else:
            came_to = "its end" if self.program.poll() is not None else "no answer"
        idle_since = None
        while going and self.program.poll() is None:
            seen = self.program.observe()
            if time.monotonic() >= self.soft_end:
                action = self.ending_action(seen)
            else:
                action = model.choose(seen, self.rng)
            if action is None:
                # No window, yet running: between the last window's end and
                # the process's, for a moment only.
                idle_since = idle_since or time.monotonic()
                if time.monotonic() - idle_since > ANSWER:
                    self.hung(reasons, f"running without a window for {ANSWER} s")
                    break
                time.sleep(0.2)
                continue
            idle_since = None
            self.program.act(action)
            presses.append(action)
            going = self.check(model.expectation(action, seen), reasons, action)
            if going and self.rng.random() < 0.8:
                time.sleep(self.rng.uniform(0.05, 1.0))  # a user's pace, and now and then a burst
        code = self.program.wait_exit(EXIT)
        if code is None:
            self.hung(reasons, f"did not end within {EXIT} s")
        elif not reasons and code != 0:
            reasons.append(f"ended with code {code}")
        elif not reasons and not self.may_end(presses, early):
            reasons.append(f"ended by itself (code {code}) after {(presses or ['no press'])[-1]}")
        reasons += self.program.problems()
        self.program.ended()
        self.actions += len(presses)
        with open(os.path.join(self.work, "presses.txt"), "a") as f:
            f.write(f"start {self.starts}: {' '.join(presses[:early])} | {' '.join(presses[early:])}\n")
        heading = (f"start {self.starts} (status {json.dumps(status)}{', first run' if first_run else ''}; "
                   f"{describe_answers(self.shop.new_entries())}; came to {came_to}): "
                   f"{len(presses)} press{'' if len(presses) == 1 else 'es'}"
                   + (f", {early} during the fetches" if early else ""))
        if reasons:
            self.failed += 1
            print(f"{heading}: FAILED", flush=True)
            for reason in reasons:
                print("    " + reason.replace("\n", "\n    "), flush=True)
        else:
            self.passed += 1
            print(f"{heading}, ended with code 0", flush=True)

    def run(self, seed, shop, seconds):
        """The starts of one seed, against its shop, for seconds."""
        self.seed, self.shop = seed, shop
        self.rng = self.program.rng = model.rng_for(seed)
        self.seed_starts = 0
        self.soft_end = time.monotonic() + seconds
        self.hard_end = self.soft_end + GRACE
        while time.monotonic() < self.soft_end:
            self.one_start()


def counted(soak):
    return (f"{soak.actions} press{'' if soak.actions == 1 else 'es'}, "
            f"{soak.starts} start{'' if soak.starts == 1 else 's'}")


def watchdog(soak):
    """The run's own deadline, a seed's length and GRACE: whatever hangs, the
    run ends with a verdict."""
    while time.monotonic() < soak.hard_end:
        time.sleep(1)
    print(f"the soak ran past its deadline ({GRACE} s after the length of seed {soak.seed})", flush=True)
    reasons = []
    try:
        if soak.program.process and soak.program.poll() is None:
            soak.hung(reasons, "still running at the deadline")
        soak.program.close()
        if soak.shop:
            soak.shop.close()
    except Exception as e:  # the verdict comes first
        reasons.append(f"cleaning up: {e}")
    for reason in reasons:
        print("    " + reason, flush=True)
    print(f"in all: {counted(soak)}")
    print_closing_line(soak.passed, soak.failed + 1)
    os._exit(1)


def main():
    args = parse_args()
    args.work, args.bin = os.path.abspath(args.work), os.path.abspath(args.bin)
    os.makedirs(args.work, exist_ok=True)
    seeds = " ".join(str(seed) for seed in args.seed)
    print(f"soak on {args.platform}: seed{'s' if len(args.seed) > 1 else ''} {seeds}, {args.seconds:g} s each "
          f"(SOAK_SEED=\"{seeds}\" replays the choices; SOAK_SECONDS sets the length)", flush=True)
    try:
        if args.platform == "linux":
            from tests.soak.linux_program import SoakedLinuxProgram
            program = SoakedLinuxProgram(args.bin, args.work, model.rng_for(args.seed[0]))
        else:
            from tests.soak.wine_program import SoakedWineProgram
            program = SoakedWineProgram(args.bin, args.work, model.rng_for(args.seed[0]))
    except Exception:  # no display, no Wine prefix: nothing was soaked
        traceback.print_exc()
        print_closing_line(0, 1)
        return 1
    soak = Soak(program, args.work)
    extra_failures = 0
    try:
        threading.Thread(target=watchdog, args=(soak,), daemon=True).start()
        for seed in args.seed:
            print(f"seed {seed}:", flush=True)
            before = soak.actions, soak.starts
            try:
                shop = chaos_shop(args.work, seed, (args.shop_port, args.official_port))
            except Exception:  # no shop: this seed soaked nothing
                traceback.print_exc()
                extra_failures += 1
                continue
            try:
                soak.run(seed, shop, args.seconds)
            except Exception:  # the driver's own fault: reported, and the run fails
                traceback.print_exc()
                extra_failures += 1
                program.kill()
            if not shop.alive():
                print("the shop server died during the run")
                extra_failures += 1
            counts = shop.chaos_counts()
            shop.close()
            soak.shop = None
            print("shop answers: " + ", ".join(f"{kind} {n}" for kind, n in sorted(counts.items())))
            actions, starts = soak.actions - before[0], soak.starts - before[1]
            print(f"seed {seed}: {actions} press{'' if actions == 1 else 'es'}, "
                  f"{starts} start{'' if starts == 1 else 's'}", flush=True)
        print(f"in all: {counted(soak)}")
        print_closing_line(soak.passed, soak.failed + extra_failures)
        return 0 if soak.failed + extra_failures == 0 else 1
    finally:
        program.close()


if __name__ == "__main__":
    sys.exit(main())
