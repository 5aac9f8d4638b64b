#include "qv_Help_Box.h"

#include "Help_Text_File.h"

#include <algorithm>

namespace {
// The line as it shows: UTF-8 where the whole line is, Windows-1252 otherwise.
std::string Next_Line(Help_Text_File& File) {
    std::string Line = File.Read_Line();
    return File.Line_Is_Utf8() ? Line : Cp1252_To_Utf8(Line);
}
} // namespace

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
        Help_Lines_[0] = Next_Line(File);
        View.Set_Caption(Help_Lines_[0]);
        // At least one line follows the caption, even in an empty file.
        do {
            ++Help_Last_;
            Help_Lines_[static_cast<std::size_t>(Help_Last_)] = Next_Line(File);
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
