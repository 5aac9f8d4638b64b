#!/usr/bin/python3
"""A controller to try the program with where there is none (script/run starts it): the tests'
Modbus server (modbus_server.py, Debian's pymodbus) on loopback, whose alarm words change every
few seconds along a fixed round: the cabinet door flag (E003) chatters, the cooling fan flag
(E033) stays raised for a while, mains lost (E001) comes and goes, and a flag the sample help
file gives no meaning (E012) shows up too. Unit 1, holding registers 100 and 102, each word's
high half first: the sample Controller.ini's layout.

Usage: simulated_controller.py [--port PORT] [--every SECONDS]
Prints "listening 127.0.0.1:PORT" once it takes requests (PORT 0, the default: a free port)
and ends when its standard input closes, so it ends with the program that started it.
"""
import argparse
import asyncio
import logging
import signal
import sys

import modbus_server

ALARM_REGISTER = 100
ALARM_E_REGISTER = 102
# One step each: the flags raised then.
ROUND = [{"E003"}, set(), {"E003"}, {"E003", "E033"}, {"E033"}, {"E033", "E001"},
         {"E033", "E001"}, {"E001"}, {"E012"}, {"E012", "E003"}, set(), {"E003"}]


def words(flags):
    """The alarm word and the extended word with these flags raised."""
    low = high = 0
    for flag in flags:
        number = int(flag[1:]) - 1
        if number < 32:
            low |= 1 << number
        else:
            high |= 1 << (number - 32)
    return low, high


def registers(word):
    return [word >> 16, word & 0xFFFF]


async def run(args):
    context = modbus_server.make_context()
    options = argparse.Namespace(tcp=args.port, rtu=None, mode="normal", address="127.0.0.1")
    server = modbus_server.Server(options, context)
    where = await server.start()
    print(f"listening {where}", flush=True)

    async def step_through():
        step = 0
        while True:
            low, high = words(ROUND[step % len(ROUND)])
            context[1].setValues(3, ALARM_REGISTER, registers(low))
            context[1].setValues(3, ALARM_E_REGISTER, registers(high))
            step += 1
            await asyncio.sleep(args.every)

    stepping = asyncio.ensure_future(step_through())
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while await reader.readline():
        pass
    stepping.cancel()
    await server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--every", type=float, default=2.0)
    args = parser.parse_args()
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL + 1)
    # Ctrl+C in the terminal reaches it with the window: it ends quietly.
    signal.signal(signal.SIGINT, lambda *_: sys.exit(0))
    asyncio.run(run(args))


if __name__ == "__main__":
    main()
