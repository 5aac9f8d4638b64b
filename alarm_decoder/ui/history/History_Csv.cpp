#include "History_Csv.h"

#include "History_Text.h"

const char* const Csv_Header = "time,controller,flag,state,meaning\r\n";

namespace {
// Quoted where a comma, a quote or a line break would end the field.
std::string Field(const std::string& Text) {
    if (Text.find_first_of(",\"\r\n") == std::string::npos)
        return Text;
    std::string Quoted = "\"";
    for (char C : Text) {
        if (C == '"')
            Quoted += '"';
        Quoted += C;
    }
    return Quoted + '"';
}
} // namespace

std::string Csv_Line(const History_Event& Event) {
    return Stored_Time_Text(Event.Utc_Ms, Event.Offset_S).toStdString() + ',' +
           Field(Event.Controller) + ',' + Flag_Label(Event.Flag).toStdString() + ',' +
           Kind_Word(Event.What) + ',' + Field(Event.Text) + "\r\n";
}
