#include "Socket_Error.h"

#include <cstring>

std::string Socket_Error_Text(int Code) { return std::strerror(Code); }
