// SPDX-License-Identifier: MIT
// A program that uses the installed Qt widget: a mode-2 symbol on a form, saved as a file.
#include <QApplication>
#include <QWidget>

#include <cstdio>

#include "hexolan/qt/hexolan_widget.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QWidget form;
    auto* symbol = new hexolan::qt::HexolanWidget(&form);
    symbol->setShowMessages(false);
    symbol->setMode(2);
    symbol->setZipCode("152382802");
    symbol->setCountry("840");
    symbol->setServiceClass("001");
    symbol->setData("PARCEL 1Z00004951");
    symbol->fitToSymbol();
    const QString error = symbol->saveAs(QString::fromLocal8Bit(argv[1]));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%dx%d\n", symbol->width(), symbol->height());
    return 0;
}
