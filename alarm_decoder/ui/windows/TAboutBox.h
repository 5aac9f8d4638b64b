#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

// A modal box with the maker's logo and four lines it is given.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget& Owner);
    ~TAboutBox() override;

    void Show_About(const QString& Title_Text, const QString& Version_Text,
                    const QString& Copyright_Text, const QString& Software_Text);

private:
    void Build();
    void OK_ButtonClick();
    void Centre_On_Primary_Screen();

    std::unique_ptr<Ui::TAboutBox> Ui_;
    bool Placed_ = false;
};
