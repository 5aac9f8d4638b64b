#pragma once

#include <string>

// What the system's print service answered to this thread's last request, as far as Qt's print
// support leaves it readable. Each system has its own unit behind this.
struct Print_Service_Answer {
    bool Unavailable = false; // the service itself does not answer
    bool Refused = false;     // it answered, and refused the request
    std::string Text;         // its own words, empty when it said nothing
};

Print_Service_Answer Last_Print_Service_Answer();
