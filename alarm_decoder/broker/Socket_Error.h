#pragma once

#include <string>

// The system's own words for a socket's failure. libmosquitto hands over errno, which on
// Windows holds Winsock's codes, numbers the C library's strerror does not know.
std::string Socket_Error_Text(int Code);
