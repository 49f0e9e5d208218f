"""The shop server on a free loopback port for the fetch tests."""

import socket

from tests.harness.shop import Shop


def ScriptedShop(script=None, status=None):
    return Shop(script, status, site="shop", port=0)


def refused_port():
    """A loopback port nothing listens on."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
