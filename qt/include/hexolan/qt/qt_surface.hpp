// SPDX-License-Identifier: MIT
// The host services on Qt: a drawing surface on a QImage painted with QPainter, a property
// bag over QSettings.
#pragma once

#include <QImage>
#include <QSettings>
#include <QString>

#include <functional>
#include <vector>

#include "hexolan/host/property_bag.hpp"
#include "hexolan/host/surface.hpp"

namespace hexolan::qt {

// A surface of QImage pixels drawn with QPainter. Discs follow the library's circle rule and
// lines its Bresenham rule, so the pixels are those the in-memory raster surface draws.
// Width and Height are pixels. Refresh calls the handler the widget sets (its update()).
class QtSurface final : public host::Surface {
  public:
    QtSurface();

    void Cls() override;
    Colour BackColor() const override { return backColor_; }
    void setBackColor(Colour colour) override { backColor_ = colour; }
    void setFillStyle(std::int16_t style) override { fillStyle_ = style; }
    void setFillColor(Colour colour) override { fillColor_ = colour; }
    void Circle(std::int16_t x, std::int16_t y, std::int16_t radius, Colour colour) override;
    void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Colour colour) override;
    void fillRun(std::int16_t y, std::int16_t x0, std::int16_t x1, Colour colour) override;
    void fillRunsAt(const host::RunSet& set, const Origin* origins, std::size_t count, Colour colour) override;
    void Refresh() override;
    void setAutoRedraw(bool on) override { autoRedraw_ = on; }
    host::ImageView Image() const override;
    float Width() const override { return static_cast<float>(image_.width()); }
    float Height() const override { return static_cast<float>(image_.height()); }
    void setWidth(float width) override;
    void setHeight(float height) override;
    void checkSize(float width, float height) const override;

    const QImage& image() const noexcept { return image_; }
    void setRefreshHandler(std::function<void()> handler) { refresh_ = std::move(handler); }
    int refreshes() const noexcept { return refreshes_; }

  private:
    void resize(int width, int height);

    QImage image_;
    Colour backColor_ = 0xFFFFFF;
    Colour fillColor_ = 0;
    std::int16_t fillStyle_ = 1;
    bool autoRedraw_ = false;
    int refreshes_ = 0;
    std::function<void()> refresh_;
    mutable std::vector<Colour> picture_; // Image() in 0x00BBGGRR
};

// A property bag over QSettings: texts as ISO-8859-1 characters, numbers and Booleans as
// themselves, under a group of their own.
class SettingsPropertyBag final : public host::PropertyBag {
  public:
    SettingsPropertyBag(QSettings& settings, QString group) : settings_(settings), group_(std::move(group)) {}
    host::PropertyValue ReadProperty(const std::string& key, const host::PropertyValue& fallback) override;
    void WriteProperty(const std::string& key, const host::PropertyValue& value) override;

  private:
    QString path(const std::string& key) const { return group_ + "/" + QString::fromStdString(key); }
    QSettings& settings_;
    QString group_;
};

// 0x00BBGGRR and Qt's 0xAARRGGBB.
inline QRgb toQRgb(Colour c) noexcept { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline Colour fromQRgb(QRgb c) noexcept {
    return static_cast<Colour>(qRed(c)) | static_cast<Colour>(qGreen(c)) << 8 | static_cast<Colour>(qBlue(c)) << 16;
}

} // namespace hexolan::qt
