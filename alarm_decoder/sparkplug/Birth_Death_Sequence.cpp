#include "Birth_Death_Sequence.h"

#include <QFile>
#include <QSaveFile>

namespace {
// The first line tells this file from any other of the same name.
const QByteArray Heading = "alarm-decoder sparkplug bdSeq\n";
constexpr std::uint64_t Most = 255;
// A file past this is none of ours.
constexpr qint64 Most_Bytes = 256;
} // namespace

Birth_Death_Sequence::Birth_Death_Sequence(QString Path, Tell Say)
    : Path_(std::move(Path)), Say_(std::move(Say)) {
    if (Path_.isEmpty())
        return;
    QFile File(Path_);
    if (!File.exists())
        return;
    const bool Opened = File.open(QIODevice::ReadOnly);
    const QByteArray Text = Opened ? File.read(Most_Bytes + 1) : QByteArray();
    bool Number = false;
    const std::uint64_t Last =
        Text.startsWith(Heading) ? Text.mid(Heading.size()).trimmed().toULongLong(&Number) : 0;
    if (!Opened || !Number || Last > Most || Text.size() > Most_Bytes) {
        Say_("Sparkplug: " + Path_.toStdString() +
             (Opened ? " is not the file this program keeps bdSeq in"
                     : " cannot be read: " + File.errorString().toStdString()) +
             "; it is left as it is, and bdSeq is kept for this run only");
        Path_.clear();
        return;
    }
    Next_ = (Last + 1) % (Most + 1);
}

void Birth_Death_Sequence::Used() {
    const std::uint64_t Used_Now = Next_;
    Next_ = (Next_ + 1) % (Most + 1);
    if (Path_.isEmpty())
        return;
    // Written beside and renamed over it: a crash leaves the number before or this one.
    QSaveFile File(Path_);
    if (!File.open(QIODevice::WriteOnly) ||
        File.write(Heading + QByteArray::number(quint64(Used_Now)) + '\n') < 0 || !File.commit())
        Say_("Sparkplug: bdSeq cannot be kept in " + Path_.toStdString() + ": " +
             File.errorString().toStdString() + "; a restart may repeat it");
}
