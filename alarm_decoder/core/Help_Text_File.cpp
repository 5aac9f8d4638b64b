#include "Help_Text_File.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr char Ctrl_Z = '\x1a';
constexpr std::size_t Block_Size = 64 * 1024;
} // namespace

bool Help_Text_File::Open(const std::string& File_Name) {
    File_.reset(std::fopen(File_Name.c_str(), "rb"));
    Name_ = File_Name;
    Pos_ = Filled_ = 0;
    return File_ != nullptr;
}

int Help_Text_File::Peek() {
    if (Pos_ == Filled_) {
        if (!File_)
            return End_Of_File;
        Buffer_.resize(Block_Size);
        errno = 0;
        Filled_ = std::fread(Buffer_.data(), 1, Buffer_.size(), File_.get());
        Pos_ = 0;
        if (Filled_ == 0 && std::ferror(File_.get())) {
            const int Reason = errno;
            throw Help_Read_Error("Cannot read the help file \"" + Name_ +
                                  "\": " + std::strerror(Reason != 0 ? Reason : EIO));
        }
        if (Filled_ == 0)
            return End_Of_File;
    }
    return static_cast<unsigned char>(Buffer_[Pos_]);
}

std::string Help_Text_File::Read_Line() {
    std::string Line;
    while (Peek() != End_Of_File) {
        // Take the plain run up to the next byte that matters in one go: lines may be huge.
        const char* Begin = Buffer_.data() + Pos_;
        const char* End = Buffer_.data() + Filled_;
        const char* Stop = First_Special(Begin, End);
        Line.append(Begin, Stop);
        Pos_ += static_cast<std::size_t>(Stop - Begin);
        if (Stop == End)
            continue;
        const char C = *Stop;
        ++Pos_;
        if (C == '\n')
            return Line;
        if (C == Ctrl_Z) {
            Skip_Past_Line_End();
            return Line;
        }
        if (Peek() == '\n') { // CR LF; a lone CR is dropped
            ++Pos_;
            return Line;
        }
    }
    return Line;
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
