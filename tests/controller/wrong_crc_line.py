#!/usr/bin/python3
"""A Modbus RTU serial line whose every answer arrives with a wrong CRC, as a noisy line
delivers it: a pseudo-terminal pair made by socat, the far end answering each read of
registers with the right registers (0x0001, 0x0002, ...) and the CRC's bytes flipped.
Usage: wrong_crc_line.py FOLDER; prints "line PATH" once PATH (the near end) can be opened,
then "answered" for each answer, and runs until its standard input closes."""
import os
import subprocess
import sys
import threading
import time


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def answer(far):
    request = b""
    while True:
        chunk = os.read(far, 256)
        if not chunk:
            return
        request += chunk
        while len(request) >= 8:
            frame, request = request[:8], request[8:]
            unit, function, count = frame[0], frame[1], int.from_bytes(frame[4:6], "big")
            data = b"".join((i + 1).to_bytes(2, "big") for i in range(count))
            reply = bytes([unit, function, len(data)]) + data
            os.write(far, reply + bytes(b ^ 0xFF for b in crc16(reply)))
            print("answered", flush=True)


def main():
    folder = sys.argv[1]
    far_path, near_path = os.path.join(folder, "far"), os.path.join(folder, "ttyS_noisy")
    socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={far_path}",
                              f"pty,raw,echo=0,link={near_path}"], stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while not (os.path.exists(far_path) and os.path.exists(near_path)):
            if time.monotonic() > deadline:
                sys.exit("socat made no pseudo-terminals")
            time.sleep(0.01)
        far = os.open(far_path, os.O_RDWR | os.O_NOCTTY)
        threading.Thread(target=answer, args=(far,), daemon=True).start()
        print("line", near_path, flush=True)
        sys.stdin.read()
    finally:
        socat.terminate()
        socat.wait()


if __name__ == "__main__":
    main()
