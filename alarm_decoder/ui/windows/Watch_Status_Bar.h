#pragma once

#include <QStatusBar>

class QDateTime;
class QLabel;

// The decode window's status bar while a site has a controller file: whether the window
// watches the controller and since when, whether the controller answers (the reason it does
// not on hover and to screen readers), and the last warning of the watch. A fixed bar: no size
// grip.
class Watch_Status_Bar : public QStatusBar {
    Q_OBJECT

public:
    explicit Watch_Status_Bar(QWidget* Parent);

    // Controller: the one of several the window watches; "" where the file names one.
    void Show_Watching(const QDateTime& Since, const QString& Controller = {});
    // The fields show what was read from Controller, one of several, now.
    void Show_Read(const QString& Controller);
    // Keep_Warning: the last warning stays, with the time it came.
    void Show_Not_Watching(bool Keep_Warning = false);
    void Show_Answering();
    // Since: the moment the watch found it so, as its lines show moments.
    void Show_Unreachable(const QString& Reason, const QString& Since);
    void Show_Warning(const QString& Message);

    QLabel* Watch_Label() const { return Watch_; }
    QLabel* Controller_Label() const { return Controller_; }
    QLabel* Warning_Label() const { return Warning_; }
    QString Controller_Text() const;

private:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void Set_Controller_Text(const QString& Text, const QString& Reason, bool Alert);
    void Elide_Warning();

    QLabel* Watch_;
    QLabel* Controller_;
    QLabel* Warning_;
    QString Warning_Text_;
};
