#include "Modbus_Tcp_Frame.h"

namespace {
constexpr std::size_t Header = 7; // transaction, protocol, length, unit
// The length field counts the unit and the PDU: a PDU is at most 253 bytes.
constexpr unsigned Most_Length = 254;

unsigned Word(const std::uint8_t* Data) { return unsigned(Data[0]) << 8 | Data[1]; }

Modbus_Answer Mismatch(std::string Reason) {
    Modbus_Answer Answer;
    Answer.What = Modbus_Answer::Kind::Mismatch;
    Answer.Reason = std::move(Reason);
    return Answer;
}
} // namespace

std::vector<std::uint8_t> Request_Bytes(const Modbus_Read_Request& Request) {
    const auto High = [](unsigned Value) { return std::uint8_t(Value >> 8); };
    const auto Low = [](unsigned Value) { return std::uint8_t(Value & 0xFF); };
    return {High(Request.Transaction),
            Low(Request.Transaction),
            0,
            0,
            0,
            6,
            Request.Unit,
            Request.Function,
            High(Request.Start),
            Low(Request.Start),
            High(Request.Count),
            Low(Request.Count)};
}

Modbus_Answer Take_Answer(const Modbus_Read_Request& Request, const std::uint8_t* Data,
                          std::size_t Size) {
    if (Size < Header)
        return {};
    const unsigned Transaction = Word(Data);
    const unsigned Protocol = Word(Data + 2);
    const unsigned Length = Word(Data + 4);
    const unsigned Unit = Data[6];
    if (Transaction != Request.Transaction)
        return Mismatch("transaction id " + std::to_string(Transaction) +
                        " where the request's is " + std::to_string(Request.Transaction));
    if (Protocol != 0)
        return Mismatch("protocol id " + std::to_string(Protocol) + ", not Modbus's 0");
    if (Length < 3 || Length > Most_Length)
        return Mismatch("MBAP length " + std::to_string(Length) + ", which no read's answer has");
    if (Unit != Request.Unit)
        return Mismatch("unit " + std::to_string(Unit) + " where unit " +
                        std::to_string(Request.Unit) + " was asked");
    if (Size < Header + 1)
        return {};
    const unsigned Function = Data[Header];
    const bool Exception = Function == (Request.Function | 0x80u);
    if (Function != Request.Function && !Exception)
        return Mismatch("function " + std::to_string(Function & 0x7Fu) + " where function " +
                        std::to_string(Request.Function) + " was asked");
    if (Size < Header + 2)
        return {};
    // What the PDU itself says its length is: an exception's code, or a byte count and data.
    const unsigned Byte_Count = Data[Header + 1];
    const unsigned Pdu_Length = Exception ? 2 : 2 + Byte_Count;
    if (Length != 1 + Pdu_Length)
        return Mismatch("MBAP length " + std::to_string(Length) + " where its PDU's own makes " +
                        std::to_string(1 + Pdu_Length));
    if (!Exception && Byte_Count != 2u * Request.Count)
        return Mismatch(std::to_string(Byte_Count) + " bytes of values where " +
                        std::to_string(Request.Count) + " registers take " +
                        std::to_string(2u * Request.Count));
    const std::size_t Whole = Header - 1 + Length;
    if (Size < Whole)
        return {};
    Modbus_Answer Answer;
    Answer.Used = Whole;
    if (Exception) {
        Answer.What = Modbus_Answer::Kind::Exception;
        Answer.Exception_Code = Data[Header + 1];
        return Answer;
    }
    Answer.What = Modbus_Answer::Kind::Values;
    for (unsigned Index = 0; Index < Request.Count; ++Index)
        Answer.Values.push_back(std::uint16_t(Word(Data + Header + 2 + 2 * Index)));
    return Answer;
}
