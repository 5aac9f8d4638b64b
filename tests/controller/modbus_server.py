#!/usr/bin/python3
"""A Modbus server for the controller tests: pymodbus (Debian's python3-pymodbus), an
implementation independent of ours, over TCP on loopback or RTU on a serial device.

Usage: modbus_server.py (--tcp PORT | --rtu DEVICE) [--mode normal|silent|garbage]
                        [--units 1,2,17] [--quiet-units UNIT,...]
Prints "listening <where>" once it takes requests (--tcp 0: a free port, named there). Then
reads commands from standard input, one a line, and answers each with "ok" once done:
  set UNIT holding|input ADDRESS VALUE...   registers from ADDRESS (protocol address)
  drop                                      stop listening and close every connection
  restore                                   listen again at the same place
  requests                                  "requests" and every request seen so far, as
                                            FUNCTION:UNIT:ADDRESS:COUNT (the last two for
                                            register reads only); in the modes that do not
                                            answer, "connect" for a connection taken and "raw"
                                            for bytes received
Modes: "silent" takes connections and never answers; "garbage" answers every request with
bytes that are no Modbus frame. The units of --units (1, 2 and 17 unless given) exist, with
registers 0 to 999 of each type; any other unit or address is answered with a Modbus exception.
A quiet unit takes its requests (they are seen) and never answers, as a controller lost from a
serial line.
"""
import argparse
import asyncio
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import (ModbusConnectedRequestHandler, ModbusSerialServer,
                                      ModbusSingleRequestHandler, ModbusTcpServer)
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

UNITS = (1, 2, 17)
REGISTERS = 1000
seen = []
quiet = set()


def logging_handler(base):
    class Handler(base):
        def execute(self, request, *addr):
            entry = f"{request.function_code}:{request.unit_id}"
            if request.function_code in (3, 4):
                entry += f":{request.address}:{request.count}"
            seen.append(entry)
            if request.unit_id not in quiet:
                super().execute(request, *addr)
    return Handler


def make_context():
    def unit():
        return ModbusSlaveContext(
            hr=ModbusSequentialDataBlock(0, [0] * REGISTERS),
            ir=ModbusSequentialDataBlock(0, [0] * REGISTERS),
            zero_mode=True)
    return ModbusServerContext(slaves={u: unit() for u in (*UNITS, *quiet)}, single=False)


class Unanswering(asyncio.Protocol):
    """Takes a connection and reads; answers nothing, or garbage."""
    garbage = False

    def connection_made(self, transport):
        self.transport = transport
        connections.add(transport)
        seen.append("connect")

    def data_received(self, data):
        seen.append("raw")
        if self.garbage:
            self.transport.write(b"\xde\xad\xbe\xef garbage, not Modbus \x00\x01\x02")

    def connection_lost(self, exc):
        connections.discard(self.transport)


connections = set()


class Server:
    def __init__(self, args, context):
        self.args = args
        self.context = context
        self.running = None

    async def start(self):
        args = self.args
        loop = asyncio.get_running_loop()
        if args.rtu:
            server = ModbusSerialServer(
                self.context, framer=ModbusRtuFramer, port=args.rtu, baudrate=19200,
                parity="N", handler=logging_handler(ModbusSingleRequestHandler))
            await server.start()
            self.running = server
            return args.rtu
        if args.mode == "normal":
            server = ModbusTcpServer(
                self.context, framer=ModbusSocketFramer, address=(self.args.address, self.port()),
                allow_reuse_address=True,
                handler=logging_handler(ModbusConnectedRequestHandler))
            asyncio.ensure_future(server.serve_forever())
            await server.serving
            self.running = server
            sockets = server.server.sockets
        else:
            Unanswering.garbage = args.mode == "garbage"
            server = await loop.create_server(Unanswering, self.args.address, self.port(),
                                              reuse_address=True)
            self.running = server
            sockets = server.sockets
        self.args.tcp = sockets[0].getsockname()[1]
        shown = f"[{self.args.address}]" if ":" in self.args.address else self.args.address
        return f"{shown}:{self.args.tcp}"

    def port(self):
        return self.args.tcp

    async def stop(self):
        server, self.running = self.running, None
        if isinstance(server, ModbusTcpServer):
            # As a controller that goes away: its connections end, not only their handlers.
            for handler in list(server.active_connections.values()):
                handler.transport.abort()
            await server.server_close()
        elif isinstance(server, ModbusSerialServer):
            await server.shutdown()
        elif server is not None:
            server.close()
            for transport in list(connections):
                transport.abort()
            await server.wait_closed()


async def serve(args):
    context = make_context()
    server = Server(args, context)
    where = await server.start()
    print(f"listening {where}", flush=True)
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = (await reader.readline()).decode()
        if not line:
            break
        words = line.split()
        if not words:
            continue
        if words[0] == "set":
            unit, kind, address = int(words[1]), words[2], int(words[3], 0)
            values = [int(w, 0) for w in words[4:]]
            context[unit].setValues(3 if kind == "holding" else 4, address, values)
        elif words[0] == "drop":
            await server.stop()
        elif words[0] == "restore":
            await server.start()
        elif words[0] == "requests":
            print("requests " + " ".join(seen), flush=True)
        print("ok", flush=True)
    await server.stop()


def main():
    parser = argparse.ArgumentParser()
    place = parser.add_mutually_exclusive_group(required=True)
    place.add_argument("--tcp", type=int)
    place.add_argument("--rtu")
    parser.add_argument("--mode", choices=("normal", "silent", "garbage"), default="normal")
    parser.add_argument("--address", default="127.0.0.1", help="where TCP listens")
    parser.add_argument("--units", default="1,2,17")
    parser.add_argument("--quiet-units", default="")
    args = parser.parse_args()
    global UNITS
    UNITS = tuple(int(unit) for unit in args.units.split(","))
    quiet.update(int(unit) for unit in args.quiet_units.split(",") if unit)
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL + 1)
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
