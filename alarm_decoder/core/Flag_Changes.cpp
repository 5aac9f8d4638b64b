#include "Flag_Changes.h"

namespace {
std::uint64_t Flags_Of(const Alarm_Words& Words) {
    return static_cast<std::uint64_t>(Words.Alarm_E) << 32 | Words.Alarm;
}
} // namespace

std::vector<Flag_Change> Flag_Changes(const std::optional<Alarm_Words>& Before,
                                      const Alarm_Words& After) {
    const std::uint64_t Old = Before ? Flags_Of(*Before) : 0;
    const std::uint64_t New = Flags_Of(After);
    std::vector<Flag_Change> Changes;
    for (int Bit = 0; Bit < 64; ++Bit) {
        const std::uint64_t Mask = std::uint64_t{1} << Bit;
        if ((Old ^ New) & Mask)
            Changes.push_back({Bit + 1, (New & Mask) != 0});
    }
    return Changes;
}
