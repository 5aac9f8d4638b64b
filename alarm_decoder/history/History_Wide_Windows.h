#pragma once

#include <windows.h>

#include <string>

// A UTF-8 path as Windows' wide file functions take it.
inline std::wstring Wide(const std::string& Text) {
    std::wstring Result(Text.size() + 1, L'\0');
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()),
                                           Result.data(), static_cast<int>(Result.size()));
    Result.resize(static_cast<std::size_t>(Length > 0 ? Length : 0));
    return Result;
}
