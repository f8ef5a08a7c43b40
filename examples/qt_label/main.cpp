// SPDX-License-Identifier: MIT
// A label application: a form made in Qt Designer holding a HexolanWidget; the user types the
// message and the carrier fields and saves the symbol.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "hexolan/qt/form_loader.hpp"

using hexolan::qt::HexolanWidget;

// hexolan_qt_label [FORM.ui] [--screenshot FILE.png]: with --screenshot the window is saved
// once it is shown, and the application ends.
int main(int argc, char** argv) {
    // The application object has to exist before any widget, including the message box shown when
    // the form cannot be opened.
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    QString screenshot;
    // The option counts only when a value follows it. For "form.ui --screenshot a.png", at is 1
    // and 2 < 3, so a.png is taken and both entries are removed, which leaves form.ui as the first
    // argument below.
    if (const qsizetype at = args.indexOf(QStringLiteral("--screenshot")); at >= 0 && at + 1 < args.size()) {
        screenshot = args.at(at + 1);
        args.remove(at, 2);
    }
    QFile file(args.isEmpty() ? QStringLiteral(HEXOLAN_LABEL_UI) : args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(nullptr, QStringLiteral("Hexolan"), QStringLiteral("The form cannot be read."));
        return 1;
    }
    hexolan::qt::FormLoader loader;
    QWidget* form = loader.load(&file);
    if (!form) return 1;
    auto* symbol = form->findChild<HexolanWidget*>(QStringLiteral("symbol"));
    // Copies all five fields into the symbol, whichever one changed. The lambda holds the two
    // pointers by value, so the copies kept by the connections stay usable after this statement.
    const auto apply = [=] {
        symbol->setMode(form->findChild<QSpinBox*>(QStringLiteral("mode"))->value());
        symbol->setZipCode(form->findChild<QLineEdit*>(QStringLiteral("zip"))->text());
        symbol->setCountry(form->findChild<QLineEdit*>(QStringLiteral("country"))->text());
        symbol->setServiceClass(form->findChild<QLineEdit*>(QStringLiteral("service"))->text());
        symbol->setData(form->findChild<QLineEdit*>(QStringLiteral("message"))->text());
        symbol->update(); // a running application repaints its controls itself
    };
    // The signal's new text is dropped, since apply takes no argument and reads the fields itself.
    for (const char* field : {"message", "zip", "country", "service"}) {
        QObject::connect(form->findChild<QLineEdit*>(QString::fromLatin1(field)), &QLineEdit::textChanged, apply);
    }
    QObject::connect(form->findChild<QSpinBox*>(QStringLiteral("mode")), qOverload<int>(&QSpinBox::valueChanged),
                     apply);
    QObject::connect(form->findChild<QPushButton*>(QStringLiteral("save")), &QPushButton::clicked, [=] {
        const QString path =
            QFileDialog::getSaveFileName(form, QStringLiteral("Save symbol"), QStringLiteral("label.png"),
                                         QStringLiteral("Symbols (*.png *.bmp *.svg *.eps *.pdf)"));
        // The dialog returns an empty path when the user cancels.
        if (path.isEmpty()) return;
        const QString failure = symbol->saveAs(path);
        if (!failure.isEmpty()) QMessageBox::warning(form, QStringLiteral("Hexolan"), failure);
    });
    // The signals fire only on a change, so the values already in the form are carried over once
    // by hand.
    apply();
    form->show();
    if (!screenshot.isEmpty()) {
        // The timer runs only inside app.exec(), which leaves half a second of event handling for
        // the window to be laid out and painted before it is grabbed. The exit code set here is
        // what exec() returns, so a picture that cannot be written ends the program with 1.
        QTimer::singleShot(500, form, [=] {
            const bool saved = form->grab().save(screenshot);
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
