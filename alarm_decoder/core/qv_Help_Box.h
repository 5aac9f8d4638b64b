#pragma once

#include <array>
#include <string>

// A window the loader can bring to the front.
class Front_Window {
public:
    virtual ~Front_Window() = default;
    virtual void Bring_To_Front() = 0;
};

// What the loader needs from the help window. Texts are UTF-8, as they are to be shown.
class Help_View : public Front_Window {
public:
    virtual void Set_Caption(const std::string& Caption) = 0;
    virtual void Clear_List() = 0;
    virtual void Add_Line(const std::string& Line) = 0;
};

// The help file's lines as shown, kept for printing: entry 0 is the caption line, 1 to
// Help_Last the text.
class Help_Store {
public:
    static constexpr int Max_Lines = 110;
    using Lines = std::array<std::string, Max_Lines + 1>;

    void Show_Help_File(Help_View& View, bool Stay_On_Help, Front_Window& Caller,
                        const std::string& File_Name);

    const Lines& Help_Lines() const { return Help_Lines_; }
    int Help_Last() const { return Help_Last_; }
    const std::string& Help_File_Name() const { return Help_File_Name_; }
    // The index of the shown line that gives Flag its meaning, 0 when none does.
    int Meaning_Index(int Flag) const;

private:
    Lines Help_Lines_{};
    int Help_Last_ = 0;
    std::string Help_File_Name_;
};
