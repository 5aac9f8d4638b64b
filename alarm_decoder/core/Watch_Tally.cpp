#include "Watch_Tally.h"

#include <cctype>
#include <string_view>

namespace {
std::uint64_t Bit(int Flag) { return std::uint64_t{1} << (Flag - 1); }
} // namespace

std::string Shown_Time(const std::string& Watch_Time) {
    // yyyy-mm-ddThh:mm:ss, then anything.
    constexpr std::string_view Pattern = "dddd-dd-ddTdd:dd:dd";
    if (Watch_Time.size() < Pattern.size())
        return Watch_Time;
    for (std::size_t I = 0; I < Pattern.size(); ++I) {
        const auto C = static_cast<unsigned char>(Watch_Time[I]);
        if (Pattern[I] == 'd' ? !std::isdigit(C) : C != static_cast<unsigned char>(Pattern[I]))
            return Watch_Time;
    }
    std::string Shown = Watch_Time.substr(0, Pattern.size());
    Shown[10] = ' ';
    return Shown;
}

void Watch_Tally::Clear() { *this = Watch_Tally(); }

void Watch_Tally::Words_Read(const Alarm_Words& Words) {
    if (Start_Flags_)
        return;
    Start_Flags_ = Flag_Bits(Words);
    std::vector<Pending> Held;
    Held.swap(Before_Words_);
    for (const Pending& Change : Held)
        Flag_Changed(Change.Flag, Change.Raised, Change.Time);
}

void Watch_Tally::Flag_Changed(int Flag, bool Raised, const std::string& Time) {
    if (Flag < 1 || Flag > Flags)
        return;
    if (!Start_Flags_) {
        Before_Words_.push_back({Flag, Raised, Time});
        return;
    }
    const auto Index = static_cast<std::size_t>(Flag - 1);
    // The first raise of a flag active at the start, before any clear of it, is the start.
    if (Raised && (*Start_Flags_ & Bit(Flag)) && !Records_[Index] && !Start_Raise_Seen_[Index]) {
        Start_Raise_Seen_[Index] = true;
        return;
    }
    Count(Flag, Raised, Time);
}

void Watch_Tally::Count(int Flag, bool Raised, const std::string& Time) {
    std::optional<Flag_Record>& Entry = Records_[static_cast<std::size_t>(Flag - 1)];
    if (!Entry)
        Entry.emplace();
    if (Raised)
        ++Entry->Raised;
    Entry->Last_Raised = Raised;
    Entry->Last_Time = Time;
}

std::optional<Flag_Record> Watch_Tally::Record(int Flag) const {
    if (Flag < 1 || Flag > Flags)
        return std::nullopt;
    return Records_[static_cast<std::size_t>(Flag - 1)];
}

std::string Watch_Tally::Summary(int Flag) const {
    const std::optional<Flag_Record> Entry = Record(Flag);
    if (!Entry)
        return {};
    std::string Text = Entry->Raised == 0   ? "Not raised"
                       : Entry->Raised == 1 ? "Raised once"
                                            : "Raised " + std::to_string(Entry->Raised) + " times";
    Text += " in this watch, last ";
    Text += Entry->Last_Raised ? "raised " : "cleared ";
    return Text + Shown_Time(Entry->Last_Time) + '.';
}

std::string Watch_Tally::Description(int Flag, const std::string& Meaning) const {
    const std::string Changes = Summary(Flag);
    if (Changes.empty())
        return Meaning;
    return Meaning.empty() ? Changes : Meaning + '\n' + Changes;
}
