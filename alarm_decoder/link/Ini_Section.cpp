#include "Ini_Section.h"

#include <QFile>

Ini_Section::Ini_Section(const QString& Path, const QString& Header)
    : Path_(Path), Header_(Header), Ini_(Path, QSettings::IniFormat) {
    Present_ = Ini_.childGroups().contains(Header);
    Ini_.beginGroup(Header);
}

QString Ini_Section::Text(const char* Key) const {
    const QVariant Value = Ini_.value(QLatin1String(Key));
    // An unquoted comma makes the value a list: keep what was written.
    const QString Raw = Value.typeId() == QMetaType::QStringList
                            ? Value.toStringList().join(QStringLiteral(", "))
                            : Value.toString();
    return Raw.trimmed();
}

QString Ini_Section::Path_Text(const char* Key) const {
    if (!Has(Key))
        return {};
    QFile File(Path_);
    if (!File.open(QIODevice::ReadOnly))
        return Text(Key);
    bool In_Section = false;
    for (const QString& Raw : QString::fromUtf8(File.readAll()).split(u'\n')) {
        const QString Line = Raw.trimmed();
        if (Line.startsWith(u'[')) {
            In_Section = Line.mid(1, Line.indexOf(u']') - 1).trimmed() == Header_;
            continue;
        }
        const qsizetype Equals = Line.indexOf(u'=');
        if (!In_Section || Equals < 0 ||
            Line.left(Equals).trimmed().compare(QLatin1String(Key), Qt::CaseInsensitive) != 0)
            continue;
        // As QSettings reads it otherwise: a comment ends the value, quotes enclose it.
        QString Value = Line.mid(Equals + 1);
        if (const qsizetype Comment = Value.indexOf(u';'); Comment >= 0)
            Value.truncate(Comment);
        Value = Value.trimmed();
        if (Value.size() >= 2 && Value.startsWith(u'"') && Value.endsWith(u'"'))
            Value = Value.mid(1, Value.size() - 2);
        return Value;
    }
    return Text(Key);
}

void Ini_Section::Fail(const char* Key, const QString& What) {
    if (!Failed())
        Error_ = QStringLiteral("%1: [%2] %3 %4").arg(Path_, Header_, QLatin1String(Key), What);
}

int Ini_Section::Number(const char* Key, int Low, int High, std::optional<int> Default) {
    const QString Value = Text(Key);
    if (Value.isEmpty()) {
        if (!Default)
            Fail(Key, QStringLiteral("is missing"));
        return Default.value_or(Low);
    }
    bool Ok = false;
    const int Number = Value.toInt(&Ok, 10);
    if (!Ok || Number < Low || Number > High) {
        Fail(Key, QStringLiteral("must be a whole number from %1 to %2, not \"%3\"")
                      .arg(Low)
                      .arg(High)
                      .arg(Value));
        return Default.value_or(Low);
    }
    return Number;
}

int Ini_Section::Choice(const char* Key, const QStringList& Names, int Default) {
    const QString Value = Text(Key);
    if (Value.isEmpty())
        return Default;
    const qsizetype Index = Names.indexOf(Value.toLower());
    if (Index < 0)
        Fail(Key, QStringLiteral("must be %1, not \"%2\"")
                      .arg(Names.join(QStringLiteral(" or ")), Value));
    return Index < 0 ? Default : static_cast<int>(Index);
}
