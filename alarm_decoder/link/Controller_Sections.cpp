#include "Controller_Sections.h"

#include "Ini_File.h"

#include <QHash>

#include <limits>

namespace {
const QString Lone = QStringLiteral("Controller");
const QString Named_Prefix = QStringLiteral("Controller.");
constexpr qsizetype Longest_Name = 32;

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
    return Read_Controller_Sections(Ini_File::Read(Path));
}

Controller_Sections Read_Controller_Sections(const Ini_File& Ini) {
    Controller_Sections Result;
    const QString& Path = Ini.Path();
    if (Ini.Failure() != Ini_File::Fault::None) {
        Result.Error = Ini.Error();
        return Result;
    }
    const auto Fail = [&](const QString& Header, const QString& What) {
        Result.Error = QStringLiteral("%1: [%2] %3").arg(Path, Header, What);
        return Result;
    };
    // Keys above every header come first in the file, and are read by nobody.
    const auto& Named = Ini.Named_Lines();
    Result.Stray_Keys = !Named.empty() && !Named.front().Headed;
    if (Result.Stray_Keys) {
        Result.Error = QStringLiteral("%1: line %2: %3= is above every section header: it "
                                      "belongs under [%4]")
                           .arg(Path)
                           .arg(Named.front().Line)
                           .arg(Named.front().Key, Lone);
        return Result;
    }
    std::vector<Controller_Section> Seen;
    QHash<QString, std::size_t> Seen_Names; // the first of each name
    std::size_t First_Lone = std::numeric_limits<std::size_t>::max();
    for (const QString& Header : Ini.Headers()) {
        const bool Is_Lone = Header.compare(Lone, Qt::CaseInsensitive) == 0;
        const bool Is_Named = Header.startsWith(Named_Prefix, Qt::CaseInsensitive);
        if (!Is_Lone && !Is_Named) {
            if (Header.startsWith(Lone, Qt::CaseInsensitive))
                return Fail(Header, QStringLiteral("is no controller's section: write [Controller] "
                                                   "or [Controller.NAME]"));
            continue;
        }
        const bool Has_Keys = Ini.Has_Keys(Header);
        Controller_Section Section{Header, Header.mid(Named_Prefix.size())};
        if (Is_Lone) {
            Section.Name = Ini.Single_Text(Header, QStringLiteral("Name")).trimmed();
            if (Section.Name.isEmpty())
                Section.Name = QStringLiteral("controller");
        }
        const QString Key = Is_Lone ? QStringLiteral("Name ") : QString();
        if (!Is_Controller_Name(Section.Name))
            return Fail(Header,
                        QStringLiteral("%1\"%2\" is no name for a controller: 1 to 32 "
                                       "letters A to Z, digits, _ or -")
                            .arg(Is_Lone ? QStringLiteral("Name ") : QString(), Section.Name));
        // The first section before that this one clashes with, as the file is read from the
        // top: looked up, not searched, for plants of thousands. Names are ASCII.
        const auto Named = Seen_Names.constFind(Section.Name.toLower());
        const std::size_t Same = Named == Seen_Names.cend() ? Seen.size() : *Named;
        if (Is_Lone && First_Lone <= Same)
            return Fail(Header, QStringLiteral("is there twice: one section a controller"));
        if (Same < Seen.size())
            return Fail(Header, QStringLiteral("%1\"%2\" is the name of [%3] already: each "
                                               "controller a name of its own (names compare "
                                               "without regard to case)")
                                    .arg(Key, Section.Name, Seen[Same].Header));
        if (Is_Lone)
            First_Lone = Seen.size();
        Seen_Names.insert(Section.Name.toLower(), Seen.size());
        Seen.push_back(Section);
        if (Has_Keys) {
            Result.Has_Lone = Result.Has_Lone || Is_Lone;
            Result.Sections.push_back(Section);
        }
    }
    if (const auto& Repeat = Ini.First_Repeat())
        return Fail(Repeat->Header, QStringLiteral("%1 is given on line %2 and again on line %3: "
                                                   "once, on one line (only the last would be "
                                                   "read)")
                                        .arg(Repeat->Key)
                                        .arg(Repeat->First_Line)
                                        .arg(Repeat->Line));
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
