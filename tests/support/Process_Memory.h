#pragma once

#include <fstream>
#include <string>

// Memory figures of this process from /proc, in kB.
inline long Status_Kb(const std::string& Field) {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Field + ":", 0) == 0)
            return std::stol(Line.substr(Field.size() + 1));
    return -1;
}

// The peak since the last Reset_Peak, above the resident size at that moment.
class Peak_Growth {
public:
    Peak_Growth() {
        std::ofstream("/proc/self/clear_refs") << "5"; // starts VmHWM afresh
        Base_Kb_ = Status_Kb("VmRSS");
    }
    long Kb() const { return Status_Kb("VmHWM") - Base_Kb_; }

private:
    long Base_Kb_;
};

// Memory figures mean nothing under AddressSanitizer, which keeps freed memory aside.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Under_Sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Under_Sanitizer = true;
#else
constexpr bool Under_Sanitizer = false;
#endif
#else
constexpr bool Under_Sanitizer = false;
#endif
