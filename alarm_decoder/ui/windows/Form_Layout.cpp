#include "Form_Layout.h"

#include "Row_Delegate.h"
#include "System_Fonts.h"

#include <QAbstractItemView>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

namespace {

int Mul_Div(int Value, int Numerator, int Denominator) {
    const long long Product = static_cast<long long>(Value) * Numerator;
    const long long Half = Denominator / 2;
    return static_cast<int>(Product >= 0 ? (Product + Half) / Denominator
                                         : -((-Product + Half) / Denominator));
}

void Set_Pixel_Height(QWidget& Widget, int Height) {
    QFont Font = Widget.font();
    Font.setPixelSize(Height);
    Font.setHintingPreference(Layout_Font_Hinting());
    Widget.setFont(Font);
    Widget.setProperty("Font_Height", Height);
}

QList<QWidget*> Controls(QWidget& Client) {
    QList<QWidget*> Found;
    for (QWidget* Child : Client.findChildren<QWidget*>()) {
        const QString Name = Child->objectName();
        if (!Name.isEmpty() && !Name.startsWith(QLatin1String("qt_")))
            Found.append(Child);
    }
    return Found;
}

void Apply_Row_Heights(QWidget& Client, int M, int D) {
    for (auto* List : Client.findChildren<QAbstractItemView*>()) {
        const QVariant Height = List->property("Item_Height");
        if (!Height.isValid())
            continue;
        auto* Delegate = qobject_cast<Row_Delegate*>(List->itemDelegate());
        if (Delegate == nullptr) {
            Delegate = new Row_Delegate(List);
            List->setItemDelegate(Delegate);
            List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        Delegate->Set_Row_Height(Mul_Div(Height.toInt(), M, D));
        List->setProperty("Item_Height", Delegate->Row_Height());
        const QVariant Tab_Units = List->property("Tab_Stop_Units");
        if (Tab_Units.isValid())
            Delegate->Set_Tab_Stop_Units(Tab_Units.toInt());
    }
}

} // namespace

void Prepare_Form(QWidget& Window, QWidget& Client, Form_Design Design, int Screen_Ppi) {
    int Window_Height = Window.property("Font_Height").toInt();
    if (Screen_Ppi != Design.Pixels_Per_Inch)
        Window_Height = Mul_Div(Window_Height, Screen_Ppi, Design.Pixels_Per_Inch);
    Set_Pixel_Height(Window, Window_Height);

    // Scaling by M over D; with the design's own text height it changes nothing.
    const int M = Design_Text_Height(Window.font());
    const int D = Design.Text_Height;
    for (QWidget* Control : Controls(Client)) {
        const QVariant Own_Height = Control->property("Font_Height");
        if (Own_Height.isValid())
            Set_Pixel_Height(*Control, Mul_Div(Own_Height.toInt(), M, D));
        if (M == D)
            continue;
        const QRect G = Control->geometry();
        const int Left = Mul_Div(G.left(), M, D);
        const int Top = Mul_Div(G.top(), M, D);
        Control->setGeometry(Left, Top, Mul_Div(G.left() + G.width(), M, D) - Left,
                             Mul_Div(G.top() + G.height(), M, D) - Top);
    }
    if (M != D && Client.minimumSize() == Client.maximumSize())
        Client.setFixedSize(Mul_Div(Client.width(), M, D), Mul_Div(Client.height(), M, D));
    Apply_Row_Heights(Client, M, D);
    for (auto* Label : Client.findChildren<QLabel*>()) {
        if (!Label->property("Auto_Size").toBool())
            continue;
        Label->adjustSize();
        // At least a line high by the measure the layout was made with, where the font engine
        // that draws measures less.
        Label->resize(Label->width(), std::max(Label->height(), Design_Text_Height(Label->font())));
    }
}

QStringList With_Access_Letters(const QStringList& Captions) {
    QString Taken;
    for (const QString& Caption : Captions) {
        const qsizetype Amp = Caption.indexOf(u'&');
        if (Amp >= 0 && Amp + 1 < Caption.size() && Caption.at(Amp + 1) != u'&')
            Taken += Caption.at(Amp + 1).toUpper();
    }
    QStringList Result;
    for (const QString& Caption : Captions) {
        QString Out = Caption;
        if (!Caption.contains(u'&')) {
            for (qsizetype I = 0; I < Caption.size(); ++I) {
                const QChar C = Caption.at(I).toUpper();
                const bool Candidate = (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9');
                if (Candidate && !Taken.contains(C)) {
                    Taken += C;
                    Out.insert(I, u'&');
                    break;
                }
            }
        }
        Result.append(Out);
    }
    return Result;
}

namespace {
void Assign_To(const QList<QAction*>& Actions) {
    QStringList Captions;
    for (const QAction* Action : Actions)
        Captions.append(Action->text());
    const QStringList Lettered = With_Access_Letters(Captions);
    for (qsizetype I = 0; I < Actions.size(); ++I) {
        Actions[I]->setText(Lettered[I]);
        if (QMenu* Sub = Actions[I]->menu())
            Assign_To(Sub->actions());
    }
}
} // namespace

void Assign_Access_Letters(QMenuBar& Bar) { Assign_To(Bar.actions()); }
