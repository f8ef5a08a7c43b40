// SPDX-License-Identifier: MIT
#include "hexolan/qt/hexolan_widget.hpp"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>

#include <QMetaMethod>
#include <QPointer>

#include <algorithm>
#include <array>
#include <exception>
#include <new>

#include "hexolan/basics.hpp"
#include "hexolan/encoding/escapes.hpp"
#include "hexolan/encoding/utf8.hpp"
#include "hexolan/error.hpp"
#include "hexolan/host/console_runtime.hpp"
#include "hexolan/output/output.hpp"
#include "hexolan/persisted.hpp"

namespace hexolan::qt {

// Pictures are saved as the console runtime saves them; messages go to a message box.
class HexolanWidget::Runtime final : public host::Runtime {
  public:
    // Keeps a reference back to the widget that owns it. The constructor of that widget is still
    // running at this point, so the reference may only be stored here, not used.
    explicit Runtime(HexolanWidget& widget) : widget_(widget) {}
    void SavePicture(const host::ImageView& picture, const std::string& path) override {
        files_.SavePicture(picture, path);
    }
    // Opens the box at once and blocks until it is closed, unlike report(), which queues its box.
    // With messages turned off the text is dropped.
    void MsgBox(const std::string& text) override {
        if (widget_.showMessages_) {
            QMessageBox::information(&widget_, QStringLiteral("Hexolan"), QString::fromStdString(text));
        }
    }

  private:
    HexolanWidget& widget_;
    host::ConsoleRuntime files_;
};

// The member order in the header matters here: surface_, ambient_ and runtime_ are built before
// control_, which receives them through its Site, and they are destroyed after it.
HexolanWidget::HexolanWidget(QWidget* parent)
    : QWidget(parent), runtime_(std::make_unique<Runtime>(*this)),
      control_(std::make_unique<Hexolan>(host::Site{surface_, ambient_, *runtime_})) {
    // A refresh asked for by the control only schedules a paint through update(). The drawing
    // itself happens later, in paintEvent.
    surface_.setRefreshHandler([this] { update(); });
    // Qt then skips clearing the background before a paint, since paintEvent covers the widget
    // with the surface's image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defaulted here and not in the header because unique_ptr needs the complete Runtime type to
// delete it, and the header only declares that class.
HexolanWidget::~HexolanWidget() = default;

// Decodes by the control's current Unicode flag, so stored bytes must be read before that flag
// changes. The byte E9 is "é" while the flag is off, but is not valid UTF-8 on its own.
QString HexolanWidget::text(const std::string& stored) const {
    const auto size = static_cast<qsizetype>(stored.size());
    return control_->Unicode() ? QString::fromUtf8(stored.data(), size) : QString::fromLatin1(stored.data(), size);
}

// The inverse of text(), under the same flag. toLatin1() cannot keep characters beyond ISO-8859-1,
// so setText settles the flag before it calls this.
std::string HexolanWidget::bytes(const QString& s) const {
    const QByteArray b = control_->Unicode() ? s.toUtf8() : s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The setters and saveToBMP pass their work through here, so an exception becomes a report and a
// false result. The bad_alloc handler stands before the one for std::exception, its base class,
// which would otherwise turn a lack of memory into an internal error.
template <class Change> bool HexolanWidget::guarded(Change&& change) noexcept {
    try {
        change();
        return true;
    } catch (const Error& e) {
        report(e.number(), QString::fromStdString(e.description()));
    } catch (const std::bad_alloc&) {
        report(Error::kOutOfMemory, QString::fromStdString(Error::standardDescription(Error::kOutOfMemory)));
    } catch (const std::exception& e) {
        report(Error::kInternalError, QString::fromStdString(Error::internal(e.what()).description()));
    } catch (...) {
        report(Error::kInternalError,
               QString::fromStdString(Error::internal("an exception of unknown type").description()));
    }
    return false;
}

// The signal goes out first, whatever the message settings are. A box follows only if the caller
// allows one, messages are on and nothing is connected to errorOccurred.
void HexolanWidget::report(int number, const QString& description, bool dialog) noexcept {
    try {
        emit errorOccurred(number, description);
        if (!dialog || !showMessages_ || isSignalConnected(QMetaMethod::fromSignal(&HexolanWidget::errorOccurred)))
            return;
        // Shown from the event loop: a modal dialog inside a property write (a form being
        // loaded, Designer's property editor) would run events in the middle of it.
        QPointer<HexolanWidget> self(this);
        // The queued call runs after the failing setter has returned. The widget may be gone by
        // then, in which case self reads null and no box opens.
        QMetaObject::invokeMethod(
            this,
            [self, number, description] {
                if (self) {
                    QMessageBox::warning(self, QStringLiteral("Hexolan"),
                                         QStringLiteral("Error %1: %2").arg(number).arg(description));
                }
            },
            Qt::QueuedConnection);
    } catch (...) {
        // A host's slot that raises, or no memory for the message: the widget goes on.
    }
}

// Stores one text and keeps the encoding of all four consistent. Example: data holds "Café" as
// ISO-8859-1 and ServiceClass becomes "€". The flag turns on and all four are written again, "é"
// going from the byte E9 to C3 A9. When ServiceClass later becomes "001", all four are written
// back as ISO-8859-1.
void HexolanWidget::setText(Field field, const QString& value) {
    const SymbolSettings& now = control_->symbolSettings();
    // The order must match the Field enumerators, because the field value is used as the index.
    // Decoding here, before any setter runs, uses the flag the bytes were stored under.
    std::array<QString, 4> texts{text(now.message), text(now.postalCode), text(now.country), text(now.serviceClass)};
    texts[static_cast<std::size_t>(field)] = value;
    // As the tool has it: text beyond ISO-8859-1 in any field makes them all UTF-8, carried
    // with ECI, instead of each such character becoming "?".
    std::array<QByteArray, 4> utf8;
    // The array owns the UTF-8 bytes that the string views below point into, so it has to live
    // until needsUnicode has returned.
    std::transform(texts.begin(), texts.end(), utf8.begin(), [](const QString& t) { return t.toUtf8(); });
    const auto view = [&](std::size_t k) {
        return std::string_view(utf8[k].constData(), static_cast<std::size_t>(utf8[k].size()));
    };
    const bool beyond = encoding::needsUnicode({view(0), view(1), view(2), view(3)});
    if (beyond != control_->Unicode()) {
        // The flag changes before the texts are written, because bytes() reads it to choose the
        // encoding.
        control_->setUnicode(beyond);
        control_->setData(bytes(texts[0]));
        control_->setZipCode(bytes(texts[1]));
        control_->setCountry(bytes(texts[2]));
        control_->setServiceClass(bytes(texts[3]));
        return;
    }
    // The encoding stays the same, so the other three fields already hold the right bytes and only
    // the changed one is written.
    switch (field) {
    case Field::Data: control_->setData(bytes(value)); break;
    case Field::ZipCode: control_->setZipCode(bytes(value)); break;
    case Field::Country: control_->setCountry(bytes(value)); break;
    case Field::ServiceClass: control_->setServiceClass(bytes(value)); break;
    }
}

namespace {

// Text typed into a form is held to the tilde rule as the tool holds it: a "~" that begins no
// escape is refused, not dropped. (The control's own Data keeps its lenient reading.)
void checkEscapes(const QString& data) {
    // Called for its exception alone; the converted text is discarded. The last argument supplies
    // wording for the error message.
    encoding::canonicalEscapes(data.toUtf8().toStdString(), encoding::EscapeStyle::Tilde, true, "ProcessTilde false");
}

} // namespace

void HexolanWidget::setData(const QString& v) {
    guarded([&] {
        // The check comes before setText, so refused data leaves both the stored text and the
        // encoding flag as they were.
        if (control_->ProcessTilde()) checkEscapes(v);
        setText(Field::Data, v);
    });
}
void HexolanWidget::setZipCode(const QString& v) {
    guarded([&] { setText(Field::ZipCode, v); });
}
void HexolanWidget::setCountry(const QString& v) {
    guarded([&] { setText(Field::Country, v); });
}
void HexolanWidget::setServiceClass(const QString& v) {
    guarded([&] { setText(Field::ServiceClass, v); });
}

QString HexolanWidget::serviceClass() const { return text(control_->ServiceClass()); }

void HexolanWidget::setProcessTilde(bool v) {
    guarded([&] {
        // Data accepted while tildes were literal, such as "A~xB", has to pass the escape check
        // before the switch turns on. Turning it off needs no check.
        if (v) checkEscapes(data());
        control_->setProcessTilde(v);
    });
}
void HexolanWidget::setMode(int v) {
    // checked16 raises error 6 for a value outside 16 bits. A plain cast would turn 70000 into
    // 4464. Whether the mode can be drawn is not decided here: 9 is stored and fails at the next
    // paint.
    guarded([&] { control_->setMode(checked16(v)); });
}
void HexolanWidget::setResolution(int v) {
    // Two checks apply in turn: 40000 fails in checked16 with error 6, while 0 fits 16 bits and is
    // refused by the control with error 5.
    guarded([&] { control_->setResolution(checked16(v)); });
}
void HexolanWidget::setNumberOfCodes(int v) {
    guarded([&] { control_->setNumberOfCodes(checked16(v)); });
}
void HexolanWidget::setPositionOfCode(int v) {
    guarded([&] { control_->setPositionOfCode(checked16(v)); });
}
QString HexolanWidget::encoder() const {
    const auto e = control_->Encoder();
    return e ? QString::fromLatin1(encoding::encoderName(*e).data()) : QString();
}

void HexolanWidget::setEncoder(const QString& v) {
    guarded([&] {
        // An empty string is the automatic choice, held by the control as an empty optional. It is
        // handled before the lookup, where an unknown name is an error.
        if (v.isEmpty()) return control_->setEncoder(std::nullopt);
        const auto e = encoding::encoderNamed(v.toStdString());
        if (!e) throw Error::invalidArgument("Encoder \"" + v.toStdString() + "\" is not rules or shortest");
        control_->setEncoder(e);
    });
}

void HexolanWidget::setAutoResize(bool v) {
    guarded([&] { control_->setAutoResize(v); });
}
void HexolanWidget::setBcBackColor(const QColor& c) {
    // fromQRgb reads only red, green and blue, so alpha is lost. The colour with red 12, green 34
    // and blue 56 in hexadecimal becomes 0x563412.
    guarded([&] { control_->setBcBackColor(fromQRgb(c.rgb())); });
}
void HexolanWidget::setBcBarColor(const QColor& c) {
    guarded([&] { control_->setBcBarColor(fromQRgb(c.rgb())); });
}

QSize HexolanWidget::sizeHint() const { return {control_->PreferredWidth(), control_->PreferredHeight()}; }

void HexolanWidget::writeSettings(QSettings& settings, const QString& group) const {
    SettingsPropertyBag bag(settings, group);
    saveHostSettings(*control_, surface_.BackColor(), bag);
}

void HexolanWidget::readSettings(QSettings& settings, const QString& group) {
    SettingsPropertyBag bag(settings, group);
    restoreHostSettings(*control_, bag);
    // Asks for a paint directly, so that the restored settings show without depending on a refresh
    // from the control.
    update();
}

void HexolanWidget::fitToSymbol() { resize(control_->PreferredWidth(), control_->PreferredHeight()); }

int HexolanWidget::saveToBMP(const QString& path) {
    int number = 0;
    guarded([&] {
        try {
            control_->writeBMP(path.toStdString()); // raises every failure as a numbered error
        } catch (const Error& e) {
            // Notes the number for the return value, then raises the error again so that guarded()
            // still reports it.
            number = e.number();
            throw;
        }
    });
    return number;
}

int HexolanWidget::saveSurfaceAs(const QString& fileName) {
    QString base = fileName;
    // Removes the extension in any case, so "LABEL.BMP" is written as "LABEL.bmp" and not
    // "LABEL.BMP.bmp".
    if (base.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) base.chop(4); // saveToBMP adds it
    return saveToBMP(base);
}

// Unlike saveToBMP, this returns the failure as text and does not call report(), so the caller has
// to show it. The symbol is built from the settings and not from the surface's pixels.
QString HexolanWidget::saveAs(const QString& path) {
    try {
        const std::string name = path.toStdString();
        const std::optional<output::Format> format = output::formatOfFile(name);
        if (!format) return QStringLiteral("the name ends in none of .png, .bmp, .svg, .eps, .pdf");
        output::save(makeSymbol(control_->symbolSettings()), control_->outputLayout(), *format, name);
        return {};
    } catch (const Error& e) {
        return QString::fromStdString(e.description());
    } catch (const std::bad_alloc&) {
        return QString::fromStdString(Error::standardDescription(Error::kOutOfMemory));
    } catch (const std::exception& e) {
        return QString::fromStdString(Error::internal(e.what()).description());
    } catch (...) {
        return QString::fromStdString(Error::internal("an exception of unknown type").description());
    }
}

void HexolanWidget::paintEvent(QPaintEvent*) {
    // The previous error text is kept for the comparison after the paint, which decides whether
    // the failure is new.
    const QString before = paintError_;
    int number = 0;
    try {
        // The surface follows the widget's size, as a form gives its controls their size.
        if (surface_.Width() != static_cast<float>(width()) || surface_.Height() != static_cast<float>(height())) {
            // The clamp keeps the 16-bit casts from wrapping: a width of 40000 would become
            // -25536.
            control_->setSize(static_cast<std::int16_t>(std::min(width(), 32767)),
                              static_cast<std::int16_t>(std::min(height(), 32767)));
        }
        control_->Paint();
        // Reached only when the paint succeeded. Clearing the text also means that the same error,
        // if it comes back later, is reported again.
        paintError_.clear();
    } catch (const Error& e) {
        number = e.number();
        paintError_ = QString::fromStdString(e.description());
    } catch (const std::bad_alloc&) {
        number = Error::kOutOfMemory;
        paintError_ = QString::fromStdString(Error::standardDescription(Error::kOutOfMemory));
    } catch (...) {
        number = Error::kInternalError;
        paintError_ = QString::fromStdString(Error::internal("the paint failed").description());
    }
    // A paint runs again and again; its error is news only when it changes.
    if (number != 0 && paintError_ != before) report(number, paintError_, false); // the face shows it
    // The painter on the widget opens after the control has finished with the surface, so the
    // error text can still be drawn when the control's paint failed.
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
    // exec() returns null when the menu is dismissed, and then neither branch below runs.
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
        if (!path.isEmpty()) saveSurfaceAs(path); // a failure is reported as every failure is
    }
}

} // namespace hexolan::qt
