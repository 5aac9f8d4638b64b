#pragma once

#include <QString>

#include <exception>

class QWidget;

// The application title: the executable's name without its folder (up to the last '/' or the
// system's own separator) and without everything from its first ".", the first character as it
// is and the rest in lower case.
QString Application_Title(const QString& Executable_Path);

// The error box's text: a full stop is appended when the last character sorts after ".".
QString Error_Box_Text(const QString& Message);

// The guard every event handler runs in: an exception never unwinds into Qt, it ends the
// handler and is shown in a modal error box captioned with the application title.
class App_Frame {
public:
    explicit App_Frame(QString Title) : Title_(std::move(Title)) {}

    template <class Handler> void Guard(QWidget* Parent, Handler&& Run) noexcept {
        try {
            Run();
        } catch (const std::exception& Error) {
            Show_Error(Parent, QString::fromUtf8(Error.what()));
        } catch (...) {
            Show_Error(Parent, QStringLiteral("An unexpected error of unknown kind occurred"));
        }
    }

    void Show_Error(QWidget* Parent, const QString& Message) noexcept;

private:
    QString Title_;
};
