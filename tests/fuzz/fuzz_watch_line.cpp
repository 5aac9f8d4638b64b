// Reads fuzzed lines as the window reads its watch's output: every line is an event, a line of
// words or a reason, never a crash; an event read back is written again as the watch writes it
// and read back the same.
#include "Event_Json.h"
#include "Watch_Line.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const QByteArrayView Line(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const Watch_Line Read = Read_Watch_Line(Line);
    if (const auto* Event = std::get_if<Alarm_Event>(&Read)) {
        const bool Flag_Kind =
            Event->What == Alarm_Event::Kind::Raised || Event->What == Alarm_Event::Kind::Cleared;
        if (Flag_Kind != (Event->Flag >= 1 && Event->Flag <= 64))
            std::abort();
        const std::string Again = Json_Text(Event_Object(*Event, !Event->Controller.empty()));
        const Watch_Line Reread =
            Read_Watch_Line(QByteArrayView(Again.data(), static_cast<qsizetype>(Again.size())));
        if (const auto* Same = std::get_if<Alarm_Event>(&Reread); !Same || !(*Same == *Event))
            std::abort();
    } else if (const auto* Fault = std::get_if<Line_Fault>(&Read)) {
        if (Fault_Text(*Fault) == nullptr)
            std::abort();
    }
    return 0;
}
