#!/usr/bin/env python3
"""Stands between CUPS clients and the scheduler on a socket of its own, and holds the
request that creates the Nth job until told to go on: a test can change the scheduler between
two jobs of one program, whenever the program sends them.

Usage: cups_hold.py LISTEN_SOCKET SCHEDULER_SOCKET N HELD_FILE GO_FILE
Creates HELD_FILE when the Nth job's request arrives and passes it on once GO_FILE exists
(after two minutes at most). Everything else passes at once, both ways."""

import os
import re
import socket
import sys
import threading
import time

listen_path, scheduler_path, hold_at, held_file, go_file = sys.argv[1:6]
hold_at = int(hold_at)
jobs = 0
lock = threading.Lock()

# IPP operations that make a job (RFC 8011): Print-Job and Create-Job.
JOB_OPERATIONS = {0x0002, 0x0005}
REQUEST = re.compile(rb"POST /printers/[^ \r\n]* HTTP/1\.[01]\r\n")
START = b"POST /printers/"


def unsure_tail(pending):
    """How many of the last bytes may begin a request line that is not complete yet."""
    start = pending.rfind(START)
    if start >= 0 and b"\r\n" not in pending[start:]:
        return len(pending) - start
    for length in range(min(len(START) - 1, len(pending)), 0, -1):
        if START.startswith(pending[-length:]):
            return length
    return 0


def operation(pending, start):
    """The IPP operation of the request at start, or None while its first bytes are still to
    come. The body follows the headers, behind a chunk's size line when it is chunked."""
    end = pending.find(b"\r\n\r\n", start)
    if end < 0:
        return None
    body = end + 4
    if b"chunked" in pending[start:end].lower():
        line_end = pending.find(b"\r\n", body)
        if line_end < 0:
            return None
        body = line_end + 2
    if len(pending) < body + 4:
        return None
    return int.from_bytes(pending[body + 2 : body + 4], "big")


def hold():
    open(held_file, "w").close()
    deadline = time.monotonic() + 120
    while not os.path.exists(go_file) and time.monotonic() < deadline:
        time.sleep(0.05)


def client_to_scheduler(client, scheduler):
    global jobs
    pending = b""
    while True:
        data = client.recv(65536)
        if not data:
            break
        pending += data
        while True:
            match = REQUEST.search(pending)
            if match is None:
                # A request line may be split between two reads: keep its possible start.
                keep = unsure_tail(pending)
                scheduler.sendall(pending[: len(pending) - keep])
                pending = pending[len(pending) - keep :]
                break
            op = operation(pending, match.start())
            if op is None:
                scheduler.sendall(pending[: match.start()])
                pending = pending[match.start() :]
                break
            scheduler.sendall(pending[: match.start()])
            if op in JOB_OPERATIONS:
                with lock:
                    jobs += 1
                    number = jobs
                if number == hold_at:
                    hold()
            scheduler.sendall(pending[match.start() : match.end()])
            pending = pending[match.end() :]
    scheduler.shutdown(socket.SHUT_WR)


def scheduler_to_client(scheduler, client):
    while data := scheduler.recv(65536):
        client.sendall(data)
    client.shutdown(socket.SHUT_WR)


def serve(client):
    scheduler = socket.socket(socket.AF_UNIX)
    scheduler.connect(scheduler_path)
    threading.Thread(target=scheduler_to_client, args=(scheduler, client), daemon=True).start()
    try:
        client_to_scheduler(client, scheduler)
    except OSError:
        pass


listener = socket.socket(socket.AF_UNIX)
listener.bind(listen_path)
listener.listen(16)
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
