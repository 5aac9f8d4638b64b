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

int Help_Text_File::Next() {
    const int C = Peek();
    if (C != End_Of_File)
        ++Pos_;
    return C;
}

std::string Help_Text_File::Read_Line() {
    std::string Line;
    for (;;) {
        const int C = Next();
        if (C == End_Of_File || C == '\n')
            return Line;
        if (C == Ctrl_Z) {
            for (int Rest = Next(); Rest != End_Of_File && Rest != '\n'; Rest = Next()) {
            }
            return Line;
        }
        if (C == '\r') {
            if (Peek() == '\n') {
                Next();
                return Line;
            }
            continue;
        }
        Line.push_back(static_cast<char>(C));
    }
}

bool Help_Text_File::At_End() {
    const int C = Peek();
    return C == End_Of_File || C == static_cast<unsigned char>(Ctrl_Z);
}
