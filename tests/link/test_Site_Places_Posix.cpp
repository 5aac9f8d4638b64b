/*
 * Checks the paths System_Site_Places gives, first under chosen HOME and XDG_DATA_HOME values,
 * then against the desktop entry and the service unit. Scoped_Variable puts each variable back
 * when its scope ends, so one test's environment does not reach the next. Line_Starting takes
 * single settings out of the two text files, whose paths come in as macros, so a folder changed in
 * one place but not the other fails here.
 */
#include "Site_Places.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {
// An environment variable set for one test, as it was afterwards.
class Scoped_Variable {
public:
    Scoped_Variable(const char* Name, const char* Value) : Name_(Name) {
        // Copied into a string at once, because the setenv below may invalidate what getenv points
        // to.
        if (const char* Was = std::getenv(Name))
            Saved_ = Was;
        if (Value != nullptr)
            setenv(Name, Value, 1);
        else
            unsetenv(Name);
    }
    ~Scoped_Variable() {
        if (Saved_)
            setenv(Name_, Saved_->c_str(), 1);
        else
            unsetenv(Name_);
    }

private:
    const char* Name_;
    // Empty means the variable was not set at all, which the destructor restores with unsetenv; a
    // variable set to "" is kept apart from that.
    std::optional<std::string> Saved_;
};
} // namespace

TEST(Site_Places, TheUsersDataFolder) {
    const Scoped_Variable Home("HOME", "/home/tech");
    const struct {
        const char* Data_Home;
        const char* Path;
    } Cases[] = {
        {"/srv/data", "/srv/data/alarm-decoder/history.sqlite"},
        // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
        {"relative/ignored", "/home/tech/.local/share/alarm-decoder/history.sqlite"},
        {nullptr, "/home/tech/.local/share/alarm-decoder/history.sqlite"},
    };
    for (const auto& Case : Cases) {
        // Lives for one pass, so each case starts from the outer value again.
        const Scoped_Variable Data_Home("XDG_DATA_HOME", Case.Data_Home);
        EXPECT_EQ(System_Site_Places().Users_History, Case.Path);
    }
    // Set on top of Home; destruction runs in reverse, so HOME returns to /home/tech first and to
    // its outer value last.
    const Scoped_Variable No_Home("HOME", nullptr);
    const Scoped_Variable No_Data_Home("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(System_Site_Places().Users_History, "");
}

namespace {
// The rest of the first line that begins with Start, or a null string if the file does not open or
// has no such line.
QString Line_Starting(const char* Path, const QString& Start) {
    QFile File(QString::fromUtf8(Path));
    if (!File.open(QIODevice::ReadOnly))
        return {};
    for (const QString& Line : QString::fromUtf8(File.readAll()).split(u'\n'))
        if (Line.startsWith(Start))
            return Line.mid(Start.size());
    return {};
}
} // namespace

// The folder the menu entry starts the window in, and the service's files there.
TEST(Site_Places, TheMenuEntrysFolderAndTheServicesHistory) {
    const Site_Places Places = System_Site_Places();
    EXPECT_EQ(Places.Site_Folder, Line_Starting(ALARM_DESKTOP_ENTRY, QStringLiteral("Path=")));
    const QStringList Start =
        Line_Starting(ALARM_WATCH_UNIT, QStringLiteral("ExecStart=")).split(u' ');
    // An ExecStart line not found splits into one empty part, which stops the test here.
    ASSERT_GE(Start.size(), 2);
    // A missing option has index -1, so this yields part 0, the program itself, and the comparison
    // fails without reading out of range.
    const auto After = [&](const char* Option) {
        return Start.value(Start.indexOf(QLatin1String(Option)) + 1);
    };
    EXPECT_EQ(After("--controller"), Places.Site_Folder + QStringLiteral("/Controller.ini"));
    EXPECT_EQ(After("--history"), Places.Service_History);
}
