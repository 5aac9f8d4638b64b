#include "Printed_Lines.h"

#include "Console.h"

void Printed_Lines::Read(const Watch_Read& Read) {
    for (const Alarm_Event& Event : Read.Events)
        Write_Output_Line(Output_.Event_Line(Event));
    if (Words_ && Read.Words && Read.Words_Changed)
        Write_Output_Line(Output_.Words_Line(Read.Controller, Read.Utc_Ms, Read.Offset_S,
                                             Read.Words->Alarm, Read.Words->Alarm_E));
}
