"""Names every part of the demo shop shares: where it listens, how it
introduces itself, its longest wait and how it reports a bad setup."""

import http
import json
from pathlib import Path

BIND_HOST = "127.0.0.1"
SERVER_NAME = "TolvaneDemoShop/1.0"
# A script typo like 5000 instead of 5 should fail loudly, not hang a test run.
MAX_DELAY = 3600.0


class ConfigError(Exception):
    """Bad command line, data or script: reported and exit status 2."""


def reason_phrase(code):
    try:
        return http.HTTPStatus(code).phrase
    except ValueError:
        return "Status"


def read_json(path, what):
    """The JSON in the file at path; what names the file in the error."""
    try:
        return json.loads(Path(path).read_text(encoding="utf-8"))
    except (OSError, ValueError) as e:
        raise ConfigError(f"cannot read {what} {path}: {e}") from e
