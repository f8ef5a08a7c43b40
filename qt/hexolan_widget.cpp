// SPDX-License-Identifier: MIT
#include "hexolan_widget.hpp"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "hexolan/error.hpp"
#include "hexolan/host/console_runtime.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/persisted.hpp"

namespace hexolan::qt {

// Pictures are saved as the console runtime saves them; messages go to a message box.
class HexolanWidget::Runtime final : public host::Runtime {
  public:
    explicit Runtime(HexolanWidget& widget) : widget_(widget) {}
    void SavePicture(const host::ImageView& picture, const std::string& path) override {
        files_.SavePicture(picture, path);
    }
    void MsgBox(const std::string& text) override {
        if (widget_.showMessages_) {
            QMessageBox::information(&widget_, QStringLiteral("Hexolan"), QString::fromStdString(text));
        }
    }

  private:
    HexolanWidget& widget_;
    host::ConsoleRuntime files_;
};

HexolanWidget::HexolanWidget(QWidget* parent)
    : QWidget(parent), runtime_(std::make_unique<Runtime>(*this)),
      control_(std::make_unique<Hexolan>(host::Site{surface_, ambient_, *runtime_})) {
    surface_.setRefreshHandler([this] { update(); });
    setAttribute(Qt::WA_OpaquePaintEvent);
}

HexolanWidget::~HexolanWidget() = default;

QString HexolanWidget::text(const std::string& stored) const {
    const auto size = static_cast<qsizetype>(stored.size());
    return control_->Unicode() ? QString::fromUtf8(stored.data(), size) : QString::fromLatin1(stored.data(), size);
}

std::string HexolanWidget::bytes(const QString& s) const {
    const QByteArray b = control_->Unicode() ? s.toUtf8() : s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

void HexolanWidget::setData(const QString& v) {
    // Text beyond ISO-8859-1 makes the control's texts UTF-8, carried with ECI.
    const bool beyond = std::any_of(v.begin(), v.end(), [](QChar c) { return c.unicode() > 0xFF; });
    if (beyond != control_->Unicode()) {
        const std::string zip = control_->ZipCode(), country = control_->Country();
        const std::string service = control_->symbolSettings().serviceClass;
        const QString z = text(zip), c = text(country), s = text(service);
        control_->setUnicode(beyond);
        control_->setZipCode(bytes(z));
        control_->setCountry(bytes(c));
        control_->setServiceClass(bytes(s));
    }
    control_->setData(bytes(v));
}

QString HexolanWidget::serviceClass() const { return text(control_->ServiceClass()); }

void HexolanWidget::setMode(int v) { control_->setMode(static_cast<std::int16_t>(std::clamp(v, -32768, 32767))); }
void HexolanWidget::setResolution(int v) {
    control_->setResolution(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
}
void HexolanWidget::setNumberOfCodes(int v) {
    control_->setNumberOfCodes(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
}
void HexolanWidget::setPositionOfCode(int v) {
    control_->setPositionOfCode(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
}

QSize HexolanWidget::sizeHint() const { return {control_->PreferredWidth(), control_->PreferredHeight()}; }

void HexolanWidget::writeSettings(QSettings& settings, const QString& group) const {
    SettingsPropertyBag bag(settings, group);
    saveHostSettings(*control_, surface_.BackColor(), bag);
}

void HexolanWidget::readSettings(QSettings& settings, const QString& group) {
    SettingsPropertyBag bag(settings, group);
    restoreHostSettings(*control_, bag);
    update();
}

void HexolanWidget::fitToSymbol() { resize(control_->PreferredWidth(), control_->PreferredHeight()); }

int HexolanWidget::saveToBMP(const QString& path) { return control_->saveToBMP(path.toStdString()); }

QString HexolanWidget::saveAs(const QString& path) {
    try {
        const std::string name = path.toStdString();
        const std::optional<output::Format> format = output::formatOfFile(name);
        if (!format) return QStringLiteral("the name ends in none of .png, .bmp, .svg, .eps, .pdf");
        output::Layout layout;
        layout.dpi = control_->Resolution();
        layout.bar = control_->bcBarColor();
        layout.background = surface_.BackColor();
        output::save(makeSymbol(control_->symbolSettings()), layout, *format, name);
        return {};
    } catch (const Error& e) {
        return QString::fromStdString(e.description());
    }
}

void HexolanWidget::paintEvent(QPaintEvent*) {
    // The surface follows the widget's size, as a form gives its controls their size.
    if (surface_.Width() != static_cast<float>(width()) || surface_.Height() != static_cast<float>(height())) {
        control_->setSize(static_cast<std::int16_t>(std::min(width(), 32767)),
                          static_cast<std::int16_t>(std::min(height(), 32767)));
    }
    try {
        control_->Paint();
        paintError_.clear();
    } catch (const Error& e) {
        paintError_ = QString::fromStdString(e.description());
    }
    QPainter painter(this);
    painter.drawImage(0, 0, surface_.image());
    if (!paintError_.isEmpty()) {
        painter.setPen(Qt::red);
        painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::TextWordWrap, paintError_);
    }
}

void HexolanWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Save symbol as…"));
    QAction* bitmap = menu.addAction(QStringLiteral("Save surface as bitmap…"));
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == save) {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save symbol"), QString(),
                                                          QStringLiteral("Symbols (*.png *.bmp *.svg *.eps *.pdf)"));
        if (path.isEmpty()) return;
        const QString failure = saveAs(path);
        if (!failure.isEmpty()) QMessageBox::warning(this, QStringLiteral("Hexolan"), failure);
    } else if (chosen == bitmap) {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save bitmap"), QString(),
                                                          QStringLiteral("Bitmaps (*.bmp)"));
        if (!path.isEmpty() && saveToBMP(path) != 0) {
            QMessageBox::warning(this, QStringLiteral("Hexolan"), QStringLiteral("The bitmap was not saved."));
        }
    }
}

} // namespace hexolan::qt
