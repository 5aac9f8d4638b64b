#include "Socket_Error.h"

#include <cstring>

#include <sys/socket.h>

std::string Socket_Error_Text(int Code) { return std::strerror(Code); }

int Connect_Error(int Socket) {
    int Code = 0;
    socklen_t Size = sizeof Code;
    return getsockopt(Socket, SOL_SOCKET, SO_ERROR, &Code, &Size) == 0 ? Code : 0;
}
