// SPDX-License-Identifier: MIT
// Loads .ui forms that hold HexolanWidget, without the Designer plugin installed.
#pragma once

#include <QUiLoader>

#include <functional>
#include <utility>

#include "hexolan/qt/hexolan_widget.hpp"

namespace hexolan::qt {

class FormLoader : public QUiLoader {
  public:
    using QUiLoader::QUiLoader;

    // Called with each HexolanWidget the loader makes, before the form's properties are set
    // on it: where a host connects errorOccurred (or turns message boxes off), so that a
    // property value the control refuses is reported to the host while the form loads.
    void setWidgetPreparer(std::function<void(HexolanWidget&)> prepare) { prepare_ = std::move(prepare); }

    QWidget* createWidget(const QString& className, QWidget* parent = nullptr, const QString& name = {}) override {
        if (className == QLatin1String("hexolan::qt::HexolanWidget")) {
            auto* widget = new HexolanWidget(parent);
            widget->setObjectName(name);
            if (prepare_) prepare_(*widget);
            return widget;
        }
        return QUiLoader::createWidget(className, parent, name);
    }

  private:
    std::function<void(HexolanWidget&)> prepare_;
};

} // namespace hexolan::qt
