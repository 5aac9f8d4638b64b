#pragma once

#include <string>

// Moves the finished file From to To only where nothing is at To: a file another program put
// there meanwhile is never replaced. False with Error set otherwise (Exists: something was
// there). Paths are UTF-8.
bool Place_New_File(const std::string& From, const std::string& To, bool& Exists,
                    std::string& Error);
