#include "TAboutBox.h"

#include "Form_Layout.h"
#include "Sharp_Picture.h"
#include "Window_System.h"
#include "ui_TAboutBox.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
constexpr Form_Design Design{120, 16};
} // namespace

TAboutBox::TAboutBox(QWidget& Owner)
    : QDialog(&Owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

TAboutBox::~TAboutBox() = default;

// The box is laid out when it is first shown: no one sees it before, and its fonts and logo
// would otherwise add to every start.
void TAboutBox::Build() {
    Ui_ = std::make_unique<Ui::TAboutBox>();
    Ui_->setupUi(this);
    QPalette Highlight = palette();
    Highlight.setColor(QPalette::Window, Highlight.color(QPalette::Light));
    setPalette(Highlight);
    Prepare_Form(*this, *this, Design, screen()->logicalDotsPerInch());
    Ui_->Image1->setPixmap(
        Sharp_Picture(QStringLiteral("logo_about"), {231, 107}, screen()->devicePixelRatio()));
    // Not resizable: the window system is told so by equal least and greatest sizes.
    setFixedSize(size());
    Allow_Only_Move_And_Close(*this);
    connect(Ui_->OKButton, &QPushButton::clicked, this, &TAboutBox::OK_ButtonClick);
}

void TAboutBox::Show_About(const QString& Title_Text, const QString& Version_Text,
                           const QString& Copyright_Text, const QString& Software_Text) {
    if (!Ui_)
        Build();
    Ui_->Ostrel->setText(Title_Text);
    Ui_->Version->setText(Version_Text);
    Ui_->Copyright->setText(Copyright_Text);
    Ui_->Software->setText(Software_Text);
    for (QLabel* Line : {Ui_->Ostrel, Ui_->Version, Ui_->Copyright, Ui_->Software})
        Line->adjustSize();
    if (!Placed_)
        Centre_On_Primary_Screen();
    Ui_->OKButton->setFocus();
    exec();
}

void TAboutBox::OK_ButtonClick() { accept(); }

void TAboutBox::Centre_On_Primary_Screen() {
    // Only the first showing is centred; afterwards the box stays where it was left.
    Placed_ = true;
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    const QRect Desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    move(std::max((Screen.width() - width()) / 2, Desktop.left()),
         std::max((Screen.height() - height()) / 2, Desktop.top()));
}
