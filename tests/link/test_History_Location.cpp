/*
 * Checks which history database Locate_History() picks for a controller file: the one the file
 * names, else the service's for a file in the site folder, else the user's. A fixture builds a
 * temporary tree, writes ini texts into it and holds the expected default paths. The table of
 * cases goes through both forms of Locate_History(), the one that reads the file itself and the
 * one given a History_File read before, and both must agree. Faulty and absent files must yield an
 * error text.
 */
#include "Controller_Settings.h"
#include "History_Location.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>

namespace {
using Source = History_Location::Source;

// A site's folder, a user's history and another folder for controller files, all the test's.
struct Places_Fixture {
    // The order of these members matters: Root is made from Dir, and Places calls Native(), which
    // reads Root.
    Temp_Dir Dir;
    QString Root = QString::fromStdString(Dir.Path().string());
    Site_Places Places{Native("site"), Native("service/history.sqlite"),
                       Native("user/history.sqlite")};

    // plant has to exist, as a path such as plant/../site can only be opened on POSIX systems when
    // its first folder is there.
    Places_Fixture() {
        std::filesystem::create_directories(Dir.Path() / "site");
        std::filesystem::create_directories(Dir.Path() / "plant" / "line 4");
    }
    // cleanPath() folds .. and doubled slashes before the separators are turned, so the result can
    // be compared as plain text with the path found.
    QString Native(const QString& Below) const {
        return QDir::toNativeSeparators(QDir::cleanPath(Root + u'/' + Below));
    }
    QString Write(const std::string& Folder, const std::string& Text) const {
        static int Number = 0;
        // A file of its own each time: Qt keeps what it read of a file by its size and time.
        const std::string Name = Folder + "/Controller_" + std::to_string(++Number) + ".ini";
        return QString::fromStdString(Dir.Write(Name, Text));
    }
};

// Ends with a line break and names no History, so a case can append History= and have it land in
// the same section.
const std::string A = "Host=127.0.0.1\nAlarm_Register=1\nAlarm_E_Register=3\n";
const std::string Two = "[Controller.press]\n" + A + "[Controller.pump]\n" + A;
} // namespace

TEST(History_Location, WhatTheFileNamesElseTheServicesInTheSiteFolderElseTheUsers) {
    const Places_Fixture F;
    // A backslash is a separator on Windows only; elsewhere it is part of a name.
    const bool Windows_Paths = QDir::separator() == u'\\';
    const struct {
        const char* What;
        std::string Folder;
        std::string Text;
        QString File;
        Source From;
    } Cases[] = {
        {"[Watch] History=, several controllers", "plant/line 4",
         Two + "[Watch]\nHistory=plant.sqlite\n", F.Native("plant/line 4/plant.sqlite"),
         Source::Named},
        {"lone [Controller] History=", "plant", "[Controller]\n" + A + "History=lone.sqlite\n",
         F.Native("plant/lone.sqlite"), Source::Named},
        {"[Watch] before the site folder's default", "site",
         "[Watch]\nHistory_Days=30\nHistory=own.sqlite\n" + Two, F.Native("site/own.sqlite"),
         Source::Named},
        {"backslashes as written", "plant", Two + "[Watch]\nHistory=D:\\alarms\\plant.sqlite\n",
         Windows_Paths ? QStringLiteral("D:\\alarms\\plant.sqlite")
                       : F.Native("plant/D:\\alarms\\plant.sqlite"),
         Source::Named},
        {"quotes, a comment, blanks", "plant",
         Two + "[Watch]\nHistory = \"line 4/tab\\t.sqlite\" ; beside the line\n",
         F.Native("plant/line 4/tab\\t.sqlite"), Source::Named},
        {"relative to the file", "plant/line 4",
         "[Controller]\n" + A + "History=../shared/h.sqlite\n", F.Native("plant/shared/h.sqlite"),
         Source::Named},
        {"none, in the site folder", "site", Two, F.Places.Service_History, Source::Service},
        {"none, lone, in the site folder", "site", "[Controller]\n" + A, F.Places.Service_History,
         Source::Service},
        {"none elsewhere", "plant", Two + "[Watch]\nHistory_Days=9\n", F.Places.Users_History,
         Source::Users},
    };
    for (const auto& C : Cases) {
        const QString Path = F.Write(C.Folder, C.Text);
        const History_Location Found = Locate_History(Path, F.Places);
        EXPECT_EQ(Found.Error, "") << C.What;
        EXPECT_EQ(Found.File, C.File) << C.What;
        EXPECT_EQ(Found.From, C.From) << C.What;
        // The watch reads the same from the file it starts with.
        const Controller_File Read = Read_Controller_File(Path, {});
        ASSERT_TRUE(Read.Ok()) << C.What << ": " << Read.Error.toStdString();
        EXPECT_EQ(Locate_History(Path, Read.History_File, F.Places).File, C.File) << C.What;
    }
}

TEST(History_Location, TheSiteFolderHoweverTheFileIsNamed) {
    const Places_Fixture F;
    const QString Path = F.Write("site", Two);
    // Not beginning with the site folder's text, this path reaches it only once plant/.. is folded
    // away.
    const QString Roundabout =
        F.Root + QStringLiteral("/plant/../site/") + QFileInfo(Path).fileName();
    EXPECT_EQ(Locate_History(Roundabout, F.Places).From, Source::Service);
    // A folder beside it whose name begins the same is another folder.
    std::filesystem::create_directories(F.Dir.Path() / "site2");
    // A bare comparison of beginnings would take site2 for a folder within site and answer
    // Service.
    EXPECT_EQ(Locate_History(F.Write("site2", Two), F.Places).From, Source::Users);
    // A system without a site folder: the user's.
    Site_Places None = F.Places;
    // Path still lies in site, but an empty Site_Folder holds no file, so the service's history
    // drops out and the user's is left.
    None.Site_Folder.clear();
    EXPECT_EQ(Locate_History(Path, None).File, F.Places.Users_History);
}

TEST(History_Location, AFileAtFaultNamesNoHistory) {
    const Places_Fixture F;
    const struct {
        std::string Text;
        const char* Error;
    } Cases[] = {
        {"[Controller]\n" + A + "History=a.sqlite\n[Watch]\nHistory=b.sqlite\n",
         "[Watch] History is given in [Controller] too"},
        {"[Controller.x y]\n" + A, "is no name for a controller"},
    };
    for (const auto& C : Cases) {
        const History_Location Found = Locate_History(F.Write("plant", C.Text), F.Places);
        // Only a fragment is looked for, so the rest of the message may change freely.
        EXPECT_TRUE(Found.Error.contains(QString::fromUtf8(C.Error))) << Found.Error.toStdString();
        // With an error there is no fallback: the file lies in plant, yet the user's history is
        // not given in its place.
        EXPECT_EQ(Found.File, "");
    }
    const History_Location Missing =
        Locate_History(F.Root + QStringLiteral("/plant/none.ini"), F.Places);
    EXPECT_TRUE(Missing.Error.endsWith("none.ini: cannot read the file"))
        << Missing.Error.toStdString();
}
