#pragma once

#include <QPaintDevice>

#include <memory>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

class Gdi_Paint_Engine;

// A printer's page as a paint device: what a QPainter draws on it goes straight to the
// printer's device context as plain GDI calls, text as text in the font it names, shapes as
// filled polygons. Qt's own print engine hands glyph indices to the driver, which some
// PostScript drivers cannot take; every driver takes text and polygons. The device spans the
// printable area, its origin at the area's top left, as a printer's device context does.
class Gdi_Page_Device final : public QPaintDevice {
public:
    explicit Gdi_Page_Device(HDC Dc);
    ~Gdi_Page_Device() override;
    Gdi_Page_Device(const Gdi_Page_Device&) = delete;
    Gdi_Page_Device& operator=(const Gdi_Page_Device&) = delete;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    HDC Dc_;
    std::unique_ptr<Gdi_Paint_Engine> Engine_;
};
