#include "Controller_Sections.h"

#include "Regular_File.h"

#include <QFile>
#include <QSettings>

namespace {
const QString Lone = QStringLiteral("Controller");
const QString Named_Prefix = QStringLiteral("Controller.");
constexpr qsizetype Longest_Name = 32;

// The section headers in the order the file has them: QSettings keeps its groups sorted.
QStringList Headers_In_Order(const QString& Path) {
    QFile File(Path);
    QStringList Headers;
    if (!File.open(QIODevice::ReadOnly))
        return Headers;
    for (const QString& Raw : QString::fromUtf8(File.readAll()).split(u'\n')) {
        const QString Line = Raw.trimmed();
        const qsizetype End = Line.indexOf(u']');
        if (Line.startsWith(u'[') && End > 0)
            Headers.append(Line.mid(1, End - 1).trimmed());
    }
    return Headers;
}
} // namespace

bool Is_Controller_Name(const QString& Name) {
    if (Name.isEmpty() || Name.size() > Longest_Name)
        return false;
    for (const QChar C : Name) {
        const char16_t U = C.unicode();
        const bool Ascii_Letter = (U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z');
        if (!Ascii_Letter && !(U >= u'0' && U <= u'9') && U != u'_' && U != u'-')
            return false;
    }
    return true;
}

bool Same_Controller_Name(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

Controller_Sections Read_Controller_Sections(const QString& Path) {
    Controller_Sections Result;
    // Looked at without blocking before QSettings opens it: a named pipe would hold it in
    // open() for as long as nobody writes into it.
    Regular_File Probe;
    const Regular_File::Kind Kind = Probe.Open(Path.toStdString());
    if (Kind != Regular_File::Kind::Regular) {
        Result.Error =
            Kind == Regular_File::Kind::Missing
                ? QStringLiteral("%1: cannot read the file").arg(Path)
                : QStringLiteral("%1: cannot read the file: it is %2, not a regular file")
                      .arg(Path, QLatin1String(Kind_Name(Kind)));
        return Result;
    }
    Probe.Close();
    QSettings Ini(Path, QSettings::IniFormat);
    if (Ini.status() != QSettings::NoError) {
        Result.Error = QStringLiteral("%1: not a controller file (INI) that can be read").arg(Path);
        return Result;
    }
    Result.Stray_Keys = !Ini.childKeys().isEmpty();
    const auto Fail = [&](const QString& Header, const QString& What) {
        Result.Error = QStringLiteral("%1: [%2] %3").arg(Path, Header, What);
        return Result;
    };
    std::vector<Controller_Section> Seen;
    for (const QString& Header : Headers_In_Order(Path)) {
        const bool Is_Lone = Header.compare(Lone, Qt::CaseInsensitive) == 0;
        const bool Is_Named = Header.startsWith(Named_Prefix, Qt::CaseInsensitive);
        if (!Is_Lone && !Is_Named) {
            if (Header.startsWith(Lone, Qt::CaseInsensitive))
                return Fail(Header, QStringLiteral("is no controller's section: write [Controller] "
                                                   "or [Controller.NAME]"));
            continue;
        }
        Ini.beginGroup(Header);
        const bool Has_Keys = !Ini.childKeys().isEmpty();
        Controller_Section Section{Header, Header.mid(Named_Prefix.size())};
        if (Is_Lone) {
            Section.Name = Ini.value(QStringLiteral("Name")).toString().trimmed();
            if (Section.Name.isEmpty())
                Section.Name = QStringLiteral("controller");
        }
        Ini.endGroup();
        const QString Key = Is_Lone ? QStringLiteral("Name ") : QString();
        if (!Is_Controller_Name(Section.Name))
            return Fail(Header,
                        QStringLiteral("%1\"%2\" is no name for a controller: 1 to 32 "
                                       "letters A to Z, digits, _ or -")
                            .arg(Is_Lone ? QStringLiteral("Name ") : QString(), Section.Name));
        for (const Controller_Section& Before : Seen) {
            if (Is_Lone && Before.Header.compare(Lone, Qt::CaseInsensitive) == 0)
                return Fail(Header, QStringLiteral("is there twice: one section a controller"));
            if (Same_Controller_Name(Before.Name, Section.Name))
                return Fail(Header, QStringLiteral("%1\"%2\" is the name of [%3] already: each "
                                                   "controller a name of its own (names compare "
                                                   "without regard to case)")
                                        .arg(Key, Section.Name, Before.Header));
        }
        Seen.push_back(Section);
        if (Has_Keys) {
            Result.Has_Lone = Result.Has_Lone || Is_Lone;
            Result.Sections.push_back(Section);
        }
    }
    return Result;
}

QStringList Controller_Names(const QString& Path) {
    const Controller_Sections Read = Read_Controller_Sections(Path);
    QStringList Names;
    if (!Read.Error.isEmpty())
        return Names;
    for (const Controller_Section& Section : Read.Sections)
        Names.append(Section.Name);
    return Names;
}
