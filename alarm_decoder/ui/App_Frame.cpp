#include "App_Frame.h"

#include "qv_Utils.h"

#include <QDir>
#include <QMessageBox>

#include <algorithm>

QString Application_Title(const QString& Executable_Path) {
    // Qt gives '/' on every system; a path in Windows' own form uses '\\'.
    const qsizetype Slash =
        std::max(Executable_Path.lastIndexOf(u'/'), Executable_Path.lastIndexOf(QDir::separator()));
    QString Name = Executable_Path.mid(Slash + 1);
    const qsizetype Dot = Name.indexOf(u'.');
    if (Dot >= 0)
        Name.truncate(Dot);
    if (Name.isEmpty())
        return Name;
    const qsizetype First = Name.at(0).isHighSurrogate() && Name.size() > 1 ? 2 : 1;
    return Name.left(First) + Name.mid(First).toLower();
}

QString Error_Box_Text(const QString& Message) {
    return QString::fromStdString(Error_Box_Text(Message.toStdString()));
}

void App_Frame::Show_Error(QWidget* Parent, const QString& Message) noexcept {
    try {
        QMessageBox Box(QMessageBox::Critical, Title_, Error_Box_Text(Message), QMessageBox::Ok,
                        Parent);
        Box.setTextFormat(Qt::PlainText);
        Box.setWindowModality(Qt::ApplicationModal);
        Box.exec();
    } catch (...) {
        // Nothing is left to report with; the event loop goes on.
    }
}
