#!/usr/bin/env python3
"""Demo shop server for Tolvane.

Serves the shop site (catalogue pages, /1.txt, /new.txt) and the official
site (home, merchant sign-up) on 127.0.0.1, optionally bending its answers
according to a JSON script so tests can feed the client awkward responses.
README.md beside this file documents the options and the script format, and
which file beside this one does what; this one reads the command line and
wires them together.

Python 3 standard library only.
"""

import argparse
import sys
from pathlib import Path

import chaos
from catalogue import Catalog, validate_catalog
from common import BIND_HOST, MAX_DELAY, ConfigError
from pages import Pages
from request_log import RequestLog
from routing import Router, StatusSource
from scripted import Script
from server import State, serve

# Named here for the code that imports this file rather than running it.
__all__ = ["ConfigError", "Script", "chaos", "main", "parse_args", "validate_catalog"]

DEFAULT_SHOP_PORT = 8765
DEFAULT_OFFICIAL_PORT = 8766
DEFAULT_DATA_DIR = Path(__file__).resolve().parent.parent.parent / "demo" / "shop"


def parse_args(argv):
    p = argparse.ArgumentParser(
        description="Demo shop and official sites for Tolvane, on 127.0.0.1 only.")
    p.add_argument("--site", choices=("both", "shop", "official"), default="both",
                   help="which site(s) to serve (default: both, one process, two ports)")
    p.add_argument("--port", type=int, default=DEFAULT_SHOP_PORT,
                   help=f"shop site port (default {DEFAULT_SHOP_PORT}; 0 picks a free one)")
    p.add_argument("--official-port", type=int, default=DEFAULT_OFFICIAL_PORT,
                   help=f"official site port (default {DEFAULT_OFFICIAL_PORT}; 0 picks a free one)")
    p.add_argument("--host", default=BIND_HOST,
                   help="bind address; only 127.0.0.1 is accepted")
    p.add_argument("--status", default="yes", metavar="yes|no|FILE",
                   help="answer of /1.txt: yes, no, or the bytes of FILE read on every request")
    p.add_argument("--data", default=str(DEFAULT_DATA_DIR), metavar="DIR",
                   help="folder with catalog.json and new.txt (default: demo/shop)")
    p.add_argument("--script", metavar="FILE", help="JSON script of scripted answers")
    p.add_argument("--log", metavar="FILE", help="append each request head as a JSON line")
    p.add_argument("--idle-timeout", type=float, default=30.0, metavar="SECONDS",
                   help="close a connection that sends nothing for this long (default 30)")
    p.add_argument("--chaos", type=int, metavar="SEED",
                   help="bend answers at random, the same way for the same seed (see chaos.py)")
    p.add_argument("--chaos-rate", type=float, default=0.5, metavar="P",
                   help="with --chaos, the share of answers bent (default 0.5)")
    p.add_argument("--chaos-wait", type=float, default=5.0, metavar="SECONDS",
                   help="with --chaos, the longest delay or stall of a bent answer (default 5)")
    p.add_argument("--check", action="store_true",
                   help="load data and script, report problems, and exit without serving")
    args = p.parse_args(argv)
    if args.host != BIND_HOST:
        raise ConfigError(f"refusing to bind {args.host!r}: this server listens on {BIND_HOST} only")
    for name in ("port", "official_port"):
        if not 0 <= getattr(args, name) <= 65535:
            raise ConfigError(f"--{name.replace('_', '-')} must be 0..65535")
    if not (0 < args.idle_timeout <= MAX_DELAY):
        raise ConfigError(f"--idle-timeout must be above 0 and at most {MAX_DELAY:g} seconds")
    if not 0 <= args.chaos_rate <= 1:
        raise ConfigError("--chaos-rate must be between 0 and 1")
    if not 0 <= args.chaos_wait <= MAX_DELAY:
        raise ConfigError(f"--chaos-wait must be between 0 and {MAX_DELAY:g} seconds")
    if args.chaos is not None and args.script:
        raise ConfigError("--chaos and --script do not go together: a script says what each answer is")
    return args


def main(argv=None):
    try:
        args = parse_args(sys.argv[1:] if argv is None else argv)
        catalog = Catalog.load(Path(args.data) / "catalog.json")
        status = StatusSource(args.status)
        script = Script.load(args.script) if args.script else None
    except ConfigError as e:
        print(f"shop_server: {e}", file=sys.stderr)
        return 2
    if args.check:
        print("ok")
        return 0

    sites = ("shop", "official") if args.site == "both" else (args.site,)
    # Shared with the pages, which link to the other site: serve() puts the
    # real port here when 0 was asked for.
    ports = {"shop": args.port, "official": args.official_port}
    log = RequestLog(args.log) if args.log else None
    chaos_source = None
    if args.chaos is not None:
        chaos_source = chaos.Chaos(args.chaos, args.chaos_rate, args.chaos_wait)
    router = Router(Pages(catalog, ports), args.data, status)
    return serve(sites, ports, State(router, script, log, args.idle_timeout, chaos_source))


if __name__ == "__main__":
    sys.exit(main())
