#include "Controller_Sections.h"

#include "Regular_File.h"

namespace {
std::string_view Trimmed(std::string_view Text) {
    const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r'; };
    while (!Text.empty() && Blank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && Blank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}
} // namespace

bool Names_A_Controller(std::string_view Ini_Text) {
    // A UTF-8 byte order mark, as Windows editors write one.
    if (Ini_Text.starts_with("\xEF\xBB\xBF"))
        Ini_Text.remove_prefix(3);
    while (!Ini_Text.empty()) {
        const std::size_t End = Ini_Text.find('\n');
        const std::string_view Line = Trimmed(Ini_Text.substr(0, End));
        Ini_Text.remove_prefix(End == std::string_view::npos ? Ini_Text.size() : End + 1);
        if (Line == "[Controller]")
            return true;
        if (Line.starts_with("[Controller.") && Line.ends_with(']'))
            return true;
    }
    return false;
}

std::optional<bool> File_Names_A_Controller(const std::string& Path) {
    Regular_File File;
    if (File.Open(Path) != Regular_File::Kind::Regular)
        return std::nullopt;
    constexpr std::size_t Most = 1 << 20;
    std::string Text(Most, '\0');
    std::size_t Got = 0;
    while (Got < Most) {
        const std::ptrdiff_t Part = File.Read(Text.data() + Got, Most - Got);
        if (Part < 0)
            return std::nullopt;
        if (Part == 0)
            break;
        Got += static_cast<std::size_t>(Part);
    }
    Text.resize(Got);
    return Names_A_Controller(Text);
}
