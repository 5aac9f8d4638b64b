#include "Help_Text_File.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char Ctrl_Z = '\x1a';
constexpr std::size_t Block_Size = 64 * 1024;
} // namespace

bool Help_Text_File::Open(const std::string& File_Name) {
    Name_ = File_Name;
    Pos_ = Filled_ = 0;
    Unread_ = 0;
    const Regular_File::Kind Kind = File_.Open(File_Name);
    if (Kind == Regular_File::Kind::Missing)
        return false;
    if (Kind == Regular_File::Kind::Denied)
        throw Help_Read_Error("Cannot read the help file \"" + File_Name + "\": permission denied");
    if (Kind != Regular_File::Kind::Regular)
        throw Help_Read_Error("The help file \"" + File_Name + "\" is " + Kind_Name(Kind) +
                              ", not a regular file; help is read only from regular files");
    // A file that grows meanwhile is read as it was when opened.
    Unread_ = std::min(File_.Size_At_Open(), Read_Limit);
    return true;
}

int Help_Text_File::Peek() {
    if (Pos_ == Filled_) {
        Pos_ = Filled_ = 0;
        if (Unread_ == 0)
            return End_Of_File;
        Buffer_.resize(Block_Size);
        const std::ptrdiff_t Got =
            File_.Read(Buffer_.data(),
                       static_cast<std::size_t>(std::min<std::uint64_t>(Buffer_.size(), Unread_)));
        if (Got < 0)
            throw Help_Read_Error("Cannot read the help file \"" + Name_ + "\": " + File_.Reason());
        if (Got == 0) { // shrunk meanwhile
            Unread_ = 0;
            return End_Of_File;
        }
        Filled_ = static_cast<std::size_t>(Got);
        Unread_ -= static_cast<std::uint64_t>(Got);
    }
    return static_cast<unsigned char>(Buffer_[Pos_]);
}

std::string Help_Text_File::Read_Line() {
    std::string Line;
    Utf8_Check Check;
    bool Cut = false;
    while (Peek() != End_Of_File) {
        const char* Begin = Buffer_.data() + Pos_;
        const char* End = Buffer_.data() + Filled_;
        if (Cut && Check.Failed()) {
            // Nothing of this line shows any more and its encoding is settled: only its end
            // matters, and a Ctrl-Z or a CR before it changes nothing about where that is.
            Skip_Past_Line_End();
            break;
        }
        // Take the plain run up to the next byte that matters in one go.
        const char* Stop = First_Special(Begin, End);
        const std::string_view Run(Begin, static_cast<std::size_t>(Stop - Begin));
        const std::size_t Room = Kept_Line_Bytes - Line.size();
        Line.append(Run.substr(0, Room));
        Cut = Cut || Run.size() > Room;
        Check.Feed(Run);
        Pos_ += Run.size();
        if (Stop == End)
            continue;
        const char C = *Stop;
        ++Pos_;
        if (C == '\n')
            break;
        if (C == Ctrl_Z) {
            Skip_Past_Line_End();
            break;
        }
        if (Peek() == '\n') { // CR LF; a lone CR is dropped
            ++Pos_;
            break;
        }
    }
    Line_Is_Utf8_ = Check.Valid();
    if (Cut && Line_Is_Utf8_)
        Line.resize(Whole_Characters(Line));
    return Line;
}

std::string Help_Text_File::Read_Shown_Line() {
    std::string Line = Read_Line();
    return Line_Is_Utf8_ ? Line : Cp1252_To_Utf8(Line);
}

const char* Help_Text_File::First_Special(const char* Begin, const char* End) {
    const auto Find = [](const char* From, const char* To, char C) {
        const void* Hit = std::memchr(From, C, static_cast<std::size_t>(To - From));
        return Hit != nullptr ? static_cast<const char*>(Hit) : To;
    };
    const char* Stop = Find(Begin, End, '\n');
    Stop = Find(Begin, Stop, '\r');
    return Find(Begin, Stop, Ctrl_Z);
}

void Help_Text_File::Skip_Past_Line_End() {
    while (Peek() != End_Of_File) {
        const void* Hit = std::memchr(Buffer_.data() + Pos_, '\n', Filled_ - Pos_);
        if (Hit != nullptr) {
            Pos_ = static_cast<std::size_t>(static_cast<const char*>(Hit) - Buffer_.data()) + 1;
            return;
        }
        Pos_ = Filled_;
    }
}

bool Help_Text_File::At_End() {
    const int C = Peek();
    return C == End_Of_File || C == static_cast<unsigned char>(Ctrl_Z);
}
