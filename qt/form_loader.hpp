// SPDX-License-Identifier: MIT
// Loads .ui forms that hold HexolanWidget, without the Designer plugin installed.
#pragma once

#include <QUiLoader>

#include "hexolan_widget.hpp"

namespace hexolan::qt {

class FormLoader : public QUiLoader {
  public:
    using QUiLoader::QUiLoader;
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = {}) override {
        if (className == QLatin1String("hexolan::qt::HexolanWidget")) {
            auto* widget = new HexolanWidget(parent);
            widget->setObjectName(name);
            return widget;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

} // namespace hexolan::qt
