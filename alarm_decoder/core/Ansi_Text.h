#pragma once

#include <string>
#include <string_view>

// Help files come from Windows machines: a text that is valid UTF-8 is taken as such, any
// other is read as Windows-1252. The result is always valid UTF-8.
std::string Ansi_To_Utf8(std::string_view Bytes);

bool Is_Valid_Utf8(std::string_view Bytes);
