#include "Start_Lines.h"

#include "Console.h"

std::string Start_Line(const Controller_Settings& Controller, const Watch_Read& First) {
    std::string Line = "watching " + Controller.Name.toStdString() + " at " +
                       Controller.Place().toStdString() + " every " +
                       std::to_string(Controller.Poll_Ms) + " ms: ";
    if (!First.Words) {
        std::string Reason;
        for (const Alarm_Event& Event : First.Events)
            if (Event.What == Alarm_Event::Kind::Unreachable)
                Reason = Event.Text;
        return Line + "not read yet (" + Reason + "); tried again at every poll";
    }
    const std::vector<int> Active = Active_Flags(Flag_Bits(*First.Words));
    if (Active.empty())
        return Line + "no flag active";
    std::string Names;
    for (const int Flag : Active)
        Names += (Names.empty() ? "" : ", ") + Flag_Name(Flag);
    return Line +
           (Active.size() == 1 ? "1 flag active: "
                               : std::to_string(Active.size()) + " flags active: ") +
           Names;
}

void Start_Lines::Read(const Watch_Read& Read) {
    if (!Told_.insert(Read.Controller).second)
        return;
    for (const Controller_Settings& Controller : Controllers_)
        if (Controller.Name.toStdString() == Read.Controller)
            Write_Error_Line("alarm_decode: " + Start_Line(Controller, Read));
}
