// SPDX-License-Identifier: MIT
#include "hexolan_plugin.hpp"

#include "hexolan/qt/hexolan_widget.hpp"

// Makes the widget that Designer places on a form, marked as hosted before Designer gets hold of
// it, and supplies the XML that a newly dropped one starts from.
QWidget* HexolanDesignerPlugin::createWidget(QWidget* parent) {
    auto* widget = new hexolan::qt::HexolanWidget(parent);
    widget->setDesignerHosted(true); // in a designer, setters repaint
    return widget;
}

// The class attribute has to equal name().
QString HexolanDesignerPlugin::domXml() const {
    return QStringLiteral(R"(<ui language="c++">
 <widget class="hexolan::qt::HexolanWidget" name="hexolan">
  <property name="geometry"><rect><x>0</x><y>0</y><width>260</width><height>250</height></rect></property>
  <property name="Mode"><number>4</number></property>
  <property name="data"><string>HELLO WORLD</string></property>
 </widget>
</ui>
)");
}
