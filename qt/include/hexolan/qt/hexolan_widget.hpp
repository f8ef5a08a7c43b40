// SPDX-License-Identifier: MIT
// HexolanWidget: the control on a Qt form. It owns a Hexolan control and is its host: the
// surface is a QImage painted with QPainter, Qt's paint event is the host's Paint event, and
// the ambient UserMode is false while Qt Designer hosts the widget.
//
// No exception leaves the widget: Qt's meta-object system (setProperty, a .ui form, Designer's
// property editor, queued slots) cannot carry one, and an application would end. A setter
// that the control refuses keeps the previous value; that failure, a slot's and a paint's go
// out as errorOccurred, and while no one is connected to it and messages are on, as a message
// box as well.
#pragma once

#include <QColor>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <memory>

#include "hexolan/hexolan.hpp"
#include "hexolan/qt/qt_surface.hpp"

namespace hexolan::qt {

class HexolanWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool ProcessTilde READ processTilde WRITE setProcessTilde)
    Q_PROPERTY(int Mode READ mode WRITE setMode)
    Q_PROPERTY(QString ZipCode READ zipCode WRITE setZipCode)
    Q_PROPERTY(QString ServiceClass READ serviceClass WRITE setServiceClass)
    Q_PROPERTY(QString Country READ country WRITE setCountry)
    Q_PROPERTY(QString data READ data WRITE setData)
    Q_PROPERTY(int Resolution READ resolution WRITE setResolution)
    Q_PROPERTY(int NumberOfCodes READ numberOfCodes WRITE setNumberOfCodes)
    Q_PROPERTY(int PositionOfCode READ positionOfCode WRITE setPositionOfCode)
    Q_PROPERTY(int PreferredWidth READ preferredWidth)
    Q_PROPERTY(int PreferredHeight READ preferredHeight)
    Q_PROPERTY(int WHexagon READ wHexagon)
    Q_PROPERTY(int HHexagon READ hHexagon)
    Q_PROPERTY(bool AutoResize READ autoResize WRITE setAutoResize)
    Q_PROPERTY(QColor bcBackColor READ bcBackColor WRITE setBcBackColor)
    Q_PROPERTY(QColor bcBarColor READ bcBarColor WRITE setBcBarColor)
    Q_PROPERTY(bool standAlone READ standAlone WRITE setStandAlone)
    Q_PROPERTY(bool userProvidedPattern READ userProvidedPattern WRITE setUserProvidedPattern)
    // "rules", "shortest", or empty for the automatic choice (the control's Encoder).
    Q_PROPERTY(QString Encoder READ encoder WRITE setEncoder)
    // True while Qt Designer hosts the widget (the ambient UserMode is then false).
    Q_PROPERTY(bool designerHosted READ designerHosted STORED false DESIGNABLE false)

  public:
    explicit HexolanWidget(QWidget* parent = nullptr);
    ~HexolanWidget() override;

    Hexolan& control() noexcept { return *control_; }
    QtSurface& surface() noexcept { return surface_; }

    // Qt Designer's plugin marks the widgets it creates: they are in a designer, not in a
    // running application, so setters repaint them.
    void setDesignerHosted(bool hosted) noexcept { ambient_.designer = hosted; }
    bool designerHosted() const noexcept { return ambient_.designer; }

    // The control's persisted settings, in a group of `settings`.
    void writeSettings(QSettings& settings, const QString& group = QStringLiteral("Hexolan")) const;
    void readSettings(QSettings& settings, const QString& group = QStringLiteral("Hexolan"));

    // The properties. Integers outside 16 bits are refused with error 6, as the control
    // refuses values it cannot hold; either way the property keeps its value and the error
    // is reported (errorOccurred). Texts that ISO-8859-1 cannot hold, in any of data, ZipCode,
    // Country and ServiceClass, make the control's texts UTF-8 carried with ECI, as the tool
    // does; the texts are ISO-8859-1 again once all four fit it. With ProcessTilde, data whose
    // "~" begins neither "~~" nor "~dNNN" (NNN 000 to 255) is refused with error 5 naming its
    // position, and so is turning ProcessTilde on over such data.
    bool processTilde() const { return control_->ProcessTilde(); }
    void setProcessTilde(bool v);
    int mode() const { return control_->Mode(); }
    void setMode(int v);
    QString zipCode() const { return text(control_->ZipCode()); }
    void setZipCode(const QString& v);
    QString serviceClass() const;
    void setServiceClass(const QString& v);
    QString country() const { return text(control_->Country()); }
    void setCountry(const QString& v);
    QString data() const { return text(control_->data()); }
    void setData(const QString& v);
    int resolution() const { return control_->Resolution(); }
    void setResolution(int v);
    int numberOfCodes() const { return control_->NumberOfCodes(); }
    void setNumberOfCodes(int v);
    int positionOfCode() const { return control_->PositionOfCode(); }
    void setPositionOfCode(int v);
    int preferredWidth() const { return control_->PreferredWidth(); }
    int preferredHeight() const { return control_->PreferredHeight(); }
    int wHexagon() const { return control_->WHexagon(); }
    int hHexagon() const { return control_->HHexagon(); }
    bool autoResize() const { return control_->AutoResize(); }
    void setAutoResize(bool v);
    QColor bcBackColor() const { return QColor(toQRgb(control_->bcBackColor())); }
    void setBcBackColor(const QColor& c);
    QColor bcBarColor() const { return QColor(toQRgb(control_->bcBarColor())); }
    void setBcBarColor(const QColor& c);
    bool standAlone() const { return control_->standAlone(); }
    void setStandAlone(bool v) { control_->setStandAlone(v); }
    bool userProvidedPattern() const { return control_->userProvidedPattern(); }
    void setUserProvidedPattern(bool v) { control_->setUserProvidedPattern(v); }
    // A name other than "rules", "shortest" or empty is refused with error 5.
    QString encoder() const;
    void setEncoder(const QString& v);

    QSize sizeHint() const override;

    // The last paint's failure, or empty: a paint that fails shows its description on the
    // widget in place of the symbol.
    const QString& paintError() const noexcept { return paintError_; }
    // Failures as message boxes (shown once the event loop runs again, never inside the call
    // that failed) while no one is connected to errorOccurred; on unless turned off, for
    // hosts that must not block on a dialog. The control's own messages (saveToBMP of
    // control()) are message boxes under the same switch.
    void setShowMessages(bool on) noexcept { showMessages_ = on; }

  signals:
    // A setter, slot or paint failed with the control's error `number` and `description`.
    // A paint that fails again with the same error does not report it again.
    void errorOccurred(int number, const QString& description);

  public slots:
    // The whole surface as the bitmap file path + ".bmp", as saveToBMP has it: 0, or the
    // error number, after reporting the error (errorOccurred).
    int saveToBMP(const QString& path);
    // The whole surface as the bitmap file `fileName`, which gets ".bmp" unless it ends in it
    // (in any case): what "Save surface as bitmap…" writes. 0 or the reported error's number.
    int saveSurfaceAs(const QString& fileName);
    // The symbol as a file of the format the name's extension says (png, bmp, svg, eps, pdf),
    // from the output module at the control's resolution and colours; raises nothing and
    // returns the error text, or an empty string.
    QString saveAs(const QString& path);
    // Sizes the widget to the symbol.
    void fitToSymbol();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The control's texts: ISO-8859-1, or UTF-8 once one of them needed characters beyond it.
    QString text(const std::string& stored) const;
    std::string bytes(const QString& s) const;
    enum class Field { Data, ZipCode, Country, ServiceClass };
    void setText(Field field, const QString& value);

    // Runs `change`, reporting what it raises; false when it failed.
    template <class Change> bool guarded(Change&& change) noexcept;
    // Emits errorOccurred; with `dialog`, also a message box as setShowMessages says.
    void report(int number, const QString& description, bool dialog = true) noexcept;

    struct Ambient : host::Ambient {
        bool designer = false;
        bool UserMode() const override { return !designer; }
    };
    class Runtime;

    QtSurface surface_;
    Ambient ambient_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<Hexolan> control_;
    QString paintError_;
    bool showMessages_ = true;
};

} // namespace hexolan::qt
