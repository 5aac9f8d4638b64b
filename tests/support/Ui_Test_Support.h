#pragma once

#include "Application_Windows.h"
#include "Default_Printer_Sink.h"
#include "Temp_Dir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>
#include <vector>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}
inline void PrintTo(const QStringList& List, std::ostream* Out) {
    *Out << '{' << List.join(QLatin1String("|")).toStdString() << '}';
}

inline void PrintTo(const QSize& S, std::ostream* Out) { *Out << S.width() << 'x' << S.height(); }
inline void PrintTo(const QPoint& P, std::ostream* Out) {
    *Out << '(' << P.x() << ',' << P.y() << ')';
}
inline void PrintTo(const QRect& R, std::ostream* Out) {
    *Out << '(' << R.x() << ',' << R.y() << ' ' << R.width() << 'x' << R.height() << ')';
}

// Keeps the pages a print would send to the printer, as screen pictures and as sent.
struct Recording_Sink : Page_Sink {
    std::vector<QImage> Pages;
    std::vector<Help_Page> Sent;
    qreal Screen_Ppi = 0;
    std::function<void()> Before_Each;
    void Print_Page(const Help_Page& Page) override {
        if (Before_Each)
            Before_Each();
        Pages.push_back(Page.Screen_Image());
        Sent.push_back(Page);
        Screen_Ppi = Page.Screen_Ppi;
    }
};

// The next modal window that opens is handed to Inspect once it takes keys (it is the active
// window, as a user waits for before typing), then closed with Escape unless Inspect closed it.
// Watching ends after Limit_Ms, which only a box that never becomes active reaches.
class Modal_Watcher {
public:
    explicit Modal_Watcher(std::function<void(QWidget&)> Inspect, int Limit_Ms = 20000)
        : Inspect_(std::move(Inspect)), Limit_Ms_(Limit_Ms) {
        Clock_.start();
        Poll();
    }
    bool Seen() const { return Seen_; }

private:
    void Poll() {
        QTimer::singleShot(10, &Context_, [this] {
            QWidget* Modal = QApplication::activeModalWidget();
            if (Modal != nullptr && Modal->isVisible() && QApplication::activeWindow() == Modal) {
                Seen_ = true;
                Inspect_(*Modal);
                if (QApplication::activeModalWidget() == Modal)
                    QTest::keyClick(Modal, Qt::Key_Escape);
                return;
            }
            if (Clock_.elapsed() < Limit_Ms_)
                Poll();
            else if (Modal != nullptr)
                Modal->close(); // the test fails on Seen() instead of hanging in the box
        });
    }
    std::function<void(QWidget&)> Inspect_;
    int Limit_Ms_;
    QElapsedTimer Clock_;
    bool Seen_ = false;
    QObject Context_; // pending polls end with the watcher
};

// The program's windows as start-up creates them, started in a fresh folder.
template <class Sink> struct Basic_App_Fixture {
    Basic_App_Fixture() = default;
    // Prepare puts a site's files into the folder before the program starts there.
    explicit Basic_App_Fixture(const std::function<void(const Temp_Dir&)>& Prepare)
        : Entered((Prepare(Dir), Enter())) {}

    Temp_Dir Dir;
    Sink Printer;
    QString Previous_Dir = QDir::currentPath();
    bool Entered = Enter();
    // The build's own terminal program reads a controller for the window.
    Application_Windows App{QStringLiteral("Alarm"), Printer, QStringLiteral(ALARM_DECODE_PROGRAM)};

    ~Basic_App_Fixture() { QDir::setCurrent(Previous_Dir); }
    bool Enter() { return QDir::setCurrent(QString::fromStdString(Dir.Path().string())); }

    TDecode_Error_Form& Form() { return App.Decode_Error_Form; }
    template <class W> W* Find(const char* Name) {
        W* Found = App.Decode_Error_Form.findChild<W*>(QString::fromLatin1(Name));
        if (Found == nullptr)
            throw std::runtime_error(std::string("no control ") + Name);
        return Found;
    }
    QLineEdit* Edit(const char* Name) { return Find<QLineEdit>(Name); }
    QListWidget* List(const char* Name) { return Find<QListWidget>(Name); }

    // Shows the decode window and waits until it takes keys.
    void Show() {
        Form().show();
        Form().activateWindow();
        (void)QTest::qWaitFor([this] { return QApplication::activeWindow() == &Form(); }, 20000);
    }
};

using App_Fixture = Basic_App_Fixture<Recording_Sink>;

inline QStringList Items(const QListWidget& List) {
    QStringList Texts;
    for (int Row = 0; Row < List.count(); ++Row)
        Texts.append(List.item(Row)->text());
    return Texts;
}

// Replaces a field's text the way a user does: select everything, then type.
inline void Type_Into(QLineEdit* Edit, const QString& Text) {
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    if (Text.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Delete);
    else
        QTest::keyClicks(Edit, Text);
}
