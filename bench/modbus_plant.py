#!/usr/bin/python3
"""A plant's Modbus TCP controllers in one process, for bench/plant_load.py: COUNT pymodbus
servers (Debian's python3-pymodbus) on loopback, each unit 1 with its alarm words in holding
registers 100 to 103, each word's high half first.

Usage: modbus_plant.py COUNT
Prints "listening PORT..." (one free port a controller) once every server takes requests.
Then reads commands from standard input, one a line, and answers each with "ok" once done:
  set INDEX ALARM ALARM_E   the words of controller INDEX (0 to COUNT-1)
  reads                     "reads" and the register reads each controller has served
Ends when its standard input closes.
"""
import asyncio
import logging
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusConnectedRequestHandler, ModbusTcpServer
from pymodbus.transaction import ModbusSocketFramer

REGISTER = 100


def counting_handler(counts, index):
    class Handler(ModbusConnectedRequestHandler):
        def execute(self, request, *addr):
            if request.function_code in (3, 4):
                counts[index] += 1
            super().execute(request, *addr)
    return Handler


async def serve(count):
    counts = [0] * count
    contexts, servers = [], []
    for index in range(count):
        unit = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, [0] * (REGISTER + 4)),
                                  zero_mode=True)
        context = ModbusServerContext(slaves={1: unit}, single=False)
        server = ModbusTcpServer(context, framer=ModbusSocketFramer, address=("127.0.0.1", 0),
                                 allow_reuse_address=True,
                                 handler=counting_handler(counts, index))
        asyncio.ensure_future(server.serve_forever())
        await server.serving
        contexts.append(context)
        servers.append(server)
    ports = [server.server.sockets[0].getsockname()[1] for server in servers]
    print("listening " + " ".join(str(port) for port in ports), flush=True)
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        words = (await reader.readline()).decode().split()
        if not words:
            if reader.at_eof():
                break
            continue
        if words[:1] == ["set"]:
            index, alarm, alarm_e = (int(word) for word in words[1:4])
            values = [alarm >> 16, alarm & 0xFFFF, alarm_e >> 16, alarm_e & 0xFFFF]
            contexts[index][1].setValues(3, REGISTER, values)
        elif words[:1] == ["reads"]:
            print("reads " + " ".join(str(n) for n in counts), flush=True)
        print("ok", flush=True)
    for server in servers:
        await server.server_close()


def main():
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL + 1)
    asyncio.run(serve(int(sys.argv[1])))


if __name__ == "__main__":
    main()
