#!/usr/bin/python3
"""A Modbus TCP server that lies, written on raw sockets: for each request it answers as the
mode of the moment says, then goes back to answering rightly. Holding and input registers
from 0 hold 0x0001, 0x0002, 0x0003, 0x0004, ...
Usage: hostile_modbus_server.py ADDRESS; prints "listening HOST:PORT", then takes one mode a
line on standard input ("ok" once set); the mode holds for the next request only:
  right, unit, function, protocol, transaction, long_mbap, short_mbap, byte_count, slow,
  split, endless, garbage, silent"""
import socket
import struct
import sys
import threading
import time

LIMIT = 30
mode = ["right"]
lock = threading.Lock()


def take_mode():
    with lock:
        now, mode[0] = mode[0], "right"
        return now


def answer(request, how):
    transaction, _, _, unit, function, start, count = struct.unpack(">HHHBBHH", request)
    data = b"".join(struct.pack(">H", start + i + 1) for i in range(count))
    pdu = bytes([function, len(data)]) + data
    protocol, length = 0, len(pdu) + 1
    if how == "unit":
        unit = (unit + 1) % 256
    elif how == "function":
        pdu = bytes([4 if function == 3 else 3]) + pdu[1:]
    elif how == "protocol":
        protocol = 1
    elif how == "transaction":
        transaction = (transaction + 1) % 65536
    elif how == "long_mbap":
        length += 2
    elif how == "short_mbap":
        length -= 2
    elif how == "byte_count":
        pdu = bytes([function, len(data) - 2]) + data[:-2]
        length = len(pdu) + 1
    return struct.pack(">HHHB", transaction, protocol, length, unit) + pdu


def serve(peer):
    with peer:
        buffer = b""
        while True:
            try:
                got = peer.recv(4096)
            except OSError:
                return
            if not got:
                return
            buffer += got
            while len(buffer) >= 12:
                request, buffer = buffer[:12], buffer[12:]
                how = take_mode()
                frame = answer(request, how)
                try:
                    if how == "silent":
                        continue
                    if how == "garbage":
                        peer.sendall(b"\xde\xad\xbe\xef garbage, not Modbus \x00\x01\x02")
                    elif how == "slow":
                        # One byte every 0.2 s: whole only long after the read's timeout.
                        for byte in frame:
                            peer.sendall(bytes([byte]))
                            time.sleep(0.2)
                    elif how == "split":
                        # Rightly, in pieces: taken once whole.
                        for piece in (frame[:3], frame[3:8], frame[8:]):
                            peer.sendall(piece)
                            time.sleep(0.05)
                    elif how == "endless":
                        # The longest length an answer could have, then bytes without end
                        # until the peer goes.
                        peer.sendall(frame[:4] + struct.pack(">H", 254) + frame[6:9])
                        while True:
                            peer.sendall(b"\x00" * 64)
                            time.sleep(0.01)
                    else:
                        peer.sendall(frame)
                except OSError:
                    return


def main():
    address = sys.argv[1]
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, 0))
    listener.listen()
    port = listener.getsockname()[1]
    shown = f"[{address}]" if family == socket.AF_INET6 else address
    print(f"listening {shown}:{port}", flush=True)

    def accept():
        while True:
            peer, _ = listener.accept()
            threading.Thread(target=serve, args=(peer,), daemon=True).start()
    threading.Thread(target=accept, daemon=True).start()
    for line in sys.stdin:
        with lock:
            mode[0] = line.strip()
        print("ok", flush=True)


if __name__ == "__main__":
    main()
