"""Scripted answers (--script): the JSON script read and checked at start,
and the answer it gives for each request in turn."""

import base64
import binascii
import math
import threading

from common import MAX_DELAY, ConfigError, read_json

MISSING = object()

ANSWER_KEYS = {
    "code", "reason", "type", "headers", "cookies", "body", "body_b64", "encoding",
    "length", "delay", "hold", "pause_after", "pause", "cut", "redirect", "close",
    "linger", "raw", "raw_b64",
}
# Anything else would describe headers or body that raw already spells out.
RAW_COMPANIONS = {"raw", "raw_b64", "delay", "hold", "linger", "encoding"}


def _seconds(value, key, where):
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise ConfigError(f"{where}: {key} must be a number of seconds")
    if value < 0 or value > MAX_DELAY:
        raise ConfigError(f"{where}: {key} must be between 0 and {MAX_DELAY:g} seconds")
    return float(value)


def _count(value, key, where):
    if isinstance(value, bool) or not isinstance(value, int) or value < 0:
        raise ConfigError(f"{where}: {key} must be a non-negative integer")
    return value


def _bytes_field(given, name, encoding, where):
    """Read NAME (text) or NAME_b64 (base64) from given; None if neither is set."""
    has_text, has_b64 = name in given, f"{name}_b64" in given
    if has_text and has_b64:
        raise ConfigError(f"{where}: give {name} or {name}_b64, not both")
    if has_text:
        if not isinstance(given[name], str):
            raise ConfigError(f"{where}: {name} must be a string")
        try:
            return given[name].encode(encoding)
        except UnicodeEncodeError as e:
            raise ConfigError(f"{where}: {name} cannot be encoded as {encoding}: {e}") from e
    if has_b64:
        try:
            return base64.b64decode(given[f"{name}_b64"], validate=True)
        except (binascii.Error, TypeError, ValueError) as e:
            raise ConfigError(f"{where}: {name}_b64 is not valid base64") from e
    return None


class Answer:
    """One scripted reply; unset fields fall back to the path's normal reply."""

    def __init__(self, given, where):
        if isinstance(given, str):
            given = {"body": given}
        if not isinstance(given, dict):
            raise ConfigError(f"{where}: an answer must be a string or an object")
        unknown = set(given) - ANSWER_KEYS
        if unknown:
            raise ConfigError(f"{where}: unknown keys {sorted(unknown)}")
        encoding = given.get("encoding", "utf-8")
        try:
            "".encode(encoding)
        except (LookupError, TypeError) as e:
            raise ConfigError(f"{where}: unknown encoding {encoding!r}") from e

        self.code = None
        if "code" in given:
            self.code = _count(given["code"], "code", where)
            if not 100 <= self.code <= 999:
                raise ConfigError(f"{where}: code must be 100..999")
        self.reason = given.get("reason")
        if self.reason is not None and not isinstance(self.reason, str):
            raise ConfigError(f"{where}: reason must be a string")
        self.ctype = given.get("type")
        if self.ctype is not None and not isinstance(self.ctype, str):
            raise ConfigError(f"{where}: type must be a string")

        self.headers = []  # (name, value or None to drop the header)
        headers = given.get("headers", {})
        if not isinstance(headers, dict):
            raise ConfigError(f"{where}: headers must be an object")
        for name, value in headers.items():
            values = value if isinstance(value, list) else [value]
            for v in values:
                if v is not None and not isinstance(v, (str, int)):
                    raise ConfigError(f"{where}: header {name} must be text, a number, a list or null")
                self.headers.append((name, None if v is None else str(v)))
        cookies = given.get("cookies", [])
        if isinstance(cookies, str):
            cookies = [cookies]
        if not isinstance(cookies, list) or not all(isinstance(c, str) for c in cookies):
            raise ConfigError(f"{where}: cookies must be a string or a list of strings")
        self.headers += [("Set-Cookie", c) for c in cookies]

        self.body = _bytes_field(given, "body", encoding, where)
        self.raw = _bytes_field(given, "raw", encoding, where)

        # Absent: the true length; null or false: no Content-Length; a number: that, true or not.
        self.length = given.get("length", MISSING)
        if self.length is False:
            self.length = None
        elif self.length is not MISSING and self.length is not None:
            self.length = _count(self.length, "length", where)

        if "delay" in given and "hold" in given:
            raise ConfigError(f"{where}: delay and hold mean the same; give one")
        self.delay = _seconds(given.get("delay", given.get("hold", 0)), "delay/hold", where)
        self.pause = _seconds(given.get("pause", 0), "pause", where)
        self.pause_after = _count(given.get("pause_after", 0), "pause_after", where)
        if "pause_after" in given and "pause" not in given:
            raise ConfigError(f"{where}: pause_after needs pause (seconds)")
        self.cut = None if given.get("cut") is None else _count(given["cut"], "cut", where)
        self.linger = _seconds(given.get("linger", 0), "linger", where)
        self.close = given.get("close", False)
        if not isinstance(self.close, bool):
            raise ConfigError(f"{where}: close must be true or false")
        self.redirect = given.get("redirect")
        if self.redirect is not None and not isinstance(self.redirect, str):
            raise ConfigError(f"{where}: redirect must be a URL string")
        if self.redirect is not None and self.code is None:
            self.code = 302
        if self.raw is not None and set(given) - RAW_COMPANIONS:
            raise ConfigError(f"{where}: raw goes only with {sorted(RAW_COMPANIONS - {'raw', 'raw_b64'})}")


class Rule:
    """Answers for one path, used in turn; afterwards repeat the last or fall back."""

    def __init__(self, given, where):
        then = "repeat"
        if isinstance(given, dict) and "seq" in given:
            extra = set(given) - {"seq", "then"}
            if extra:
                raise ConfigError(f"{where}: with seq only then may be given, not {sorted(extra)}")
            then = given.get("then", "repeat")
            if then not in ("repeat", "default"):
                raise ConfigError(f"{where}: then must be repeat or default")
            given = given["seq"]
        answers = given if isinstance(given, list) else [given]
        if not answers:
            raise ConfigError(f"{where}: empty list of answers")
        self.answers = [Answer(a, f"{where}[{i}]") for i, a in enumerate(answers)]
        self.then = then
        self.used = 0
        self.lock = threading.Lock()

    def next(self):
        with self.lock:
            i = self.used
            self.used += 1
        if i < len(self.answers):
            return self.answers[i]
        return self.answers[-1] if self.then == "repeat" else None


class Script:
    SITES = ("shop", "official")

    def __init__(self, rules):
        self.rules = rules  # (site or None, target) -> Rule

    @classmethod
    def load(cls, path):
        data = read_json(path, "script")
        if not isinstance(data, dict):
            raise ConfigError(f"script {path}: top level must be an object of path: answers")
        rules = {}
        for key, given in data.items():
            if key.startswith("#"):
                continue  # comment
            site, target = None, key
            head, sep, rest = key.partition(":")
            if sep and head in cls.SITES:
                site, target = head, rest
            if target != "*" and not target.startswith("/"):
                raise ConfigError(f"script {path}: key {key!r} must be a path starting with / "
                                  "(optionally shop: or official:), * or a #comment")
            rules[(site, target)] = Rule(given, f"{path}: {key}")
        return cls(rules)

    def answer_for(self, site, target):
        for k in ((site, target), (None, target), (site, "*"), (None, "*")):
            rule = self.rules.get(k)
            if rule is not None:
                return rule.next()
        return None
