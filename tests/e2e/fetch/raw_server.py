"""A loopback server that answers every request with the same raw bytes, as a
list of steps, for answers no well-behaved server gives: broken redirects,
stray 1xx answers, bodies that trickle or never end, headers that never come.

Steps, played in order on each connection once its request head is in:
  bytes           sent as they are
  Every(s, data)  data sent every s seconds, for as long as the client listens
  Hold()          nothing more is sent, and the connection stays open
The connection is closed after the last step."""

import socket
import threading
from collections import namedtuple

Every = namedtuple("Every", "seconds data")
Hold = namedtuple("Hold", "")

LONGEST_HEAD = 64 * 1024


class RawServer:
    def __init__(self, steps):
        self.steps = steps
        self._heads = []
        self._lock = threading.Lock()
        self._closing = threading.Event()
        self._connections = []
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.base = "http://127.0.0.1:%d" % self._listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def heads(self):
        """The head of every request, in the order they came."""
        with self._lock:
            return list(self._heads)

    def close(self):
        self._closing.set()
        self._listener.close()
        with self._lock:
            connections = list(self._connections)
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _accept(self):
        while not self._closing.is_set():
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            with self._lock:
                self._connections.append(connection)
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        with connection:
            try:
                head = self._read_head(connection)
                with self._lock:
                    self._heads.append(head)
                for step in self.steps:
                    if not self._play(connection, step):
                        return
            except OSError:  # the client went away
                pass

    def _read_head(self, connection):
        head = b""
        while b"\r\n\r\n" not in head and len(head) < LONGEST_HEAD:
            data = connection.recv(4096)
            if not data:
                break
            head += data
        return head

    def _play(self, connection, step):
        """False once the connection is to be left."""
        if isinstance(step, bytes):
            connection.sendall(step)
        elif isinstance(step, Every):
            while not self._closing.wait(step.seconds):
                connection.sendall(step.data)
            return False
        elif isinstance(step, Hold):
            connection.settimeout(0.5)
            while not self._closing.is_set():
                try:
                    if not connection.recv(4096):
                        return False
                except socket.timeout:
                    pass
            return False
        return True

