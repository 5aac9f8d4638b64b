// A Modbus TCP answer taken only where it answers the request: each field that could tell
// another request's or another machine's answer, and the lengths that frame it.
#include "Modbus_Tcp_Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
const Modbus_Read_Request Asked{0x1234, 17, 3, 100, 2};
// The answer to Asked: 0x0102, 0xA0B0.
const Bytes Right{0x12, 0x34, 0, 0, 0, 7, 17, 3, 4, 0x01, 0x02, 0xA0, 0xB0};

Bytes With(Bytes Frame, std::size_t At, std::uint8_t Value) {
    Frame[At] = Value;
    return Frame;
}

Modbus_Answer Take(const Bytes& Frame) { return Take_Answer(Asked, Frame.data(), Frame.size()); }
} // namespace

TEST(Modbus_Tcp_Frame, TheRequestOnTheWire) {
    EXPECT_EQ(Request_Bytes(Asked), (Bytes{0x12, 0x34, 0, 0, 0, 6, 17, 3, 0, 100, 0, 2}));
}

TEST(Modbus_Tcp_Frame, TheRightAnswerInAnyPiecesAndAnException) {
    // Split anywhere, it waits for the rest; whole, it is taken with nothing after it used.
    for (std::size_t Size = 0; Size < Right.size(); ++Size)
        EXPECT_EQ(Take_Answer(Asked, Right.data(), Size).What, Modbus_Answer::Kind::Incomplete)
            << Size;
    Bytes Longer = Right;
    Longer.push_back(0xFF);
    const Modbus_Answer Answer = Take(Longer);
    ASSERT_EQ(Answer.What, Modbus_Answer::Kind::Values) << Answer.Reason;
    EXPECT_EQ(Answer.Values, (std::vector<std::uint16_t>{0x0102, 0xA0B0}));
    EXPECT_EQ(Answer.Used, Right.size());
    const Modbus_Answer Exception = Take({0x12, 0x34, 0, 0, 0, 3, 17, 0x83, 2});
    ASSERT_EQ(Exception.What, Modbus_Answer::Kind::Exception) << Exception.Reason;
    EXPECT_EQ(Exception.Exception_Code, 2);
}

TEST(Modbus_Tcp_Frame, AnswersThatAreNotThisRequestsRefusedAsSoonAsSeen) {
    const struct {
        Bytes Frame;
        const char* Reason;
    } Cases[] = {
        {With(Right, 1, 0x35), "transaction id 4661 where the request's is 4660"},
        {With(Right, 3, 1), "protocol id 1, not Modbus's 0"},
        {With(Right, 6, 18), "unit 18 where unit 17 was asked"},
        {With(Right, 7, 4), "function 4 where function 3 was asked"},
        {With(Right, 7, 0x84), "function 4 where function 3 was asked"},
        {With(Right, 5, 9), "MBAP length 9 where its PDU's own makes 7"},
        {With(Right, 5, 5), "MBAP length 5 where its PDU's own makes 7"},
        {With(With(Right, 5, 5), 8, 2), "2 bytes of values where 2 registers take 4"},
        {With(Right, 5, 0), "MBAP length 0, which no read's answer has"},
        {{0x12, 0x34, 0, 0, 1, 0}, "Incomplete"},
        {{0x12, 0x34, 0, 0, 1, 0, 17}, "MBAP length 256, which no read's answer has"},
        {{0x12, 0x34, 0, 0, 0, 7, 17, 0x83, 2}, "MBAP length 7 where its PDU's own makes 3"},
        {{0xDE, 0xAD, 0xBE, 0xEF, ' ', 'g', 'a'}, "transaction id 57005"},
    };
    for (const auto& Case : Cases) {
        const Modbus_Answer Answer = Take(Case.Frame);
        if (std::string(Case.Reason) == "Incomplete") {
            EXPECT_EQ(Answer.What, Modbus_Answer::Kind::Incomplete);
            continue;
        }
        EXPECT_EQ(Answer.What, Modbus_Answer::Kind::Mismatch) << Case.Reason;
        EXPECT_NE(Answer.Reason.find(Case.Reason), std::string::npos)
            << Answer.Reason << " / " << Case.Reason;
        // Told from the bytes that show it, none waited for beyond them.
        const std::size_t Short = std::min<std::size_t>(Case.Frame.size(), 9);
        EXPECT_EQ(Take_Answer(Asked, Case.Frame.data(), Short).What, Modbus_Answer::Kind::Mismatch)
            << Case.Reason;
    }
}
