// SPDX-License-Identifier: MIT
// HexolanWidget in Qt Designer's widget box.
#pragma once

#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// Describes one widget class to Qt Designer: the strings fill its entry in the widget box,
// createWidget() builds live instances, and domXml() gives the properties a new one starts with.
class HexolanDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

  public:
    explicit HexolanDesignerPlugin(QObject* parent = nullptr) : QObject(parent) {}

    // FormLoader compares class names with this same string, so change them together.
    QString name() const override { return QStringLiteral("hexolan::qt::HexolanWidget"); }
    QString group() const override { return QStringLiteral("Display Widgets"); }
    QString toolTip() const override { return QStringLiteral("A MaxiCode symbol"); }
    QString whatsThis() const override {
        return QStringLiteral("Draws a MaxiCode symbol (ISO/IEC 16023) of its data, mode and carrier fields.");
    }
    // uic writes this path into the #include of generated form code.
    QString includeFile() const override { return QStringLiteral("hexolan/qt/hexolan_widget.hpp"); }
    QIcon icon() const override { return {}; }
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override;
    QString domXml() const override;
};
