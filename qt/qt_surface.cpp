// SPDX-License-Identifier: MIT
#include "hexolan/qt/qt_surface.hpp"

#include <QPainter>

#include <cmath>

#include "hexolan/error.hpp"
#include "hexolan/host/circle_spans.hpp"
#include "hexolan/host/line_points.hpp"
#include "hexolan/host/pixel_limits.hpp"

namespace hexolan::qt {

using host::checkPixelCount;
using host::wholePixels;

// The image is Format_RGB32 from the start and resize keeps that format, which Image() relies on
// when it reads scan lines as QRgb. The body runs after backColor_ has its default, so the first
// fill is white.
QtSurface::QtSurface() : image_(320, 240, QImage::Format_RGB32) { image_.fill(toQRgb(backColor_)); }

// An unchanged size returns early and keeps the drawing; a new size starts from a blank
// background. The check comes before the allocation, so when it throws the old image stays.
void QtSurface::resize(int width, int height) {
    if (width == image_.width() && height == image_.height()) return;
    checkSize(static_cast<float>(width), static_cast<float>(height));
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(toQRgb(backColor_));
}

void QtSurface::checkSize(float width, float height) const {
    checkPixelCount(wholePixels(width), wholePixels(height), "surface");
}

// Each setter keeps the other side, so going from 320 by 240 to 100 by 100 passes through 100 by
// 240, and that size is checked as well.
void QtSurface::setWidth(float width) { resize(wholePixels(width), image_.height()); }
void QtSurface::setHeight(float height) { resize(image_.width(), wholePixels(height)); }

void QtSurface::Cls() { image_.fill(toQRgb(backColor_)); }

void QtSurface::Circle(std::int16_t x, std::int16_t y, std::int16_t radius, Colour colour) {
    if (radius < 0) throw Error::invalidArgument("negative circle radius");
    QPainter painter(&image_);
    host::circleSpans(
        radius, fillStyle_ == 0, fillColor_, colour,
        [&]<std::size_t K>(std::int32_t dy, const std::array<std::int32_t, K>& xs, std::int32_t n, Colour c) {
            for (const std::int32_t offset : xs) {
                painter.fillRect(x + offset, y - dy, n, 1, QColor(toQRgb(c)));
                // Each span is mirrored about the centre: with y 10 and dy 3 it lands on rows 7
                // and 13. Row dy 0 is its own mirror and is painted once.
                if (dy != 0) painter.fillRect(x + offset, y + dy, n, 1, QColor(toQRgb(c)));
            }
        });
}

void QtSurface::Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, Colour colour) {
    QPainter painter(&image_);
    painter.setPen(QColor(toQRgb(colour)));
    // Points are drawn one at a time so that linePoints decides which pixels are set, not
    // QPainter's own line drawing.
    host::linePoints(x1, y1, x2, y2, [&](std::int32_t x, std::int32_t y) { painter.drawPoint(x, y); });
}

void QtSurface::fillRun(std::int16_t y, std::int16_t x0, std::int16_t x1, Colour colour) {
    if (x1 < x0) return;
    QPainter painter(&image_);
    // Both ends belong to the run: x0 3 and x1 5 give a width of 3. The sum is done in int, so it
    // cannot overflow 16 bits.
    painter.fillRect(x0, y, x1 - x0 + 1, 1, QColor(toQRgb(colour)));
}

void QtSurface::fillRunsAt(const host::RunSet& set, const Origin* origins, std::size_t count, Colour colour) {
    // One painter for the whole symbol: the modules' runs as one-pixel-high rectangles.
    QPainter painter(&image_);
    const QColor c(toQRgb(colour));
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t r = 0; r < set.count; ++r) {
            const host::PixelRun& run = set.runs[r];
            // Runs are offsets from an origin with both ends included: origin x 10 with dx0 -2 and
            // dx1 2 fills x 8 to 12, a width of 5.
            painter.fillRect(origins[k].x + run.dx0, origins[k].y + run.dy, run.dx1 - run.dx0 + 1, 1, c);
        }
    }
}

void QtSurface::Refresh() {
    // Counted even when no handler is set, so refreshes() gives the requests made, not the paints
    // that followed.
    ++refreshes_;
    if (refresh_) refresh_();
}

// The view points into picture_, which the next call overwrites. Later drawing does not show in a
// view already taken.
host::ImageView QtSurface::Image() const {
    picture_.resize(static_cast<std::size_t>(image_.width()) * static_cast<std::size_t>(image_.height()));
    for (int y = 0; y < image_.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x) {
            picture_[static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width()) +
                     static_cast<std::size_t>(x)] = fromQRgb(row[x]);
        }
    }
    return {image_.width(), image_.height(), picture_.data()};
}

host::PropertyValue SettingsPropertyBag::ReadProperty(const std::string& key, const host::PropertyValue& fallback) {
    const QVariant v = settings_.value(path(key));
    // A key that was never written gives an invalid QVariant, and only then is the fallback used;
    // a stored empty text is returned as it is.
    if (!v.isValid()) return fallback;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return static_cast<std::int32_t>(v.toLongLong());
    default: {
        // INI files give every value back as text; the restoring conversion takes numbers and
        // Booleans from it as a host's does.
        const QByteArray latin1 = v.toString().toLatin1();
        return std::string(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    }
    }
}

void SettingsPropertyBag::WriteProperty(const std::string& key, const host::PropertyValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // Each byte becomes the character of the same number, so 0xE9 is stored as U+00E9
                // and ReadProperty's toLatin1 gives 0xE9 back. Passing the length keeps zero bytes
                // inside the text.
                settings_.setValue(path(key), QString::fromLatin1(v.data(), static_cast<qsizetype>(v.size())));
            } else if constexpr (std::is_same_v<T, bool>) {
                // Without this branch a Boolean would fall to the last one and be stored as an
                // int.
                settings_.setValue(path(key), v);
            } else {
                settings_.setValue(path(key), static_cast<int>(v));
            }
        },
        value);
}

} // namespace hexolan::qt
