#include "qv_Help_Box.h"

#include "Flag_Meanings.h"
#include "Help_Text_File.h"

#include <algorithm>

void Help_Store::Show_Help_File(Help_View& View, bool Stay_On_Help, Front_Window& Caller,
                                const std::string& File_Name) {
    Help_File_Name_ = File_Name;
    Help_Text_File File;
    const bool Opened = File.Open(File_Name);
    Help_Last_ = 0;
    if (!Opened) {
        View.Clear_List();
        View.Add_Line(File_Name);
        View.Add_Line("Help File not found!");
    } else {
        View.Clear_List();
        Help_Lines_[0] = File.Read_Shown_Line();
        View.Set_Caption(Help_Lines_[0]);
        // At least one line follows the caption, even in an empty file.
        do {
            ++Help_Last_;
            Help_Lines_[static_cast<std::size_t>(Help_Last_)] = File.Read_Shown_Line();
            View.Add_Line(Help_Lines_[static_cast<std::size_t>(Help_Last_)]);
        } while (!File.At_End() && Help_Last_ != Max_Lines);
        // Nothing of a longer earlier file may be printed with this one.
        std::fill(Help_Lines_.begin() + Help_Last_ + 1, Help_Lines_.end(), std::string());
    }
    View.Bring_To_Front();
    File.Close();
    if (!Stay_On_Help)
        Caller.Bring_To_Front();
}

int Help_Store::Meaning_Index(int Flag) const {
    Flag_Meanings Meanings;
    for (int Index = 1; Index <= Help_Last_; ++Index)
        Meanings.Take_Line(Index, Help_Lines_[static_cast<std::size_t>(Index)]);
    return Meanings.Help_Index(Flag);
}
