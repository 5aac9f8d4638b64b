#pragma once

#include "Alarm_Flags.h"
#include "Flag_Meanings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What the decoder needs from the decode window. Word index 0 is the alarm word,
// 1 the extended alarm word.
class Decode_View {
public:
    virtual ~Decode_View() = default;
    virtual std::string Low_Input_Text() const = 0;
    virtual std::string High_Input_Text() const = 0;
    // The help file whose lines give the flags their meanings.
    virtual std::string Help_File_Name() const = 0;
    virtual void Set_Bit_Text(int Word_Index, const std::string& Bits) = 0;
    virtual void Replace_Flag_Lines(int Word_Index, std::span<const std::string> Lines) = 0;
    // One meaning per line just shown, "" where the flag has none.
    virtual void Set_Flag_Meanings(int Word_Index, std::span<const std::string> Meanings) = 0;
    virtual void Set_Status_Text(const std::string& Status) = 0;
};

// The decode request and the values it keeps between requests.
class Error_Decoder {
public:
    void Get_Error_List(Decode_View& View);
    // The same for words read from a controller, from their numbers: what the view's fields
    // hold is not read back.
    void Show_Words(Decode_View& View, const Alarm_Words& Words);

    bool Check_Input();
    void Build_Flag_List(int Word_Index, std::int64_t Value);
    void Show_Flag_List(Decode_View& View, int Word_Index);

    // The active flags of a word as the last request showed them, one a line: the flag line,
    // then a tab and the meaning where the flag has one. "" before the first request.
    std::string Active_Flags_Text(int Word_Index) const;

    const std::string& Bit_Str() const { return Bit_Str_; }
    // Index 0 is never written; 1 to 32 hold the lines of the word built last.
    const std::array<std::string, Flags_Per_Word + 1>& Flag_Lines() const { return Flag_Lines_; }
    std::int64_t Alarm_Low() const { return Alarm_Low_; }
    std::int64_t Alarm_High() const { return Alarm_High_; }

private:
    // A word's lines and value as the last request showed them.
    struct Shown_Word {
        std::array<std::string, Flags_Per_Word> Lines{};
        std::optional<std::int64_t> Value;
    };
    void Show_Both(Decode_View& View);

    std::int64_t Built_Value_ = 0; // of the word built last
    std::string Bit_Str_;
    std::array<Shown_Word, 2> Shown_{};
    Flag_Meanings Meanings_;
    std::array<std::string, Flags_Per_Word + 1> Flag_Lines_{};
    std::string Alarm_Low_Str_;
    std::string Alarm_High_Str_;
    std::int64_t Alarm_Low_ = 0;
    std::int64_t Alarm_High_ = 0;
};
