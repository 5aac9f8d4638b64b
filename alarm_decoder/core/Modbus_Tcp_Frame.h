#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One Modbus TCP read of registers (function 3 or 4) and the test its answer must pass before
// it is taken: transaction id, protocol id 0, unit, function, the MBAP length and the byte
// count all as the request implies. A gateway that mixes answers up would otherwise give one
// machine's alarms for another's.
struct Modbus_Read_Request {
    std::uint16_t Transaction = 0;
    std::uint8_t Unit = 1;
    std::uint8_t Function = 3;
    std::uint16_t Start = 0;
    std::uint16_t Count = 1;
};

// The request's twelve bytes on the wire.
std::vector<std::uint8_t> Request_Bytes(const Modbus_Read_Request& Request);

struct Modbus_Answer {
    enum class Kind {
        Incomplete, // nothing wrong so far: more bytes are needed
        Values,
        Exception,
        Mismatch // not the answer to this request: Reason says why
    };
    Kind What = Kind::Incomplete;
    std::vector<std::uint16_t> Values;
    int Exception_Code = 0;
    std::string Reason;
    std::size_t Used = 0; // bytes of the answer, where it is whole
};

// Looks at the bytes received since the request was sent. A mismatch is told as soon as the
// bytes show it, never after waiting for bytes the answer itself says will not come.
Modbus_Answer Take_Answer(const Modbus_Read_Request& Request, const std::uint8_t* Data,
                          std::size_t Size);
