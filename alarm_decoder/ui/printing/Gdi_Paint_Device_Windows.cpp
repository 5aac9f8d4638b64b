#include "Gdi_Paint_Device_Windows.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTextItem>

#include <cmath>
#include <vector>

namespace {

COLORREF Gdi_Color(const QColor& Color) { return RGB(Color.red(), Color.green(), Color.blue()); }

constexpr DWORD Table_Tag(char A, char B, char C, char D) {
    return DWORD(BYTE(A)) | DWORD(BYTE(B)) << 8 | DWORD(BYTE(C)) << 16 | DWORD(BYTE(D)) << 24;
}

// Selects a GDI object for the lifetime of this, then deletes it.
class Selected {
public:
    Selected(HDC Dc, HGDIOBJ Object) : Dc_(Dc), Object_(Object), Old_(SelectObject(Dc, Object)) {}
    ~Selected() {
        SelectObject(Dc_, Old_);
        DeleteObject(Object_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC Dc_;
    HGDIOBJ Object_;
    HGDIOBJ Old_;
};

// A path as GDI's poly-polygon calls take it, in whole device pixels.
struct Gdi_Polygons {
    std::vector<POINT> Points;
    std::vector<INT> Counts;

    explicit Gdi_Polygons(const QPainterPath& Device_Path) {
        for (const QPolygonF& Polygon : Device_Path.toFillPolygons()) {
            for (const QPointF& Point : Polygon)
                Points.push_back({static_cast<LONG>(std::lround(Point.x())),
                                  static_cast<LONG>(std::lround(Point.y()))});
            Counts.push_back(static_cast<INT>(Polygon.size()));
        }
    }
    int Count() const { return static_cast<int>(Counts.size()); }
};

} // namespace

// Every shape becomes device-space polygons filled with one colour: no GDI paths, pens or
// world transforms, which drivers implement unevenly.
class Gdi_Paint_Engine final : public QPaintEngine {
public:
    explicit Gdi_Paint_Engine(HDC Dc) : QPaintEngine(AllFeatures), Dc_(Dc) {}

    bool begin(QPaintDevice*) override {
        SetBkMode(Dc_, TRANSPARENT);
        SetTextAlign(Dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
        SetPolyFillMode(Dc_, WINDING);
        return true;
    }
    bool end() override {
        SelectClipRgn(Dc_, nullptr);
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& State) override {
        const DirtyFlags Dirty = State.state();
        if (Dirty & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath))
            Update_Clip(State);
    }

    void drawPath(const QPainterPath& Path) override { Draw(Path, true); }
    void Draw(const QPainterPath& Path, bool With_Brush) {
        const QTransform& To_Device = state->transform();
        // Pages are drawn in solid colours; any other brush gives its colour.
        if (With_Brush && state->brush().style() != Qt::NoBrush)
            Fill(Path * To_Device, state->brush().color());
        const QPen& Pen = state->pen();
        if (Pen.style() == Qt::NoPen)
            return;
        QPainterPathStroker Stroker(Pen);
        // A cosmetic pen is one device pixel wide, whatever the transform.
        if (Pen.isCosmetic()) {
            Stroker.setWidth(std::max<qreal>(Pen.widthF(), 1));
            Fill(Stroker.createStroke(Path * To_Device), Pen.color());
        } else {
            Fill(Stroker.createStroke(Path) * To_Device, Pen.color());
        }
    }
    void drawRects(const QRectF* Rects, int Count) override {
        QPainterPath Path;
        for (int I = 0; I < Count; ++I)
            Path.addRect(Rects[I]);
        drawPath(Path);
    }
    void drawLines(const QLineF* Lines, int Count) override {
        for (int I = 0; I < Count; ++I) {
            QPainterPath Path(Lines[I].p1());
            Path.lineTo(Lines[I].p2());
            Draw(Path, false);
        }
    }
    void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override {
        QPainterPath Path(Points[0]);
        for (int I = 1; I < Count; ++I)
            Path.lineTo(Points[I]);
        if (Mode == PolylineMode) {
            Draw(Path, false);
            return;
        }
        Path.closeSubpath();
        Path.setFillRule(Mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        drawPath(Path);
    }

    using QPaintEngine::drawLines;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;
    void drawTextItem(const QPointF& Origin, const QTextItem& Item) override;
    void drawPixmap(const QRectF& Target, const QPixmap& Pixmap, const QRectF& Source) override;

private:
    void Fill(const QPainterPath& Device_Path, const QColor& Color);
    void Update_Clip(const QPaintEngineState& State);
    bool Has_TrueType_Outlines() const {
        return GetFontData(Dc_, Table_Tag('l', 'o', 'c', 'a'), 0, nullptr, 0) != GDI_ERROR;
    }

    HDC Dc_;
};

void Gdi_Paint_Engine::Fill(const QPainterPath& Device_Path, const QColor& Color) {
    const Gdi_Polygons Shape(Device_Path);
    if (Shape.Count() == 0)
        return;
    SetPolyFillMode(Dc_, Device_Path.fillRule() == Qt::WindingFill ? WINDING : ALTERNATE);
    Selected Brush(Dc_, CreateSolidBrush(Gdi_Color(Color)));
    const HGDIOBJ Old_Pen = SelectObject(Dc_, GetStockObject(NULL_PEN));
    PolyPolygon(Dc_, Shape.Points.data(), Shape.Counts.data(), Shape.Count());
    SelectObject(Dc_, Old_Pen);
}

void Gdi_Paint_Engine::Update_Clip(const QPaintEngineState& State) {
    if (!State.isClipEnabled() || State.clipOperation() == Qt::NoClip) {
        SelectClipRgn(Dc_, nullptr);
        return;
    }
    QPainterPath Area;
    if (State.state() & DirtyClipPath) {
        Area = State.clipPath();
    } else {
        Area.addRegion(State.clipRegion());
    }
    Area = Area * State.transform();
    const Gdi_Polygons Shape(Area);
    HRGN Region = Shape.Count() == 0
                      ? CreateRectRgn(0, 0, 0, 0)
                      : CreatePolyPolygonRgn(Shape.Points.data(), Shape.Counts.data(),
                                             Shape.Count(), WINDING);
    ExtSelectClipRgn(Dc_, Region, State.clipOperation() == Qt::IntersectClip ? RGN_AND : RGN_COPY);
    DeleteObject(Region);
}

void Gdi_Paint_Engine::drawTextItem(const QPointF& Origin, const QTextItem& Item) {
    const QString Text = Item.text();
    if (Text.isEmpty())
        return;
    const QFont Font = Item.font();
    const QTransform& To_Device = state->transform();
    const qreal Scale_X = std::hypot(To_Device.m11(), To_Device.m12());
    const qreal Scale_Y = std::hypot(To_Device.m21(), To_Device.m22());
    const qreal Pixels = Font.pixelSize() > 0
                             ? Font.pixelSize()
                             : Font.pointSizeF() * paintDevice()->logicalDpiY() / 72;

    // Qt draws underlines and strike-outs itself.
    LOGFONTW Log{};
    Log.lfHeight = -static_cast<LONG>(std::lround(Pixels * Scale_Y));
    Log.lfWeight = Font.bold() ? FW_BOLD : FW_NORMAL;
    Log.lfItalic = Font.italic();
    Log.lfCharSet = DEFAULT_CHARSET;
    Log.lfOutPrecision = OUT_TT_PRECIS;
    Log.lfQuality = PROOF_QUALITY;
    Font.family().left(LF_FACESIZE - 1).toWCharArray(Log.lfFaceName);
    // Glyphs keep their proportions on a device of unequal resolutions.
    if (std::abs(Scale_X - Scale_Y) > 1e-6 * Scale_Y) {
        Selected Natural(Dc_, CreateFontIndirectW(&Log));
        TEXTMETRICW Metrics{};
        GetTextMetricsW(Dc_, &Metrics);
        Log.lfWidth = static_cast<LONG>(std::lround(Metrics.tmAveCharWidth * Scale_X / Scale_Y));
    }
    Selected Gdi_Font(Dc_, CreateFontIndirectW(&Log));

    // A font without TrueType outlines is drawn as its outlines: some PostScript drivers fail
    // on downloading such fonts.
    if (!Has_TrueType_Outlines()) {
        QPainterPath Outlines;
        Outlines.addText(Origin, Font, Text);
        Fill(Outlines * To_Device, state->pen().color());
        return;
    }

    // The printer font's own spacing, stretched to the line's length as Qt laid it out, so that
    // the printed line is as long as on screen.
    const auto Count = static_cast<int>(Text.size());
    const auto* Characters = reinterpret_cast<const wchar_t*>(Text.utf16());
    std::vector<INT> Ends(static_cast<std::size_t>(Count));
    SIZE Extent{};
    GetTextExtentExPointW(Dc_, Characters, Count, 0, nullptr, Ends.data(), &Extent);
    const qreal Stretch =
        Extent.cx > 0 && Item.width() > 0 ? Item.width() * Scale_X / Extent.cx : 1;
    std::vector<INT> Steps(Ends.size());
    INT Placed = 0;
    for (std::size_t I = 0; I < Ends.size(); ++I) {
        const auto Next = static_cast<INT>(std::lround(Ends[I] * Stretch));
        Steps[I] = Next - Placed;
        Placed = Next;
    }
    const QPointF Baseline = To_Device.map(Origin);
    SetTextColor(Dc_, Gdi_Color(state->pen().color()));
    ExtTextOutW(Dc_, static_cast<int>(std::lround(Baseline.x())),
                static_cast<int>(std::lround(Baseline.y())), 0, nullptr, Characters,
                static_cast<UINT>(Count), Steps.data());
}

void Gdi_Paint_Engine::drawPixmap(const QRectF& Target, const QPixmap& Pixmap,
                                  const QRectF& Source) {
    const QImage Image =
        Pixmap.toImage().copy(Source.toAlignedRect()).convertToFormat(QImage::Format_RGB32);
    const QRect Device = state->transform().mapRect(Target).toAlignedRect();
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = Image.width();
    Info.bmiHeader.biHeight = -Image.height(); // top-down rows
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(Dc_, Device.x(), Device.y(), Device.width(), Device.height(), 0, 0, Image.width(),
                  Image.height(), Image.constBits(), &Info, DIB_RGB_COLORS, SRCCOPY);
}

Gdi_Page_Device::Gdi_Page_Device(HDC Dc)
    : Dc_(Dc), Engine_(std::make_unique<Gdi_Paint_Engine>(Dc)) {}

Gdi_Page_Device::~Gdi_Page_Device() = default;

QPaintEngine* Gdi_Page_Device::paintEngine() const { return Engine_.get(); }

int Gdi_Page_Device::metric(PaintDeviceMetric Metric) const {
    switch (Metric) {
    case PdmWidth:
        return GetDeviceCaps(Dc_, HORZRES);
    case PdmHeight:
        return GetDeviceCaps(Dc_, VERTRES);
    case PdmWidthMM:
        return GetDeviceCaps(Dc_, HORZSIZE);
    case PdmHeightMM:
        return GetDeviceCaps(Dc_, VERTSIZE);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return GetDeviceCaps(Dc_, LOGPIXELSX);
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return GetDeviceCaps(Dc_, LOGPIXELSY);
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(Metric);
    }
}
