#include "Watch_Status_Bar.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>

namespace {
QLabel* Panel(const char* Name, const QString& Accessible_Name, QWidget* Parent) {
    auto* Label = new QLabel(Parent);
    Label->setObjectName(QString::fromLatin1(Name));
    Label->setAccessibleName(Accessible_Name);
    Label->setTextFormat(Qt::PlainText);
    return Label;
}
} // namespace

Watch_Status_Bar::Watch_Status_Bar(QWidget* Parent)
    : QStatusBar(Parent), Watch_(Panel("Watch_State", QStringLiteral("Watch"), this)),
      Controller_(Panel("Controller_State", QStringLiteral("Controller"), this)),
      Warning_(Panel("Watch_Warning", QStringLiteral("Watch warning"), this)) {
    setObjectName(QStringLiteral("Watch_Status_Bar"));
    setSizeGripEnabled(false);
    addWidget(Watch_);
    addWidget(Controller_);
    // The warning takes what is left, cut short with an ellipsis; all of it on hover.
    Warning_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(Warning_, 1);
    Warning_->installEventFilter(this);
    Show_Not_Watching();
}

void Watch_Status_Bar::Show_Watching(const QDateTime& Since) {
    Watch_->setText(QStringLiteral("Watching since ") +
                    Since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Set_Controller_Text(QStringLiteral("Reading the controller"), QString(), false);
    Show_Warning(QString());
}

void Watch_Status_Bar::Show_Not_Watching() {
    Watch_->setText(QStringLiteral("Not watching"));
    Set_Controller_Text(QString(), QString(), false);
    Show_Warning(QString());
}

void Watch_Status_Bar::Show_Answering() {
    Set_Controller_Text(QStringLiteral("Controller answers"), QString(), false);
}

void Watch_Status_Bar::Show_Unreachable(const QString& Reason) {
    Set_Controller_Text(QStringLiteral("Controller unreachable"), Reason, true);
}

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
        Colours.setColor(QPalette::WindowText, QColor(176, 0, 0));
    Controller_->setPalette(Colours);
}

void Watch_Status_Bar::Show_Warning(const QString& Message) {
    Warning_Text_ = Message;
    Warning_->setToolTip(Message);
    Warning_->setAccessibleDescription(Message);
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
