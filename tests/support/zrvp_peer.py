#!/usr/bin/env python3
"""A scriptable peer for tests of the joint-streaming protocol ZRVP.

Reads one command a line on standard input and answers each with one line on
standard output, so that a test script can drive it step by step:

  connect [PORT]           connect to 127.0.0.1 (port 4161): "connected N"
  send N HEX...            send the bytes: "sent"
  recv N COUNT             read COUNT bytes (5 s at most): their hex, with
                           " <eof>" or " <timeout>" when fewer came
  quiet N [MS]             "quiet" when nothing comes within MS ms (100),
                           else "eof" or "got HEX"
  eof N                    "eof" when the stream ends within 5 s,
                           else "got HEX" or "open"
  close N                  close connection N: "closed"
  listening PORT PID       the local addresses on which process PID listens
                           on TCP port PORT, as "A.B.C.D:PORT ...", or "none"
  quit                     end

Connections are numbered from 0 in the order made. Bytes are written as
two-digit lower-case hex numbers separated by spaces. Only the standard
library is used, and only the loopback address is ever contacted.
"""

import os
import select
import socket
import struct
import sys

conns = []


def hexof(data):
    return " ".join("%02x" % b for b in data)


def wait_readable(sock, seconds):
    ready, _, _ = select.select([sock], [], [], seconds)
    return bool(ready)


def recv_exact(sock, count, seconds=5.0):
    data = b""
    while len(data) < count:
        if not wait_readable(sock, seconds):
            return data, "<timeout>"
        piece = sock.recv(count - len(data))
        if not piece:
            return data, "<eof>"
        data += piece
    return data, ""


def listening(port, pid):
    inodes = set()
    fd_dir = "/proc/%d/fd" % pid
    for name in os.listdir(fd_dir):
        try:
            target = os.readlink(os.path.join(fd_dir, name))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = []
    with open("/proc/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            local, state, inode = fields[1], fields[3], fields[9]
            address, port_hex = local.split(":")
            if state == "0A" and int(port_hex, 16) == port and inode in inodes:
                ip = socket.inet_ntoa(struct.pack("<I", int(address, 16)))
                found.append("%s:%d" % (ip, port))
    return " ".join(sorted(found)) or "none"


def run(words):
    command, args = words[0], words[1:]
    if command == "connect":
        port = int(args[0]) if args else 4161
        sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        sock.settimeout(None)
        conns.append(sock)
        return "connected %d" % (len(conns) - 1)
    if command == "listening":
        return listening(int(args[0]), int(args[1]))
    sock = conns[int(args[0])]
    if command == "send":
        sock.sendall(bytes(int(b, 16) for b in args[1:]))
        return "sent"
    if command == "recv":
        data, why = recv_exact(sock, int(args[1]))
        return (hexof(data) + " " + why).strip()
    if command == "quiet":
        ms = int(args[1]) if len(args) > 1 else 100
        if not wait_readable(sock, ms / 1000.0):
            return "quiet"
        data = sock.recv(65536)
        return "got " + hexof(data) if data else "eof"
    if command == "eof":
        if not wait_readable(sock, 5.0):
            return "open"
        data = sock.recv(65536)
        return "got " + hexof(data) if data else "eof"
    if command == "close":
        sock.close()
        return "closed"
    return "unknown command " + command


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        try:
            answer = run(words)
        except (OSError, IndexError, ValueError) as e:
            answer = "failed: %s" % e
        sys.stdout.write(answer + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
