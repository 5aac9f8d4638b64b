#include "Ini_Section.h"

Ini_Section::Ini_Section(const Ini_File& File, const QString& Header)
    : File_(File), Header_(Header) {}

QString Ini_Section::Text(const char* Key) const {
    // An unquoted comma makes the value a list: keep what was written.
    return File_.Text(Header_, QLatin1String(Key)).trimmed();
}

QString Ini_Section::Path_Text(const char* Key) const {
    if (!Has(Key))
        return {};
    return File_.Raw_Text(Header_, QLatin1String(Key)).value_or(Text(Key));
}

void Ini_Section::Fail(const char* Key, const QString& What) {
    if (!Failed())
        Error_ = QStringLiteral("%1: [%2] %3 %4").arg(Path(), Header_, QLatin1String(Key), What);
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
