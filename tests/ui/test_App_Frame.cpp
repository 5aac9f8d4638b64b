#include "App_Frame.h"
#include "Form_Layout.h"
#include "System_Fonts.h"
#include "Ui_Test_Support.h"

#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

TEST(Application_Title, FollowsTheExecutablesName) {
    const struct {
        QString Path, Title;
    } Cases[] = {
        {"/opt/ALARM.DECODER.EXE", "Alarm"},
        {"ALARM.DECODER.EXE", "Alarm"},
        {"/usr/bin/alarm_decoder", "alarm_decoder"},
        {"/home/x.y/bin/Alarm_Decoder", "Alarm_decoder"},
        {"/srv/aLARM", "alarm"},
        {"/srv/.hidden", ""},
        {"/srv/\u00c4RGER.exe", "\u00c4rger"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Application_Title(C.Path), C.Title) << C.Path.toStdString();
    // Windows' own form, with the system's separator; on Linux this is the case above.
    EXPECT_EQ(Application_Title(QDir::toNativeSeparators("C:/Tools.x/ALARM.EXE")), "Alarm");
}

TEST(Error_Box_Text, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    const struct {
        QString In, Out;
    } Cases[] = {
        {"'99' is not a valid integer value", "'99' is not a valid integer value."},
        {"Done.", "Done."},
        {"Why?", "Why?."},
        {"quoted'", "quoted'"},
        {"dash-", "dash-"},
        {"space ", "space "},
        {"slash/", "slash/."},
        {"umlaut \u00e4", "umlaut \u00e4."},
        {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Error_Box_Text(C.In), C.Out) << C.In.toStdString();
}

TEST(With_Access_Letters, FirstFreeLetterOrDigitPerLevel) {
    EXPECT_EQ(With_Access_Letters({"File", "Help"}), (QStringList{"&File", "&Help"}));
    EXPECT_EQ(With_Access_Letters({"Exit"}), (QStringList{"&Exit"}));
    EXPECT_EQ(With_Access_Letters({"Ostrel Help", "About Verazazer"}),
              (QStringList{"&Ostrel Help", "&About Verazazer"}));
    EXPECT_EQ(With_Access_Letters({"Open", "Options", "O&ther", "1 more", "--", ""}),
              (QStringList{"&Open", "O&ptions", "O&ther", "&1 more", "--", ""}));
}

TEST(App_Frame, GuardShowsEveryErrorInAPlainTextBox) {
    App_Frame Frame(QStringLiteral("Alarm"));
    QWidget Owner;
    const struct {
        std::function<void()> Throw;
        QString Text;
    } Cases[] = {
        {[] { throw std::runtime_error("<b>not bold</b>"); }, "<b>not bold</b>."},
        {[] { throw 42; }, "An unexpected error of unknown kind occurred."},
    };
    for (const auto& C : Cases) {
        QString Caption, Text;
        Qt::TextFormat Format = Qt::AutoText;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons Buttons;
        Modal_Watcher Watch([&](QWidget& Modal) {
            auto& Box = dynamic_cast<QMessageBox&>(Modal);
            Caption = Box.windowTitle();
            Text = Box.text();
            Format = Box.textFormat();
            Icon = Box.icon();
            Buttons = Box.standardButtons();
        });
        bool Ran_After = false;
        Frame.Guard(&Owner, C.Throw);
        Frame.Guard(&Owner, [&] { Ran_After = true; });
        EXPECT_TRUE(Watch.Seen());
        EXPECT_EQ(Caption, "Alarm");
        EXPECT_EQ(Text, C.Text);
        EXPECT_EQ(Format, Qt::PlainText);
        EXPECT_EQ(Icon, QMessageBox::Critical);
        EXPECT_EQ(Buttons, QMessageBox::Ok);
        EXPECT_TRUE(Ran_After);
    }
}

TEST(Prepare_Form, ScalesControlsWhenTheTextHeightDiffers) {
    QWidget Window;
    Window.setFont(QFont(QStringLiteral("Tahoma")));
    Window.setProperty("Font_Height", 11);
    Window.setFixedSize(400, 300);
    auto* Label = new QLabel(QStringLiteral("  Alarm  "), &Window);
    Label->setObjectName("Label1");
    Label->setGeometry(16, 206, 63, 19);
    Label->setProperty("Font_Height", 16);
    auto* Edit = new QLineEdit(&Window);
    Edit->setObjectName("Edit");
    Edit->setGeometry(15, 31, 97, 26);

    // Designed with a text height twice what this screen measures for the same font.
    const int Here = [] {
        QFont F(QStringLiteral("Tahoma"));
        F.setPixelSize(11);
        F.setHintingPreference(Layout_Font_Hinting());
        return Design_Text_Height(F);
    }();
    Prepare_Form(Window, Window, Form_Design{96, 2 * Here}, 96);
    EXPECT_EQ(Window.font().pixelSize(), 11);
    EXPECT_EQ(Window.size(), QSize(200, 150));
    EXPECT_EQ(Edit->geometry(), QRect(8, 16, 48, 13)) << "edges 15..112 and 31..57 halved";
    EXPECT_EQ(Label->font().pixelSize(), 8);
    EXPECT_EQ(Label->pos(), QPoint(8, 103));

    // A screen of other resolution scales the window font first.
    QWidget Other;
    Other.setFont(QFont(QStringLiteral("Tahoma")));
    Other.setProperty("Font_Height", 14);
    Prepare_Form(Other, Other, Form_Design{120, 16}, 96);
    EXPECT_EQ(Other.font().pixelSize(), 11);
}

} // namespace
