#include "Watch_Status_Bar.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QTime>

namespace {
// A panel's text is its accessible name, so that a screen reader hears it change.
QLabel* Panel(const char* Name, QWidget* Parent) {
    auto* Label = new QLabel(Parent);
    Label->setObjectName(QString::fromLatin1(Name));
    Label->setTextFormat(Qt::PlainText);
    return Label;
}

const QColor Alert_Colour(176, 0, 0);
} // namespace

Watch_Status_Bar::Watch_Status_Bar(QWidget* Parent)
    : QStatusBar(Parent), Watch_(Panel("Watch_State", this)),
      Controller_(Panel("Controller_State", this)), Warning_(Panel("Watch_Warning", this)) {
    setObjectName(QStringLiteral("Watch_Status_Bar"));
    setSizeGripEnabled(false);
    addWidget(Watch_);
    addWidget(Controller_);
    // The warning takes what is left, cut short with an ellipsis; all of it on hover.
    Warning_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(Warning_, 1);
    Warning_->installEventFilter(this);
    QPalette Colours = palette();
    Colours.setColor(QPalette::WindowText, Alert_Colour);
    Warning_->setPalette(Colours);
    Show_Not_Watching();
}

void Watch_Status_Bar::Show_Watching(const QDateTime& Since, const QString& Controller) {
    Watch_->setText(
        QStringLiteral("Watching ") + (Controller.isEmpty() ? QString() : Controller + u' ') +
        QStringLiteral("since ") + Since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Set_Controller_Text(QStringLiteral("Reading the controller"), QString(), false);
    Show_Warning(QString());
}

void Watch_Status_Bar::Show_Not_Watching(bool Keep_Warning) {
    Watch_->setText(QStringLiteral("Not watching"));
    Set_Controller_Text(QString(), QString(), false);
    if (!Keep_Warning)
        Show_Warning(QString());
}

void Watch_Status_Bar::Show_Read(const QString& Controller) {
    Set_Controller_Text(
        QStringLiteral("Read from %1 at %2")
            .arg(Controller, QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))),
        QString(), false);
}

void Watch_Status_Bar::Show_Answering() {
    Set_Controller_Text(QStringLiteral("Controller answers"), QString(), false);
}

void Watch_Status_Bar::Show_Unreachable(const QString& Reason, const QString& Since) {
    Set_Controller_Text(QStringLiteral("Controller unreachable since ") + Since, Reason, true);
}

QString Watch_Status_Bar::Controller_Text() const { return Controller_->text(); }

void Watch_Status_Bar::Set_Controller_Text(const QString& Text, const QString& Reason, bool Alert) {
    Controller_->setText(Text);
    Controller_->setToolTip(Reason);
    Controller_->setAccessibleDescription(Reason);
    Controller_->setVisible(!Text.isEmpty());
    QFont Font = Controller_->font();
    Font.setBold(Alert);
    Controller_->setFont(Font);
    QPalette Colours = palette();
    if (Alert)
        Colours.setColor(QPalette::WindowText, Alert_Colour);
    Controller_->setPalette(Colours);
}

void Watch_Status_Bar::Show_Warning(const QString& Message) {
    // With the time it came: the watch does not say when a warning no longer holds.
    Warning_Text_ = Message.isEmpty()
                        ? QString()
                        : QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + Message;
    Warning_->setToolTip(Warning_Text_);
    // Whole, where the panel shows it cut short.
    Warning_->setAccessibleName(Warning_Text_);
    Elide_Warning();
}

bool Watch_Status_Bar::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Warning_ && Event->type() == QEvent::Resize)
        Elide_Warning();
    return QStatusBar::eventFilter(Watched, Event);
}

void Watch_Status_Bar::Elide_Warning() {
    Warning_->setText(
        Warning_->fontMetrics().elidedText(Warning_Text_, Qt::ElideRight, Warning_->width()));
}
