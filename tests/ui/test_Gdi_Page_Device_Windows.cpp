#include "Gdi_Paint_Device_Windows.h"
#include "Help_Page.h"

#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

// What a page drawn on a GDI device context asks of the device, as an enhanced metafile
// records it: a printer driver gets the same calls.
struct Recorded {
    QStringList Texts;
    std::vector<QPoint> Text_Origins;
    int Polygons = 0;
    int Pictures = 0;
};

int CALLBACK Record(HDC, HANDLETABLE*, const ENHMETARECORD* Record, int, LPARAM Into) {
    auto& Calls = *reinterpret_cast<Recorded*>(Into);
    switch (Record->iType) {
    case EMR_EXTTEXTOUTW: {
        const auto* Text = reinterpret_cast<const EMREXTTEXTOUTW*>(Record);
        const auto* Characters = reinterpret_cast<const char16_t*>(
            reinterpret_cast<const char*>(Record) + Text->emrtext.offString);
        Calls.Texts.append(QString::fromUtf16(Characters, Text->emrtext.nChars));
        Calls.Text_Origins.emplace_back(Text->emrtext.ptlReference.x, Text->emrtext.ptlReference.y);
        break;
    }
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
    case EMR_POLYGON:
    case EMR_POLYGON16:
        ++Calls.Polygons;
        break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE:
        ++Calls.Pictures;
        break;
    default:
        break;
    }
    return 1;
}

Help_Page Sample_Page() {
    Help_Page Page;
    Page.Layout.Client = QSize(477, 1102);
    Page.Layout.List = QRect(8, 8, 469, 986);
    Page.Layout.List_Font = QFont(QStringLiteral("Arial"));
    Page.Layout.List_Font.setPixelSize(15);
    Page.Layout.Palette = QApplication::palette();
    Page.Rows = {QString::fromUtf8("Größe café naïve Ångström"), QStringLiteral("A\tB"),
                 QStringLiteral("Page 1")};
    return Page;
}

// Text goes to the device as text, the frame and background as polygons, nothing as pixels;
// at twice the resolution each row's text starts twice as far down.
TEST(Gdi_Page_Device, TextAsTextShapesAsPolygonsAtTheDevicesScale) {
    const Help_Page Page = Sample_Page();
    for (const int Scale : {1, 2}) {
        const HDC Dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Dc, nullptr);
        {
            Gdi_Page_Device Device(Dc);
            QPainter Painter;
            ASSERT_TRUE(Painter.begin(&Device));
            Page.Draw(Painter, Page_Scale{qreal(Scale), qreal(Scale)});
        }
        const HENHMETAFILE File = CloseEnhMetaFile(Dc);
        Recorded Calls;
        EnumEnhMetaFile(nullptr, File, Record, &Calls, nullptr);
        DeleteEnhMetaFile(File);
        EXPECT_EQ(Calls.Texts, QStringList({QString::fromUtf8("Größe café naïve Ångström"),
                                            QStringLiteral("A B"), QStringLiteral("Page 1")}))
            << Scale;
        EXPECT_GE(Calls.Polygons, 2) << Scale;
        EXPECT_EQ(Calls.Pictures, 0) << Scale;
        ASSERT_EQ(Calls.Text_Origins.size(), 3u);
        for (int Row = 0; Row < 3; ++Row) {
            // Rows of 17 from 2 below the list's top, the baseline inside the row.
            const int Row_Top = (8 + 2 + Row * 17) * Scale;
            EXPECT_GT(Calls.Text_Origins[Row].y(), Row_Top) << Scale << ", row " << Row;
            EXPECT_LT(Calls.Text_Origins[Row].y(), Row_Top + 17 * Scale)
                << Scale << ", row " << Row;
            EXPECT_NEAR(Calls.Text_Origins[Row].x(), (8 + 2 + 2) * Scale, 1)
                << Scale << ", row " << Row;
        }
    }
}

} // namespace
