#include "Terminal_Decoder.h"

#include "qv_Utils.h"

void Terminal_Decoder::Set_Bit_Text(int Word_Index, const std::string& Bits) {
    Bits_[Word_Index] = Bits;
}

void Terminal_Decoder::Set_Flag_Meanings(int Word_Index, std::span<const std::string> Meanings) {
    Meanings_[Word_Index].assign(Meanings.begin(), Meanings.end());
}

Terminal_Decoder::Outcome Terminal_Decoder::Decode(const std::string& Alarm,
                                                   const std::string& Alarm_E) {
    Input_[0] = Alarm;
    Input_[1] = Alarm_E;
    Status_.clear();
    try {
        Decoder_.Get_Error_List(*this);
    } catch (const Conversion_Error& Error) {
        return {std::nullopt, Error_Box_Text(Error.what())};
    }
    if (Status_ != " ")
        return {std::nullopt, Status_};

    Decoded_Pair Pair{Decoder_.Alarm_Low(), Decoder_.Alarm_High(), Bits_[0], Bits_[1], {}, {}};
    for (int Word = 0; Word < 2; ++Word) {
        const std::int64_t Value = Word == 0 ? Pair.Alarm : Pair.Alarm_E;
        for (int Row = 0; Row < Flags_Per_Word; ++Row) {
            if (!Word_Flag_Active(Value, Row))
                continue;
            const auto& Meanings = Meanings_[Word];
            const auto R = static_cast<std::size_t>(Row);
            Pair.Active.push_back({Flag_Name(Flag_Number(Word, Row)),
                                   R < Meanings.size() ? Meanings[R] : std::string()});
        }
        const std::string Text = Decoder_.Active_Flags_Text(Word);
        if (!Text.empty())
            Pair.Flag_Text += (Pair.Flag_Text.empty() ? "" : "\n") + Text;
    }
    return {Pair, std::string()};
}
