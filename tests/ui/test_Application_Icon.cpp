#include "Ui_Test_Support.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const int Icon_Sizes[] = {16, 24, 32, 48, 64, 128, 256};

// The average colour, to tell one picture's renderings from different pictures.
QColor Mean_Colour(const QImage& Picture) {
    const QImage Argb = Picture.convertToFormat(QImage::Format_ARGB32);
    double Red = 0, Green = 0, Blue = 0, Alpha = 0;
    for (int Y = 0; Y < Argb.height(); ++Y)
        for (int X = 0; X < Argb.width(); ++X) {
            const QColor Pixel = Argb.pixelColor(X, Y);
            Red += Pixel.redF() * Pixel.alphaF();
            Green += Pixel.greenF() * Pixel.alphaF();
            Blue += Pixel.blueF() * Pixel.alphaF();
            Alpha += Pixel.alphaF();
        }
    const double Count = double(Argb.width()) * Argb.height();
    return QColor::fromRgbF(float(Red / Alpha), float(Green / Alpha), float(Blue / Alpha),
                            float(Alpha / Count));
}

TEST(Application_Icon, HoldsEveryRenderedSize) {
    const QIcon Icon = Application_Icon();
    QList<QSize> Expected;
    for (int Size : Icon_Sizes)
        Expected.append(QSize(Size, Size));
    QList<QSize> Available = Icon.availableSizes();
    std::sort(Available.begin(), Available.end(),
              [](QSize A, QSize B) { return A.width() < B.width(); });
    EXPECT_EQ(Available, Expected);
    for (int Size : Icon_Sizes) {
        const QImage Picture = Icon.pixmap(QSize(Size, Size), 1.0).toImage();
        EXPECT_EQ(Picture.size(), QSize(Size, Size));
        EXPECT_TRUE(Picture.hasAlphaChannel()) << Size;
        EXPECT_EQ(Picture.pixelColor(0, 0).alpha(), 0) << "transparent corner at " << Size;
    }
}

TEST(Application_Icon, EverySizeIsTheSamePicture) {
    const QIcon Icon = Application_Icon();
    const QColor Large = Mean_Colour(Icon.pixmap(QSize(256, 256), 1.0).toImage());
    for (int Size : Icon_Sizes) {
        const QColor Small = Mean_Colour(Icon.pixmap(QSize(Size, Size), 1.0).toImage());
        EXPECT_NEAR(Small.redF(), Large.redF(), 0.05) << Size;
        EXPECT_NEAR(Small.greenF(), Large.greenF(), 0.05) << Size;
        EXPECT_NEAR(Small.blueF(), Large.blueF(), 0.05) << Size;
        EXPECT_NEAR(Small.alphaF(), Large.alphaF(), 0.05) << Size;
    }
}

struct Windows_Icon : ::testing::Test, App_Fixture {};

TEST_F(Windows_Icon, EveryWindowShowsTheApplicationsIcon) {
    const qint64 Application = QApplication::windowIcon().cacheKey();
    EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), std::size(Icon_Sizes));
    EXPECT_EQ(Form().windowIcon().cacheKey(), Application);
    EXPECT_EQ(App.Help_Form.windowIcon().cacheKey(), Application);
    EXPECT_EQ(App.AboutBox.windowIcon().cacheKey(), Application);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral(ALARM_DECODER_APP_ID));
}

} // namespace
