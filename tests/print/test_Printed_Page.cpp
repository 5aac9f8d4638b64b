#include "Cups_Pdf_Fixture.h"

#include <sstream>

namespace {

constexpr int Row_Height = 17;
// The list's inside on the page: it sits at (8, 8), 469 wide, with a two-pixel frame.
constexpr QRect List_Inside(10, 10, 465, 982);

QStringList Text_Lines(const fs::path& Pdf) {
    QStringList Lines;
    for (const QString& Line :
         QString::fromStdString(Output_Of("pdftotext '" + Pdf.string() + "' -")).split(u'\n'))
        Lines.append(Line.trimmed());
    return Lines;
}

// pdfimages and pdffonts list one row per image or font below two heading lines.
int Listed(const char* Tool, const fs::path& Pdf) {
    std::istringstream Rows(Output_Of(std::string(Tool) + " '" + Pdf.string() + "'"));
    int Count = -2;
    for (std::string Row; std::getline(Rows, Row);)
        Count += Row.empty() ? 0 : 1;
    return Count;
}

// The box of a row's text: its dark pixels inside the list, in page coordinates, from Inset
// pixels below the row's top to Inset pixels above its bottom.
QRect Text_Box(const QImage& Image, QPoint Page_Origin, int Row, int Inset = 0) {
    QRect Box;
    const int Top = List_Inside.top() + Row * Row_Height;
    for (int Y = Top + Inset; Y < Top + Row_Height - Inset && Y <= List_Inside.bottom(); ++Y)
        for (int X = List_Inside.left(); X <= List_Inside.right(); ++X)
            if (qGray(Image.pixel(Page_Origin + QPoint(X, Y))) < 128)
                Box |= QRect(X, Y, 1, 1);
    return Box;
}

// The printout lies where the screen picture has it. The page's origin falls inside a pixel
// of the printout's raster: each printed pixel mixes up to four screen pixels, its own and
// those to its left and above. Glyph shapes differ with hinting, so text is compared by
// the box each row's text covers.
void Expect_Same_Page(const QImage& Printed, const QImage& Screen, const std::string& Name) {
    const QPoint Origin = Ink_Box(Printed).topLeft();
    for (int Row = 0; Row * Row_Height < List_Inside.height(); ++Row) {
        // A descender may reach a fraction of a pixel further; the row's middle decides.
        const bool Has_Text = !Text_Box(Screen, {}, Row, 4).isEmpty();
        ASSERT_EQ(!Text_Box(Printed, Origin, Row, 4).isEmpty(), Has_Text)
            << Name << ", row " << Row;
        if (!Has_Text)
            continue;
        const QRect Want = Text_Box(Screen, {}, Row, 1);
        const QRect Got = Text_Box(Printed, Origin, Row, 1);
        EXPECT_NEAR(Got.top(), Want.top(), 1) << Name << ", row " << Row;
        EXPECT_NEAR(Got.bottom(), Want.bottom(), 1) << Name << ", row " << Row;
        EXPECT_NEAR(Got.left(), Want.left(), 1) << Name << ", row " << Row;
        EXPECT_NEAR(Got.right(), Want.right(), 2) << Name << ", row " << Row;
    }
    int Worst = 0;
    QPoint Where;
    for (int Y = 0; Y < Screen.height(); ++Y)
        for (int X = 0; X < Screen.width(); ++X) {
            // Right of and below the text, a printed pixel takes in text of its own shape.
            if (List_Inside.adjusted(0, 0, 1, 1).contains(X, Y))
                continue;
            int Low = 255;
            int High = 0;
            for (const QPoint Near :
                 {QPoint(X, Y), QPoint(X - 1, Y), QPoint(X, Y - 1), QPoint(X - 1, Y - 1)})
                if (Screen.rect().contains(Near)) {
                    Low = std::min(Low, qGray(Screen.pixel(Near)));
                    High = std::max(High, qGray(Screen.pixel(Near)));
                }
            const int Got = qGray(Printed.pixel(Origin + QPoint(X, Y)));
            const int Off = std::max(Low - Got, Got - High);
            if (Off > Worst) {
                Worst = Off;
                Where = {X, Y};
            }
        }
    EXPECT_LE(Worst, 24) << Name << ": background, frame or list edge differs at " << Where.x()
                         << "," << Where.y();
}

TEST_F(Print_End_To_End, PagesAreTextAndLinesWhereTheScreenPictureHasThem) {
    Print_File(56);
    const auto Pdfs = Wait_For_Pdfs(2);
    ASSERT_EQ(Pdfs.size(), 2u);
    ASSERT_EQ(Printer.Screen_Pages.size(), 2u);
    QStringList Page_Rows[2];
    for (int Line = 1; Line <= 56; ++Line)
        Page_Rows[0].append(QStringLiteral("L%1").arg(Line));
    Page_Rows[0].append(QStringLiteral("Page 1"));
    Page_Rows[1] = QStringList{QStringLiteral("L57"), QStringLiteral("Page 2")};
    for (std::size_t P = 0; P < 2; ++P) {
        const std::string Name = Pdfs[P].filename().string();
        const QStringList Handed_Over = Text_Lines(Spooled_Document(Pdfs[P]));
        for (const QString& Row : Page_Rows[P])
            EXPECT_TRUE(Handed_Over.contains(Row)) << Name << " lacks " << Row.toStdString();
        EXPECT_FALSE(Handed_Over.contains(QStringLiteral("Page %1").arg(2 - P))) << Name;
        EXPECT_EQ(Listed("pdfimages -list", Pdfs[P]), 0) << Name;
        EXPECT_EQ(Listed("pdfimages -list", Spooled_Document(Pdfs[P])), 0) << Name;
        // The spooler's conversion keeps the glyphs as a font, not as outlines or pixels.
        EXPECT_GE(Listed("pdffonts", Pdfs[P]), 1) << Name;
        Expect_Same_Page(Raster(Pdfs[P]), Printer.Screen_Pages[P], Name);
    }
}

// Also a line cut at the list's edge and a tab left unexpanded, as on screen.
TEST_F(Print_End_To_End, AccentedLettersOfAWindowsHelpFileAreText) {
    Print_Text("T\r\nGr\xF6\xDF"
               "e caf\xE9 na\xEFve \xC5ngstr\xF6m\r\n" +
               std::string(400, 'W') + "\r\nA\tB\r\n");
    const auto Pdfs = Wait_For_Pdfs(1);
    ASSERT_EQ(Pdfs.size(), 1u);
    const QStringList Handed_Over = Text_Lines(Spooled_Document(Pdfs[0]));
    EXPECT_TRUE(Handed_Over.contains(QString::fromUtf8("Größe café naïve Ångström")))
        << Handed_Over.join(u'|').toStdString();
    Expect_Same_Page(Raster(Pdfs[0]), Printer.Screen_Pages.at(0), Pdfs[0].filename().string());
}

} // namespace
