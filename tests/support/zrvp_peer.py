#!/usr/bin/env python3
"""A scriptable peer for tests of the joint-streaming protocol ZRVP.

Reads one command a line on standard input and answers each with one line on
standard output, so that a test script can drive it step by step:

  connect [PORT]           connect to 127.0.0.1 (port 4161): "connected N"
  listen [PORT]            listen on 127.0.0.1 (port 4161): "listening"
  accept                   take one connection made to the listener (WAIT at
                           most): "accepted N"
  unlisten                 close the listener: "unlistened"
  send N HEX...            send the bytes: "sent"
  recv N COUNT             read COUNT bytes (WAIT at most): their hex, with
                           " <eof>" or " <timeout>" when fewer came
  quiet N [MS]             "quiet" when nothing comes within MS ms (100),
                           else "eof" or "got HEX"
  eof N                    "eof" when the stream ends within WAIT,
                           else "got HEX" or "open"
  packet N                 read one packet (WAIT at most): its body length and
                           the hex of its first 16 bytes, " ..." when longer
  frames N FIRST COUNT CHANNELS
                           send COUNT frame packets numbered from FIRST, each
                           with CHANNELS values: "sent"
  count N COUNT            read packets until COUNT frame packets came, parsing
                           each: "counted COUNT frames in S s" (from the first
                           frame to the last), "out of order" when a frame
                           number skipped, or "ended after K frames"
  close N                  close connection N: "closed"
  reset N                  close connection N with a reset, dropping what
                           the other side has not read yet: "reset"
  burst COUNT [PORT]       make COUNT connections one after the other (WAIT at
                           most each): "connected COUNT"
  sort FIRST COUNT MS      wait at most MS ms in all for each of the COUNT
                           connections from FIRST to be greeted ("zrvp") or
                           closed: "greeted G closed C waiting W"
  flood N COUNT            send COUNT 5-byte packets (a joint detached) at
                           once on connection N: "sent"
  churn COUNT MS [HEX...]  COUNT peers side by side, each for MS ms
                           connecting, sending the bytes and closing with a
                           reset, over and over: "churned N connections"
                           (connects that failed are not counted); these
                           connections are not numbered
  roundtrips N COUNT HEX...
                           COUNT times send the bytes and read one packet (WAIT
                           at most): "COUNT round trips in S s", or "failed
                           after K round trips"
  listening PORT PID       the local addresses on which process PID listens
                           on TCP port PORT, as "A.B.C.D:PORT ...", or "none"
  quit                     end

WAIT is 5 s times the time scale of the tests, which CTest hands every test
in thousandths as ZTCL_TEST_TIME_SCALE_MILLI (1000 when unset; see
tests/support/TimeScale.h).

Connections, made or accepted, are numbered from 0 in the order made. Bytes are written as
two-digit lower-case hex numbers separated by spaces. Only the standard
library is used, and only the loopback address is ever contacted.
"""

import os
import re
import select
import socket
import struct
import sys
import threading
import time

conns = []
listener = None


def time_scale_milli():
    """The scale in thousandths that CTest hands every test (1000 when unset)."""
    text = os.environ.get("ZTCL_TEST_TIME_SCALE_MILLI")
    if text is None:
        if os.environ.get("ZTCL_TEST_TIME_SCALE", ""):
            sys.exit("ZTCL_TEST_TIME_SCALE is read by ctest, which hands the tests "
                     "ZTCL_TEST_TIME_SCALE_MILLI: run the test through ctest.")
        return 1000
    if not re.fullmatch(r"[0-9]{1,7}", text) or int(text) == 0:
        sys.exit('ZTCL_TEST_TIME_SCALE_MILLI is "%s": it must be a whole number from 1 to 9999999.' % text)
    return int(text)


def scaled_ms(ms):
    return (ms * time_scale_milli() + 999) // 1000


WAIT = scaled_ms(5000) / 1000.0


def hexof(data):
    return " ".join("%02x" % b for b in data)


def wait_readable(sock, seconds):
    ready, _, _ = select.select([sock], [], [], seconds)
    return bool(ready)


def recv_exact(sock, count, seconds=WAIT):
    data = b""
    while len(data) < count:
        if not wait_readable(sock, seconds):
            return data, "<timeout>"
        piece = sock.recv(count - len(data))
        if not piece:
            return data, "<eof>"
        data += piece
    return data, ""


def frame_packets(first, count, channels):
    values = struct.pack(">%df" % channels, *[0.5 * i for i in range(channels)])
    length = 6 + 4 * channels
    batch = []
    for number in range(first, first + count):
        batch.append(struct.pack(">HcI", length, b"f", number & 0xFFFFFFFF) + values + b"\0")
        if len(batch) == 1000:
            yield b"".join(batch)
            batch = []
    if batch:
        yield b"".join(batch)


def count_frames(sock, count):
    pending = b""
    got = 0
    expected = None
    first_at = last_at = 0.0
    while got < count:
        if not wait_readable(sock, WAIT):
            return "ended after %d frames" % got
        data = sock.recv(1 << 16)
        if not data:
            return "ended after %d frames" % got
        pending += data
        at = 0
        while len(pending) - at >= 2:
            (length,) = struct.unpack_from(">H", pending, at)
            if len(pending) - at < 2 + length:
                break
            body = at + 2
            if length >= 5 and pending[body:body + 1] == b"f":
                (number,) = struct.unpack_from(">I", pending, body + 1)
                struct.unpack_from(">%df" % ((length - 6) // 4), pending, body + 5)
                if expected is not None and number != expected:
                    return "out of order"
                expected = number + 1
                if got == 0:
                    first_at = time.monotonic()
                got += 1
                last_at = time.monotonic()
            at = body + length
        pending = pending[at:]
    return "counted %d frames in %.6f s" % (got, last_at - first_at)


def sort_connections(first, count, ms):
    deadline = time.monotonic() + ms / 1000.0
    pending = {conns[i]: b"" for i in range(first, first + count)}
    greeted = closed = 0
    while pending:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select(list(pending), [], [], left)
        for sock in ready:
            data = sock.recv(4 - len(pending[sock]))
            if not data:
                closed += 1
                del pending[sock]
                continue
            pending[sock] += data
            if len(pending[sock]) == 4:
                greeted += pending[sock] == b"zrvp"
                del pending[sock]
    return "greeted %d closed %d waiting %d" % (greeted, closed, len(pending))


def reset(sock):
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def churn(count, ms, data):
    deadline = time.monotonic() + ms / 1000.0
    made = [0] * count

    def peer(index):
        while time.monotonic() < deadline:
            try:
                sock = socket.create_connection(("127.0.0.1", 4161), timeout=1)
            except OSError:
                time.sleep(0.001)
                continue
            try:
                if data:
                    sock.sendall(data)
            except OSError:
                pass
            reset(sock)
            made[index] += 1

    threads = [threading.Thread(target=peer, args=(i,)) for i in range(count)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return "churned %d connections" % sum(made)


def round_trips(sock, count, data):
    start = time.monotonic()
    for i in range(count):
        sock.sendall(data)
        head, why = recv_exact(sock, 2)
        if not why:
            (length,) = struct.unpack(">H", head)
            body, why = recv_exact(sock, length)
        if why:
            return "failed after %d round trips" % i
    return "%d round trips in %.6f s" % (count, time.monotonic() - start)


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
    global listener
    command, args = words[0], words[1:]
    if command == "listen":
        port = int(args[0]) if args else 4161
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", port))
        listener.listen(5)
        return "listening"
    if command == "accept":
        if not wait_readable(listener, WAIT):
            return "no connection"
        sock, _ = listener.accept()
        conns.append(sock)
        return "accepted %d" % (len(conns) - 1)
    if command == "unlisten":
        listener.close()
        listener = None
        return "unlistened"
    if command == "connect":
        port = int(args[0]) if args else 4161
        sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
        sock.settimeout(None)
        conns.append(sock)
        return "connected %d" % (len(conns) - 1)
    if command == "listening":
        return listening(int(args[0]), int(args[1]))
    if command == "burst":
        port = int(args[1]) if len(args) > 1 else 4161
        for _ in range(int(args[0])):
            sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
            sock.settimeout(None)
            conns.append(sock)
        return "connected %s" % args[0]
    if command == "churn":
        return churn(int(args[0]), int(args[1]), bytes(int(b, 16) for b in args[2:]))
    if command == "sort":
        return sort_connections(int(args[0]), int(args[1]), int(args[2]))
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
        if not wait_readable(sock, WAIT):
            return "open"
        data = sock.recv(65536)
        return "got " + hexof(data) if data else "eof"
    if command == "packet":
        head, why = recv_exact(sock, 2)
        if why:
            return (hexof(head) + " " + why).strip()
        (length,) = struct.unpack(">H", head)
        body, why = recv_exact(sock, length)
        words = [str(length), hexof(body[:16])]
        if len(body) > 16:
            words.append("...")
        if why:
            words.append(why)
        return " ".join(w for w in words if w)
    if command == "frames":
        for chunk in frame_packets(int(args[1]), int(args[2]), int(args[3])):
            sock.sendall(chunk)
        return "sent"
    if command == "count":
        return count_frames(sock, int(args[1]))
    if command == "close":
        sock.close()
        return "closed"
    if command == "reset":
        reset(sock)
        return "reset"
    if command == "flood":
        sock.sendall(b"\x00\x03j\x00\x00" * int(args[1]))
        return "sent"
    if command == "roundtrips":
        return round_trips(sock, int(args[1]), bytes(int(b, 16) for b in args[2:]))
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
