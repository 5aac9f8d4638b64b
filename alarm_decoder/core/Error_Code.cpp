#include "Error_Code.h"

#include "qv_Utils.h"

namespace {
std::string Flag_Line(int Number, bool Active) {
    return Flag_Name(Number) + ":      " + (Active ? "active" : "");
}
} // namespace

void Error_Decoder::Get_Error_List(Decode_View& View) {
    Alarm_Low_Str_ = View.Low_Input_Text();
    Alarm_High_Str_ = View.High_Input_Text();
    if (!Check_Input()) {
        View.Set_Status_Text("Invalid Input!");
        return;
    }
    Show_Both(View);
}

void Error_Decoder::Show_Words(Decode_View& View, const Alarm_Words& Words) {
    Alarm_Low_ = Words.Alarm;
    Alarm_High_ = Words.Alarm_E;
    Alarm_Low_Str_ = std::to_string(Words.Alarm);
    Alarm_High_Str_ = std::to_string(Words.Alarm_E);
    Show_Both(View);
}

void Error_Decoder::Show_Both(Decode_View& View) {
    // The help file as it is now: an edit shows at the next request, and nothing is read
    // before the first.
    Meanings_.Read_Help_File(View.Help_File_Name());
    Build_Flag_List(0, Alarm_Low_);
    Show_Flag_List(View, 0);
    Build_Flag_List(1, Alarm_High_);
    Show_Flag_List(View, 1);
    View.Set_Status_Text(" ");
}

bool Error_Decoder::Check_Input() {
    // Both fields are converted even when the first fails, so each keeps its own verdict.
    bool Result = true;
    if (!Alarm_Low_Str_.empty() && !Digits_To_Int64(Alarm_Low_Str_, Alarm_Low_))
        Result = false;
    if (!Alarm_High_Str_.empty() && !Digits_To_Int64(Alarm_High_Str_, Alarm_High_))
        Result = false;
    return Result;
}

void Error_Decoder::Build_Flag_List(int Word_Index, std::int64_t Value) {
    Built_Value_ = Value;
    Bit_Str_ = Int64_To_Bin_Str(Flags_Per_Word, Value);
    for (int K = 1; K <= Flags_Per_Word; ++K) {
        Flag_Lines_[static_cast<std::size_t>(K)] =
            Flag_Line(Flag_Number(Word_Index, K - 1), Word_Flag_Active(Value, K - 1));
    }
}

void Error_Decoder::Show_Flag_List(Decode_View& View, int Word_Index) {
    View.Set_Bit_Text(Word_Index, Bit_Str_);
    View.Replace_Flag_Lines(Word_Index, std::span(Flag_Lines_).subspan(1));
    Shown_Word& Shown = Shown_[static_cast<std::size_t>(Word_Index)];
    Shown.Value = Built_Value_;
    std::array<std::string, Flags_Per_Word> Meanings;
    for (int Row = 0; Row < Flags_Per_Word; ++Row) {
        const auto R = static_cast<std::size_t>(Row);
        Shown.Lines[R] = Flag_Lines_[R + 1];
        Meanings[R] = Meanings_.Meaning(Flag_Number(Word_Index, Row));
    }
    View.Set_Flag_Meanings(Word_Index, Meanings);
}

std::string Error_Decoder::Active_Flags_Text(int Word_Index) const {
    const Shown_Word& Shown = Shown_[static_cast<std::size_t>(Word_Index)];
    std::string Text;
    for (int Row = 0; Row < Flags_Per_Word; ++Row) {
        if (!Shown.Value || !Word_Flag_Active(*Shown.Value, Row))
            continue;
        if (!Text.empty())
            Text += '\n';
        Text += Shown.Lines[static_cast<std::size_t>(Row)];
        const std::string& Meaning = Meanings_.Meaning(Flag_Number(Word_Index, Row));
        if (!Meaning.empty())
            Text += '\t' + Meaning;
    }
    return Text;
}
