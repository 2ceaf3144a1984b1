"""Keeping the stand-in's port closed: bound on both loopback addresses but never listening, so that
a client's connection is refused at once, and no other stand-in (another test run on the machine)
can take the port meanwhile."""

import contextlib
import errno
import socket

from .waiting import wait_until

PORT_WAIT_TIMEOUT = 120.0


def _bind(family, address, port):
    sock = socket.socket(family, socket.SOCK_STREAM)
    if family == socket.AF_INET6:
        sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    # SO_REUSEADDR for the bind alone: the last stand-in's connections linger in TIME_WAIT on the
    # port for a minute after it stops, and a plain bind would wait all that while. Cleared once
    # bound, so that no server, whether it sets the option or not, can share the port with us.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        sock.bind((address, port))
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 0)
    except OSError:
        sock.close()
        raise
    return sock


def _try_hold(port):
    held = []
    try:
        held.append(_bind(socket.AF_INET, "127.0.0.1", port))
        try:
            held.append(_bind(socket.AF_INET6, "::1", port))
        except OSError as error:
            # A machine without IPv6 loopback resolves localhost to 127.0.0.1 alone.
            if error.errno == errno.EADDRINUSE:
                raise
    except OSError as error:
        for sock in held:
            sock.close()
        if error.errno == errno.EADDRINUSE:
            return None
        raise
    return held


class ClosedPort:
    def __init__(self, sockets):
        self._sockets = sockets

    def release(self):
        """Frees the port, for a server to take it at once."""
        for sock in self._sockets:
            sock.close()
        self._sockets = []


@contextlib.contextmanager
def closed_port(port, port_wait=PORT_WAIT_TIMEOUT):
    """Yields a ClosedPort holding `port`; waits up to port_wait seconds while another holds it."""
    # Other runs' stand-ins come and go quickly; a short interval finds the gaps between them.
    held = ClosedPort(wait_until(lambda: _try_hold(port), port_wait, interval=0.05,
                                 describe=f"port {port} to be free"))
    try:
        yield held
    finally:
        held.release()
