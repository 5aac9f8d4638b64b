#include "Alarm_Watch.h"

#include "Console.h"
#include "Error_Code.h"
#include "Slot_Guard.h"

Alarm_Watch::Alarm_Watch(Controller_Reader& Reader, const Decode_Output& Output,
                         std::string Help_File, bool Words)
    : Reader_(Reader), Output_(Output), Help_File_(std::move(Help_File)), Words_(Words) {
    Ticks_.setInterval(Reader.Settings().Poll_Ms);
    // Precise ticks: a read every Poll_Ms, not every Poll_Ms plus the read's own time.
    Ticks_.setTimerType(Qt::PreciseTimer);
    connect(&Ticks_, &QTimer::timeout, this, [this] { Guard_Slot([this] { Poll(); }); });
    connect(&Reader_, &Controller_Reader::Read_Done, this,
            [this](Alarm_Words Words) { Guard_Slot([&] { Read_Done(Words); }); });
    connect(&Reader_, &Controller_Reader::Read_Failed, this,
            [this](const QString& Reason) { Guard_Slot([&] { Read_Failed(Reason); }); });
}

void Alarm_Watch::Start() {
    Ticks_.start();
    Poll();
}

void Alarm_Watch::Poll() {
    // A read that takes longer than a tick is waited for, not stacked.
    Reader_.Read();
}

void Alarm_Watch::Read_Done(Alarm_Words Words) {
    const QDateTime Now = QDateTime::currentDateTime();
    if (Unreachable_) {
        Unreachable_ = false;
        Write_Output_Line(Output_.Controller_Line(Now, true, QString()));
    }
    const std::vector<Flag_Change> Changes = Flag_Changes(Last_, Words);
    const bool Words_Changed = !Last_ || *Last_ != Words;
    Last_ = Words;
    if (!Changes.empty()) {
        // The help file as it is now, read only when there is something to say.
        Meanings_.Read_Help_File(Help_File_);
        for (const Flag_Change& Change : Changes)
            Write_Output_Line(Output_.Flag_Line(Now, Error_Decoder::Flag_Name(Change.Flag),
                                                Change.Raised, Meanings_.Meaning(Change.Flag)));
    }
    if (Words_ && Words_Changed)
        Write_Output_Line(Output_.Words_Line(Now, Words.Alarm, Words.Alarm_E));
}

void Alarm_Watch::Read_Failed(const QString& Reason) {
    if (Unreachable_)
        return;
    Unreachable_ = true;
    Write_Output_Line(Output_.Controller_Line(QDateTime::currentDateTime(), false, Reason));
}
