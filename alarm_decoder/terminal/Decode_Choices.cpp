#include "Decode_Choices.h"

#include "Controller_Sections.h"
#include "History_Location.h"

#include <algorithm>

History_Choice Choose_History(const Decode_Options& Options, const Controller_File* File) {
    const QString Given = QStringLiteral("given with --history");
    const QString Users = QStringLiteral("the user's");
    if (File == nullptr)
        return Options.History_File.isEmpty()
                   ? History_Choice{System_Site_Places().Users_History, Users}
                   : History_Choice{Options.History_File, Given};
    const History_Location Location = Locate_History(Options.Controller_File, File->History_File);
    if (Location.From != History_Location::Source::Named && !Options.History_File.isEmpty())
        return {Options.History_File, Given};
    switch (Location.From) {
    case History_Location::Source::Named:
        return {Location.File, QStringLiteral("History= of ") + Options.Controller_File};
    case History_Location::Source::Service:
        return {Location.File,
                QStringLiteral("the watch service's, for ") + Options.Controller_File};
    case History_Location::Source::Users:
        break;
    }
    return {Location.File, Users};
}

QString Choose_Controllers(const Decode_Options& Options, const Controller_File& File,
                           std::vector<Controller_Settings>& Chosen) {
    QStringList Names;
    for (const Controller_Settings& Settings : File.Controllers)
        Names.append(Settings.Name);
    for (const QString& Wanted : Options.Only)
        if (std::none_of(Names.begin(), Names.end(),
                         [&](const QString& Name) { return Same_Controller_Name(Name, Wanted); }))
            return QStringLiteral("--only: %1 names no controller \"%2\" (it names %3)")
                .arg(Options.Controller_File, Wanted, Names.join(QStringLiteral(", ")));
    for (const Controller_Settings& Settings : File.Controllers)
        if (Options.Only.isEmpty() ||
            std::any_of(Options.Only.begin(), Options.Only.end(), [&](const QString& Wanted) {
                return Same_Controller_Name(Settings.Name, Wanted);
            }))
            Chosen.push_back(Settings);
    return {};
}
