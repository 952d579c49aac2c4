#!/usr/bin/env python3
"""An X display that hands each client's connection on to a real server and drops it at a chosen
request: the client's setup goes through, then its first CUT requests, and as the next one
arrives both ends are closed. The client sees its server go away at exactly that request, every
time (CUT 0: at the first request after the setup).

    x_cut_relay.py UPSTREAM_SOCKET FIRST_DISPLAY CUT [SECONDS]

Takes the first display number from FIRST_DISPLAY that no server holds (its lock file and its
socket in /tmp/.X11-unix), prints ":N" on standard output once it listens, and ends by itself
after SECONDS (default 60) or on SIGTERM, removing both. On standard error: one line per
connection, the requests it passed on.
"""
import os
import select
import signal
import socket
import struct
import sys
import time


def claim_display(first):
    for n in range(first, first + 54):
        lock = f"/tmp/.X{n}-lock"
        path = f"/tmp/.X11-unix/X{n}"
        if os.path.exists(path):
            continue
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(path)
        except OSError:
            listener.close()
            os.close(fd)
            os.unlink(lock)
            continue
        # The lock file as X servers write it: a server started later sees the display taken.
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        return n, listener, lock, path
    return None


class Relay:
    """One client's connection and its upstream twin."""

    def __init__(self, client, upstream_path, cut):
        self.client = client
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.connect(upstream_path)
        self.cut = cut
        self.pending = b""
        self.setup_done = False
        self.order = "<"
        self.passed = 0
        self.open = True

    def close(self):
        if self.open:
            self.open = False
            self.client.close()
            self.server.close()
            print(f"connection closed after {self.passed} requests", file=sys.stderr, flush=True)

    def from_client(self, data):
        self.pending += data
        while self.open:
            if not self.setup_done:
                if len(self.pending) < 12:
                    return
                self.order = "<" if self.pending[0:1] == b"l" else ">"
                name, data_len = struct.unpack(self.order + "HH", self.pending[6:10])
                size = 12 + (name + 3) // 4 * 4 + (data_len + 3) // 4 * 4
                if len(self.pending) < size:
                    return
                self.send_up(size)
                self.setup_done = True
                continue
            if not self.pending:
                return
            if self.passed >= self.cut:
                self.close()
                return
            if len(self.pending) < 4:
                return
            units = struct.unpack(self.order + "H", self.pending[2:4])[0]
            if units == 0:  # a big request: its length follows in 32 bits
                if len(self.pending) < 8:
                    return
                units = struct.unpack(self.order + "I", self.pending[4:8])[0]
            size = units * 4
            if size < 4 or len(self.pending) < size:
                if size < 4:
                    self.close()
                return
            self.send_up(size)
            self.passed += 1

    def send_up(self, size):
        self.server.sendall(self.pending[:size])
        self.pending = self.pending[size:]


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    upstream, first, cut = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 60.0
    claimed = claim_display(first)
    if not claimed:
        print("no free display number", file=sys.stderr)
        return 1
    number, listener, lock, path = claimed

    def end(*_):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, end)
    relays = []
    try:
        listener.listen(8)
        print(f":{number}", flush=True)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            relays = [r for r in relays if r.open]
            watched = [listener] + [r.client for r in relays] + [r.server for r in relays]
            ready, _, _ = select.select(watched, [], [], 0.2)
            for sock in ready:
                if sock is listener:
                    client, _ = listener.accept()
                    relays.append(Relay(client, upstream, cut))
                    continue
                for r in relays:
                    if not r.open or sock not in (r.client, r.server):
                        continue
                    try:
                        data = sock.recv(65536)
                    except OSError:
                        data = b""
                    if not data:
                        r.close()
                    elif sock is r.client:
                        r.from_client(data)
                    else:
                        try:
                            r.client.sendall(data)
                        except OSError:
                            r.close()
    finally:
        for r in relays:
            r.close()
        listener.close()
        for name in (path, lock):
            try:
                os.unlink(name)
            except OSError:
                pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
