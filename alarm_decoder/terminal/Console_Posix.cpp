#include "Console.h"

#include <cstdio>
#include <utility>

namespace {
Line_Log Log;

void Write_Line(std::FILE* Stream, std::string_view Line) {
    std::fwrite(Line.data(), 1, Line.size(), Stream);
    std::fputc('\n', Stream);
    std::fflush(Stream);
}
} // namespace

void Write_Output_Text(std::string_view Text) {
    std::fwrite(Text.data(), 1, Text.size(), stdout);
    std::fflush(stdout);
}

void Log_Lines_To(Line_Log To) { Log = std::move(To); }

void Write_Output_Line(std::string_view Line) {
    if (Log)
        return Log(Line, false);
    Write_Line(stdout, Line);
}
void Write_Error_Line(std::string_view Line) {
    if (Log)
        return Log(Line, true);
    Write_Line(stderr, Line);
}
