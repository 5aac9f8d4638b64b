#include "Node_State_File.h"

#include "Regular_File.h"

#include <QList>
#include <QSaveFile>

namespace {
// The first line tells this file from any other of the same name.
const QByteArray Heading = "alarm-decoder sparkplug edge node\n";
const QByteArray Held_Key = "held-since ";
constexpr std::uint64_t Most = 255;
// A file past this is none of ours.
constexpr qint64 Most_Bytes = 256;
} // namespace

Node_State_File::Node_State_File(QString Path, Tell Say)
    : Path_(std::move(Path)), Say_(std::move(Say)) {
    if (Path_.isEmpty())
        return;
    // Opened only as a plain file: a pipe or a device at the path must not hold the watch.
    Regular_File File;
    const Regular_File::Kind Kind = File.Open(Path_.toStdString());
    if (Kind == Regular_File::Kind::Missing)
        return;
    QByteArray Text;
    std::ptrdiff_t Got = -1;
    if (Kind == Regular_File::Kind::Regular) {
        Text.resize(Most_Bytes + 1);
        Got = File.Read_Up_To(Text.data(), static_cast<std::size_t>(Text.size()));
    }
    const bool Opened = Got >= 0;
    Text.truncate(Opened ? Got : 0);
    const QList<QByteArray> Lines = Text.mid(Heading.size()).trimmed().split('\n');
    bool Number = false;
    const std::uint64_t Last =
        Text.startsWith(Heading) ? Lines.value(0).trimmed().toULongLong(&Number) : 0;
    bool Held_Number = true;
    std::optional<std::int64_t> Held;
    if (Lines.size() > 1 && Lines[1].startsWith(Held_Key))
        Held = Lines[1].mid(Held_Key.size()).trimmed().toLongLong(&Held_Number);
    else if (Lines.size() > 1)
        Held_Number = false;
    if (!Opened || !Number || !Held_Number || Last > Most || Text.size() > Most_Bytes) {
        Say_("Sparkplug: " + Path_.toStdString() +
             (Opened ? " is not the file this program keeps its Sparkplug state in"
              : Kind == Regular_File::Kind::Regular ? " cannot be read: " + File.Reason()
              : Kind == Regular_File::Kind::Denied
                  ? " cannot be read: permission denied"
                  : std::string(" is ") + Kind_Name(Kind) + ", not a regular file") +
             "; it is left as it is, and that state is kept for this run only");
        Path_.clear();
        return;
    }
    Last_ = Last;
    Next_ = (Last + 1) % (Most + 1);
    Held_Since_ = Held;
}

void Node_State_File::Bd_Seq_Used() {
    Last_ = Next_;
    Next_ = (Next_ + 1) % (Most + 1);
    Write();
}

void Node_State_File::Set_Held_Since(std::optional<std::int64_t> Utc_Ms) {
    if (Utc_Ms == Held_Since_)
        return;
    Held_Since_ = Utc_Ms;
    Write();
}

void Node_State_File::Write() {
    if (Path_.isEmpty())
        return;
    QByteArray Text = Heading;
    // Before the first connection ever, the number that comes before 0.
    Text += QByteArray::number(quint64(Last_.value_or(Most))) + '\n';
    if (Held_Since_)
        Text += Held_Key + QByteArray::number(qint64(*Held_Since_)) + '\n';
    // A crash leaves the state before or this one, never half of either.
    QSaveFile File(Path_);
    if (!File.open(QIODevice::WriteOnly) || File.write(Text) < 0 || !File.commit())
        Say_("Sparkplug: its state cannot be kept in " + Path_.toStdString() + ": " +
             File.errorString().toStdString() + "; a restart may repeat bdSeq or lose held " +
             "changes");
}
