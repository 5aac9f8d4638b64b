#include "History_Event.h"

#include <cstring>

std::string History_Flag_Name(int Flag) {
    if (Flag < 1 || Flag > 64)
        return {};
    const char Name[] = {'E', static_cast<char>('0' + Flag / 100),
                         static_cast<char>('0' + Flag / 10 % 10),
                         static_cast<char>('0' + Flag % 10)};
    return std::string(Name, sizeof Name);
}

int History_Flag_Number(const char* Name) {
    if (Name == nullptr || Name[0] != 'E' || std::strlen(Name) != 4)
        return 0;
    int Number = 0;
    for (int At = 1; At < 4; ++At) {
        if (Name[At] < '0' || Name[At] > '9')
            return 0;
        Number = Number * 10 + (Name[At] - '0');
    }
    return Number >= 1 && Number <= 64 ? Number : 0;
}
