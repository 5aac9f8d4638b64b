#include "Flag_Changes.h"

std::vector<Flag_Change> Flag_Changes(const std::optional<Alarm_Words>& Before,
                                      const Alarm_Words& After) {
    const std::uint64_t Old = Before ? Flag_Bits(*Before) : 0;
    const std::uint64_t New = Flag_Bits(After);
    std::vector<Flag_Change> Changes;
    for (const int Flag : Active_Flags(Old ^ New))
        Changes.push_back({Flag, (New >> (Flag - 1) & 1) != 0});
    return Changes;
}
