#pragma once

#include <string>
#include <string_view>

// Help files come from Windows machines: a text that is valid UTF-8 is taken as such, any
// other is read as Windows-1252. The result is always valid UTF-8.
std::string Ansi_To_Utf8(std::string_view Bytes);

// Every byte as its Windows-1252 character.
std::string Cp1252_To_Utf8(std::string_view Bytes);

bool Is_Valid_Utf8(std::string_view Bytes);

// Whether a text handed over in pieces is valid UTF-8, a character may span two pieces.
class Utf8_Check {
public:
    void Feed(std::string_view Piece);
    // Valid as a whole, if the text ends here.
    bool Valid() const { return !Failed_ && Pending_ == 0; }
    // Invalid whatever follows.
    bool Failed() const { return Failed_; }

private:
    bool Failed_ = false;
    int Pending_ = 0; // continuation bytes still to come
    unsigned Code_ = 0;
    unsigned Min_ = 0;
};

// The length of the longest start of valid UTF-8 Text that ends between two characters.
std::size_t Whole_Characters(std::string_view Text);
