#include "Alarm_Event.h"

#include <cstring>

const char* Kind_Word(Alarm_Event::Kind What) {
    switch (What) {
    case Alarm_Event::Kind::Raised:
        return "raised";
    case Alarm_Event::Kind::Cleared:
        return "cleared";
    case Alarm_Event::Kind::Unreachable:
        return "unreachable";
    case Alarm_Event::Kind::Reachable:
        return "reachable";
    }
    return "raised";
}

std::optional<Alarm_Event::Kind> Kind_From_Word(const char* Word) {
    for (const auto What : {Alarm_Event::Kind::Raised, Alarm_Event::Kind::Cleared,
                            Alarm_Event::Kind::Unreachable, Alarm_Event::Kind::Reachable})
        if (std::strcmp(Word, Kind_Word(What)) == 0)
            return What;
    return std::nullopt;
}
