// SPDX-License-Identifier: MIT
// The widget under Qt's offscreen platform: its pixels against the raster surface's, what a
// reader makes of it, the repaint gate, a Designer form and the QSettings round trip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPluginLoader>
#include <QSettings>
#include <QTemporaryDir>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <vector>

#include "fakes.hpp"
#include "form_loader.hpp"
#include "hexolan_widget.hpp"
#include "reader.hpp"

using namespace hexolan;
using hexolan::qt::HexolanWidget;

namespace {

const QString kMessage = QStringLiteral("WIDGET 1Z00004951 TO 634 ALPHA DR");

std::vector<Colour> pixels(const host::ImageView& image) { return testkit::pixelsOf(image); }

// The widget as the screen shows it: its own paint event, grabbed.
testkit::Decoded readGrabbed(HexolanWidget& w) {
    w.resize(w.preferredWidth(), w.preferredHeight());
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<Colour> rgb;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) rgb.push_back(qt::fromQRgb(shown.pixel(x, y)));
    return testkit::decode({shown.width(), shown.height(), rgb.data()});
}

} // namespace

TEST(Widget, DrawsThePixelsOfTheRasterSurface) {
    for (const int dpi : {150, 200, 300, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        HexolanWidget w;
        w.setStandAlone(true);
        w.setMode(4);
        w.setData(kMessage);
        w.setResolution(dpi);
        w.control().setSize(w.control().PreferredWidth(), w.control().PreferredHeight());
        w.control().paintBarcode();

        testkit::Host h;
        h.control.setStandAlone(true);
        h.control.setMode(4);
        h.control.setData(kMessage.toStdString());
        h.control.setResolution(static_cast<std::int16_t>(dpi));
        h.paintSized();
        ASSERT_EQ(w.surface().Width(), h.surface.Width());
        EXPECT_EQ(pixels(w.surface().Image()), pixels(h.surface.Image()));

        const testkit::Decoded d = readGrabbed(w);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, kMessage.toStdString());
    }
}

TEST(Widget, RepaintsAsTheControlsGateSays) {
    struct Case {
        bool designer, standAlone;
        const char* property;
        int repaints;
    };
    const Case cases[] = {
        {true, false, "data", 1},       {true, false, "Mode", 1},        {true, false, "bcBarColor", 1},
        {true, false, "Resolution", 1}, {true, false, "standAlone", 0},  {true, false, "userProvidedPattern", 0},
        {true, true, "data", 0},        {true, true, "Mode", 0},         {false, false, "data", 0},
        {false, false, "Mode", 1},      {false, false, "bcBarColor", 0}, {false, true, "Mode", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.designer ? "designer, " : "application, ") + (c.standAlone ? "standAlone, " : "") +
                     c.property);
        HexolanWidget w;
        w.setDesignerHosted(c.designer);
        w.control().Paint(); // the first paint reads UserMode
        w.setStandAlone(c.standAlone);
        const int before = w.surface().refreshes();
        const std::string p = c.property;
        if (p == "data") w.setData(QStringLiteral("CHANGED"));
        if (p == "Mode") w.setMode(5);
        if (p == "bcBarColor") w.setBcBarColor(Qt::darkBlue);
        if (p == "Resolution") w.setResolution(300);
        if (p == "standAlone") w.setStandAlone(!c.standAlone);
        if (p == "userProvidedPattern") w.setUserProvidedPattern(false);
        EXPECT_EQ(w.surface().refreshes() - before, c.repaints);
    }
}

TEST(Widget, ADesignerFormLoadsWithItsProperties) {
    QFile file(QStringLiteral(HEXOLAN_LABEL_UI));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qt::FormLoader loader;
    std::unique_ptr<QWidget> form(loader.load(&file));
    ASSERT_TRUE(form) << loader.errorString().toStdString();
    auto* w = form->findChild<HexolanWidget*>(QStringLiteral("symbol"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->property("Mode").toInt(), 2);
    EXPECT_EQ(w->property("ZipCode").toString(), QStringLiteral("152382802"));
    EXPECT_EQ(w->property("bcBackColor").value<QColor>(), QColor(Qt::white));
    const testkit::Decoded d = readGrabbed(*w);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(d.bytes, "152382802\x1d"
                       "840\x1d"
                       "001\x1d"
                       "PARCEL 1Z00004951 TO 634 ALPHA DR");
    EXPECT_EQ(d.mode, "2");
}

TEST(Widget, SettingsRoundTripThroughQSettings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("form.ini"));
    HexolanWidget a;
    a.setMode(5);
    a.setData(QStringLiteral("SAVED WITH THE FORM \u00e9"));
    a.setResolution(300);
    a.setNumberOfCodes(2);
    a.setPositionOfCode(2);
    a.setProcessTilde(false);
    a.setBcBarColor(QColor(0x12, 0x34, 0x56));
    {
        QSettings settings(path, QSettings::IniFormat);
        a.writeSettings(settings);
    }
    HexolanWidget b;
    QSettings settings(path, QSettings::IniFormat);
    b.readSettings(settings);
    for (const char* name : {"Mode", "data", "Resolution", "NumberOfCodes", "PositionOfCode", "ProcessTilde",
                             "bcBarColor", "ZipCode", "Country"}) {
        EXPECT_EQ(b.property(name), a.property(name)) << name;
    }
}

TEST(Widget, TheDesignerPluginMakesWidgetsThatRepaintInTheDesigner) {
    QPluginLoader plugin(QStringLiteral(HEXOLAN_DESIGNER_PLUGIN));
    QObject* instance = plugin.instance();
    ASSERT_NE(instance, nullptr) << plugin.errorString().toStdString();
    auto* custom = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->name(), QStringLiteral("hexolan::qt::HexolanWidget"));
    EXPECT_TRUE(custom->domXml().contains(QStringLiteral("HELLO WORLD")));
    // The plugin has its own copy of the widget's class, so the widget is reached through
    // its properties, as Designer reaches it.
    std::unique_ptr<QWidget> made(custom->createWidget(nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->metaObject()->className(), "hexolan::qt::HexolanWidget");
    EXPECT_TRUE(made->property("designerHosted").toBool());
    EXPECT_TRUE(made->setProperty("data", QStringLiteral("IN THE DESIGNER")));
    EXPECT_EQ(made->property("data").toString(), QStringLiteral("IN THE DESIGNER"));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
