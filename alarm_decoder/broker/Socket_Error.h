#pragma once

#include <string>

// The system's own words for a socket's failure. libmosquitto hands over errno, which on
// Windows holds Winsock's codes, numbers the C library's strerror does not know.
std::string Socket_Error_Text(int Code);

// Why a connection under way on Socket failed, taken from the socket itself (0: it has not):
// the one place both systems tell a refused or unreachable address while connecting.
int Connect_Error(int Socket);
