#pragma once

#include "Error_Code.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Active_Flag {
    std::string Name; // "E003"
    std::string Meaning;
};

// A pair of alarm words as the decode window shows it.
struct Decoded_Pair {
    std::int64_t Alarm = 0;
    std::int64_t Alarm_E = 0;
    std::string Alarm_Bits;
    std::string Alarm_E_Bits;
    std::vector<Active_Flag> Active;
    // The active flags as Ctrl+C in the window copies them, both words, one a line.
    std::string Flag_Text;
};

// Decodes by the window's own request, with the flags' meanings from Help_File.
class Terminal_Decoder : private Decode_View {
public:
    explicit Terminal_Decoder(std::string Help_File) : Help_File_(std::move(Help_File)) {}

    // The pair, or the text the window would show for refusing it.
    struct Outcome {
        std::optional<Decoded_Pair> Pair;
        std::string Refusal;
    };
    Outcome Decode(const std::string& Alarm, const std::string& Alarm_E);

private:
    std::string Low_Input_Text() const override { return Input_[0]; }
    std::string High_Input_Text() const override { return Input_[1]; }
    std::string Help_File_Name() const override { return Help_File_; }
    void Set_Bit_Text(int Word_Index, const std::string& Bits) override;
    void Replace_Flag_Lines(int, std::span<const std::string>) override {}
    void Set_Flag_Meanings(int Word_Index, std::span<const std::string> Meanings) override;
    void Set_Status_Text(const std::string& Status) override { Status_ = Status; }

    std::string Help_File_;
    Error_Decoder Decoder_;
    std::string Input_[2];
    std::string Bits_[2];
    std::vector<std::string> Meanings_[2];
    std::string Status_;
};
