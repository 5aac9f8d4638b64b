// Reads fuzzed help files as the loader does and checks the result against an independent
// reading of the line rules over the whole input, and against their invariants.
#include "Ansi_Text.h"
#include "Help_Text_File.h"
#include "qv_Help_Box.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Collecting_View : Help_View {
    std::string Caption;
    std::vector<std::string> Lines;
    void Set_Caption(const std::string& C) override { Caption = C; }
    void Clear_List() override { Lines.clear(); }
    void Add_Line(const std::string& L) override { Lines.push_back(L); }
    void Bring_To_Front() override {}
};

// The caption and the lines after it, by the rules, from the whole input at once.
std::vector<std::string> Reference(const std::string& In) {
    std::vector<std::string> Out;
    std::size_t Pos = 0;
    const auto Read_Line = [&] {
        std::string Line;
        while (Pos < In.size()) {
            const char C = In[Pos++];
            if (C == '\n')
                return Line;
            if (C == '\x1a') {
                const std::size_t End = In.find('\n', Pos);
                Pos = End == std::string::npos ? In.size() : End + 1;
                return Line;
            }
            if (C == '\r') {
                if (Pos < In.size() && In[Pos] == '\n') {
                    ++Pos;
                    return Line;
                }
                continue;
            }
            Line += C;
        }
        return Line;
    };
    const auto At_End = [&] { return Pos >= In.size() || In[Pos] == '\x1a'; };
    Out.push_back(Read_Line());
    do
        Out.push_back(Read_Line());
    while (!At_End() && Out.size() < 111);
    return Out;
}

std::string Scratch_File() { return "/tmp/alarm_fuzz_help_" + std::to_string(getpid()) + ".txt"; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    static const std::string Name = Scratch_File();
    if (std::FILE* F = std::fopen(Name.c_str(), "wb")) {
        std::fwrite(Input.data(), 1, Input.size(), F);
        std::fclose(F);
    } else {
        std::abort();
    }

    Collecting_View View;
    Help_Store Store;
    Store.Show_Help_File(View, true, View, Name);

    std::vector<std::string> Got{View.Caption};
    Got.insert(Got.end(), View.Lines.begin(), View.Lines.end());
    std::vector<std::string> Expected = Reference(Input);
    for (std::string& Line : Expected) {
        // The encoding follows the whole line; only its start is kept.
        const std::string Kept = Line.substr(0, Help_Text_File::Kept_Line_Bytes);
        Line = Is_Valid_Utf8(Line) ? Kept.substr(0, Whole_Characters(Kept)) : Cp1252_To_Utf8(Kept);
    }
    if (Got != Expected)
        std::abort();
    if (Got.size() > 111 || Store.Help_Last() != static_cast<int>(Got.size()) - 1)
        std::abort();
    std::size_t Total = 0;
    for (const std::string& Line : Got) {
        if (Line.find_first_of("\n\r\x1a") != std::string::npos)
            std::abort();
        Total += Line.size();
    }
    // Windows-1252 takes at most three bytes a character in UTF-8.
    if (Total > 3 * Size)
        std::abort();
    return 0;
}
