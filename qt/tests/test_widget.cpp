// SPDX-License-Identifier: MIT
// The widget under Qt's offscreen platform: its pixels against the raster surface's, what a
// reader makes of it, the repaint gate, a Designer form and the QSettings round trip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QMessageBox>
#include <QPluginLoader>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <string>
#include <utility>
#include <vector>

#include "fakes.hpp"
#include "hexolan/qt/form_loader.hpp"
#include "hexolan/qt/hexolan_widget.hpp"
#include "reader.hpp"

using namespace hexolan;
using hexolan::qt::HexolanWidget;

namespace {

// Holds no tilde and only ISO-8859-1 characters, so it is accepted with ProcessTilde on and the
// decoded bytes can be compared with it directly.
const QString kMessage = QStringLiteral("WIDGET 1Z00004951 TO 634 ALPHA DR");

// Gives both surfaces' images the same form, so that a single comparison covers every pixel.
std::vector<Colour> pixels(const host::ImageView& image) { return testkit::pixelsOf(image); }

// The widget as the screen shows it: its own paint event, grabbed.
testkit::Decoded readGrabbed(HexolanWidget& w) {
    // Fits the widget to its symbol, using the size that follows from the settings at this moment.
    // Properties therefore have to be set before this helper is called.
    w.resize(w.preferredWidth(), w.preferredHeight());
    // grab() runs paintEvent even though the widget is not shown. An error text drawn on the face
    // would be part of this image too, so a failed paint does not pass for a readable symbol.
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<Colour> rgb;
    // Collects the pixels row by row from the top, converted to the library's colour order, which
    // has red in the lowest byte.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) rgb.push_back(qt::fromQRgb(shown.pixel(x, y)));
    // Only a pointer into rgb is passed, so the vector has to stay alive until decode returns.
    return testkit::decode({shown.width(), shown.height(), rgb.data()});
}

// The errors a widget reported through errorOccurred.
struct Reported {
    // Number and text in the order of arrival, so a test can check how many errors came as well as
    // which.
    std::vector<std::pair<int, std::string>> errors;
    // The lambda captures this and there is no receiver object that would end the connection. A
    // Reported must therefore stay in place for as long as the widget can emit. Being connected
    // also keeps the widget from opening message boxes for its reported errors.
    void listenTo(HexolanWidget& w) {
        QObject::connect(&w, &HexolanWidget::errorOccurred,
                         [this](int number, const QString& text) { errors.emplace_back(number, text.toStdString()); });
    }
};

// Runs the pending events and returns the texts of the message boxes they showed, each
// closed as soon as it is up.
std::vector<std::string> messageBoxesShown() {
    std::vector<std::string> texts;
    QTimer closer;
    // A box opened from the event loop blocks in a nested loop of its own. The timer keeps firing
    // inside that loop, which is how the box gets closed and the outer loop below goes on.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // The visibility test skips a box that has already been closed but not yet destroyed,
            // so its text is not recorded twice.
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                texts.push_back(box->text().toStdString());
                box->done(QMessageBox::Ok);
            }
        }
    });
    // The timer has to run before events are processed. Without it the first box would wait for a
    // user and the test would hang.
    closer.start(5);
    // Several short rounds give the queued call time to open its box and the timer time to close
    // it. When no box is due, the rounds simply end and the result is empty.
    for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return texts;
}

} // namespace

TEST(Widget, DrawsThePixelsOfTheRasterSurface) {
    // Each resolution gives a symbol of another size, so the drawing rules are compared at four
    // scales.
    for (const int dpi : {150, 200, 300, 600}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        HexolanWidget w;
        // Standing alone keeps the setters from repainting, so the explicit calls below do the
        // drawing that is compared.
        w.setStandAlone(true);
        w.setMode(4);
        w.setData(kMessage);
        w.setResolution(dpi);
        // Sizes and paints through the control directly, without the widget's paint event, so the
        // first comparison concerns the surface alone.
        w.control().setSize(w.control().PreferredWidth(), w.control().PreferredHeight());
        w.control().paintBarcode();

        // The same settings go to a control drawing on the raster surface, whose pixels are the
        // reference.
        testkit::Host h;
        h.control.setStandAlone(true);
        h.control.setMode(4);
        h.control.setData(kMessage.toStdString());
        h.control.setResolution(static_cast<std::int16_t>(dpi));
        h.paintSized();
        // A wrong width ends the test here with a short message, before two pixel lists of
        // different shape are compared.
        ASSERT_EQ(w.surface().Width(), h.surface.Width());
        EXPECT_EQ(pixels(w.surface().Image()), pixels(h.surface.Image()));

        // The second half goes through the paint event, so it also covers the copy from the
        // surface to the widget and the conversion of colours.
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
    // The rows show the rule. In the designer, data, Mode, bar colour and Resolution each repaint
    // once, while the two switches do not. In an application Mode repaints, but data and bar
    // colour do not. Once standAlone is on, neither data nor Mode repaints in the designer, nor
    // Mode in an application.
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
        // The designer flag must be set before this paint, because the control learns here whether
        // it is in user mode.
        w.control().Paint(); // the first paint reads UserMode
        w.setStandAlone(c.standAlone);
        // Taken after the setup, so that only refreshes caused by the single property write below
        // are counted.
        const int before = w.surface().refreshes();
        const std::string p = c.property;
        if (p == "data") w.setData(QStringLiteral("CHANGED"));
        if (p == "Mode") w.setMode(5);
        if (p == "bcBarColor") w.setBcBarColor(Qt::darkBlue);
        if (p == "Resolution") w.setResolution(300);
        // Writes the opposite value, so the expected zero is not merely the result of writing the
        // same value again.
        if (p == "standAlone") w.setStandAlone(!c.standAlone);
        if (p == "userProvidedPattern") w.setUserProvidedPattern(false);
        EXPECT_EQ(w.surface().refreshes() - before, c.repaints);
    }
}

TEST(Widget, ADesignerFormLoadsWithItsProperties) {
    QFile file(QStringLiteral(HEXOLAN_LABEL_UI));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qt::FormLoader loader;
    // The returned form has no parent, so the unique_ptr owns it and deletes the widget along with
    // it. A failed load gives null, which the assertion below reports with the loader's text.
    std::unique_ptr<QWidget> form(loader.load(&file));
    ASSERT_TRUE(form) << loader.errorString().toStdString();
    // The lookup works by object name, which the loader's createWidget passes on to the widget it
    // makes.
    auto* w = form->findChild<HexolanWidget*>(QStringLiteral("symbol"));
    ASSERT_NE(w, nullptr);
    // The values are read through Qt's property system, the same way the form set them.
    EXPECT_EQ(w->property("Mode").toInt(), 2);
    EXPECT_EQ(w->property("ZipCode").toString(), QStringLiteral("152382802"));
    EXPECT_EQ(w->property("bcBackColor").value<QColor>(), QColor(Qt::white));
    const testkit::Decoded d = readGrabbed(*w);
    ASSERT_TRUE(d.valid) << d.error;
    // Postal code, country, service class and message, separated by the group separator, character
    // 29. The literal is split because a hexadecimal escape takes every hex digit that follows:
    // "\x1d840" would be read as one escape and not as the separator and "840".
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
    // The "é" lies beyond ASCII but within ISO-8859-1, so the round trip also shows that such a
    // character keeps its value.
    a.setData(QStringLiteral("SAVED WITH THE FORM \u00e9"));
    a.setResolution(300);
    // The count is raised to 2 before position 2 is chosen, so the position lies within the count.
    a.setNumberOfCodes(2);
    a.setPositionOfCode(2);
    a.setProcessTilde(false);
    a.setBcBarColor(QColor(0x12, 0x34, 0x56));
    a.setEncoder(QStringLiteral("shortest"));
    {
        // The inner scope ends this QSettings before the second one opens the same path. Its
        // destructor writes pending changes to the file.
        QSettings settings(path, QSettings::IniFormat);
        a.writeSettings(settings);
    }
    HexolanWidget b;
    QSettings settings(path, QSettings::IniFormat);
    b.readSettings(settings);
    // ZipCode and Country were not set on the first widget, so for them the comparison covers
    // values saved from the defaults. The others were given values above.
    for (const char* name : {"Mode", "data", "Resolution", "NumberOfCodes", "PositionOfCode", "ProcessTilde",
                             "bcBarColor", "ZipCode", "Country", "Encoder"}) {
        EXPECT_EQ(b.property(name), a.property(name)) << name;
    }
}

TEST(Widget, ABlackBackgroundSurvivesQSettings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("form.ini"));
    struct Case {
        const char* note;
        QColor background; // invalid: never set
        QColor restored;
    };
    // Black is the colour value 0, which could be confused with a colour that was not stored. The
    // last row covers the case with no colour set, where the surface's default 0xFFFFFF is
    // expected back.
    const Case cases[] = {
        {"black", QColor(0, 0, 0), QColor(0, 0, 0)},
        {"a colour", QColor(0x20, 0x40, 0x60), QColor(0x20, 0x40, 0x60)},
        {"never set: the white the widget shows", QColor(), QColor(0xFF, 0xFF, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        HexolanWidget a;
        if (c.background.isValid()) {
            // White bars differ from both backgrounds set here, so mixing up the two colours on
            // the way through the settings would show.
            a.setBcBarColor(QColor(0xFF, 0xFF, 0xFF));
            a.setBcBackColor(c.background);
        }
        {
            QSettings settings(path, QSettings::IniFormat);
            // The cases share one file. Clearing it keeps a colour saved by an earlier case from
            // being read back in this one.
            settings.clear();
            a.writeSettings(settings);
        }
        HexolanWidget b;
        QSettings settings(path, QSettings::IniFormat);
        b.readSettings(settings);
        EXPECT_EQ(b.bcBackColor(), c.restored);
        EXPECT_EQ(b.bcBarColor(), a.bcBarColor());
    }
}

TEST(Widget, TheDesignerPluginMakesWidgetsThatRepaintInTheDesigner) {
    QPluginLoader plugin(QStringLiteral(HEXOLAN_DESIGNER_PLUGIN));
    // Loads the library if needed. A null result means the load failed, and the loader's error
    // text says why.
    QObject* instance = plugin.instance();
    ASSERT_NE(instance, nullptr) << plugin.errorString().toStdString();
    // The cast asks the plugin object for Designer's interface through Qt's meta-object system and
    // gives null if the plugin does not offer it.
    auto* custom = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->name(), QStringLiteral("hexolan::qt::HexolanWidget"));
    EXPECT_TRUE(custom->domXml().contains(QStringLiteral("HELLO WORLD")));
    // The code Designer's forms generate includes the header where Hexolan installs it.
    EXPECT_EQ(custom->includeFile(), QStringLiteral("hexolan/qt/hexolan_widget.hpp"));
    // The plugin may have its own copy of the widget's class (a static widget library), so the
    // widget is reached through its properties, as Designer reaches it.
    std::unique_ptr<QWidget> made(custom->createWidget(nullptr));
    ASSERT_NE(made, nullptr);
    // Compares the class name as text, since the plugin's copy of the class may be a different one
    // from the copy linked into this test.
    EXPECT_STREQ(made->metaObject()->className(), "hexolan::qt::HexolanWidget");
    // The flag comes from the plugin alone, as the test does not set it.
    EXPECT_TRUE(made->property("designerHosted").toBool());
    // setProperty says only that the property exists and took the type, not that the setter
    // accepted the value, so the value is read back as well.
    EXPECT_TRUE(made->setProperty("data", QStringLiteral("IN THE DESIGNER")));
    EXPECT_EQ(made->property("data").toString(), QStringLiteral("IN THE DESIGNER"));
}

// Values the control refuses, written as Qt writes properties: the widget keeps the value it
// had, reports the error, and the application goes on drawing readable symbols.
TEST(Widget, RefusedPropertiesAreReportedAndTheApplicationGoesOn) {
    struct Case {
        const char* note;
        const char* property;
        QVariant value;
        int number;
        std::string description;
        QVariant kept;
    };
    // Positions in the messages count characters from 1. In "1Z00004951~029UPSN" ten characters
    // precede the tilde, so it is at 11. In the text that starts with U+0416 the tilde is at 2,
    // although that letter takes two bytes in UTF-8. The kept values 200, 0 and 1 are the defaults
    // of properties the test leaves alone; Mode 4 and the data are set in the loop.
    const Case cases[] = {
        {.note = "an encoder of no name",
         .property = "Encoder",
         .value = QStringLiteral("fewest"),
         .number = 5,
         .description = "Invalid procedure call or argument: Encoder \"fewest\" is not rules or shortest",
         .kept = QString()},
        {.note = "the group separator typed without its d",
         .property = "data",
         .value = QStringLiteral("1Z00004951~029UPSN"),
         .number = 5,
         .description = "Invalid procedure call or argument: \"~029\" at character 11 is not an escape: the group "
                        "separator is ~d029; ~~ is a tilde; ProcessTilde false takes ~ literally",
         .kept = kMessage},
        {.note = "a tilde before a letter, after text beyond ISO-8859-1",
         .property = "data",
         .value = QStringLiteral("\u0416~x"),
         .number = 5,
         .description = "Invalid procedure call or argument: \"~x\" at character 2 is not an escape: ~dNNN is the "
                        "character of code NNN (000 to 255); ~~ is a tilde; ProcessTilde false takes ~ literally",
         .kept = kMessage},
        {.note = "Resolution 0",
         .property = "Resolution",
         .value = 0,
         .number = 5,
         .description = "Invalid procedure call or argument: Resolution 0 dpi; it must be above 0",
         .kept = 200},
        {.note = "Resolution -1",
         .property = "Resolution",
         .value = -1,
         .number = 5,
         .description = "Invalid procedure call or argument: Resolution -1 dpi; it must be above 0",
         .kept = 200},
        {.note = "Resolution beyond 16 bits",
         .property = "Resolution",
         .value = 40000,
         .number = 6,
         .description = "Overflow: 40000 does not fit 16 bits",
         .kept = 200},
        {.note = "Mode beyond 16 bits, once clamped to 32767",
         .property = "Mode",
         .value = 70000,
         .number = 6,
         .description = "Overflow: 70000 does not fit 16 bits",
         .kept = 4},
        {.note = "NumberOfCodes below 16 bits",
         .property = "NumberOfCodes",
         .value = -40000,
         .number = 6,
         .description = "Overflow: -40000 does not fit 16 bits",
         .kept = 0},
        {.note = "PositionOfCode at the top of 32 bits",
         .property = "PositionOfCode",
         .value = 2147483647,
         .number = 6,
         .description = "Overflow: 2147483647 does not fit 16 bits",
         .kept = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        HexolanWidget w;
        Reported reported;
        // Connected before the first setter, so an error from the setup itself would also appear
        // in the list and fail the comparison.
        reported.listenTo(w);
        w.setMode(4);
        w.setData(kMessage);
        // True even for a refused value: Qt reports that the property was found and written, while
        // the refusal travels through errorOccurred.
        EXPECT_TRUE(w.setProperty(c.property, c.value));
        // The whole list is compared, so a second report of the same refusal would fail as well.
        EXPECT_EQ(reported.errors, (std::vector<std::pair<int, std::string>>{{c.number, c.description}}));
        EXPECT_EQ(w.property(c.property), c.kept);
        EXPECT_EQ(messageBoxesShown(), std::vector<std::string>{}) << "the host that listens is told, nothing else";
        // Decoding the symbol shows that the refusal left the control in a state that still draws,
        // not just that the getter returns the old value.
        const testkit::Decoded d = readGrabbed(w);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, kMessage.toStdString());
    }
}

// A form made in Designer, or by hand, with a value the control refuses: the form loads, the
// host hears of the value while it loads, and the widget draws with the value it had.
TEST(Widget, AFormWithARefusedValueLoadsAndReportsIt) {
    struct Case {
        const char* note;
        const char* property;
        std::string description;
    };
    const Case cases[] = {
        {.note = "Resolution 0",
         .property = "<property name=\"Resolution\"><number>0</number></property>",
         .description = "Invalid procedure call or argument: Resolution 0 dpi; it must be above 0"},
        {.note = "Resolution -1",
         .property = "<property name=\"Resolution\"><number>-1</number></property>",
         .description = "Invalid procedure call or argument: Resolution -1 dpi; it must be above 0"},
        {.note = "Resolution 40000",
         .property = "<property name=\"Resolution\"><number>40000</number></property>",
         .description = "Overflow: 40000 does not fit 16 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // The markup stops inside the custom widget, so that the property under test can be added
        // to it before the closing tags.
        QByteArray ui = QByteArrayLiteral(R"(<ui version="4.0"><class>Form</class>
 <widget class="QWidget" name="Form">
  <widget class="hexolan::qt::HexolanWidget" name="symbol">
   <property name="Mode"><number>4</number></property>
   <property name="data"><string>FROM A FORM</string></property>
   )");
        ui += c.property;
        ui += QByteArrayLiteral("\n  </widget>\n </widget>\n</ui>\n");
        // The buffer reads from ui itself and not from a copy, so the text is completed first and
        // must outlive the load.
        QBuffer buffer(&ui);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // Declared before the form, so it is destroyed after it and the connected lambda does not
        // outlive its target.
        Reported reported;
        qt::FormLoader loader;
        // The loader runs this inside createWidget, before it sets any property. A connection made
        // after load() returned would miss the refusal.
        loader.setWidgetPreparer([&](HexolanWidget& w) { reported.listenTo(w); });
        std::unique_ptr<QWidget> form(loader.load(&buffer));
        ASSERT_TRUE(form) << loader.errorString().toStdString();
        auto* w = form->findChild<HexolanWidget*>(QStringLiteral("symbol"));
        ASSERT_NE(w, nullptr);
        // The expected number follows from the text: rfind from position 0 matches only at the
        // start, so a description beginning with "Overflow" expects 6 and any other expects 5.
        EXPECT_EQ(reported.errors, (std::vector<std::pair<int, std::string>>{
                                       {c.description.rfind("Overflow", 0) == 0 ? 6 : 5, c.description}}));
        // The resolution stays at its default, because the refused value was the only one the form
        // gave for it.
        EXPECT_EQ(w->resolution(), 200);
        EXPECT_EQ(w->mode(), 4) << "the properties before and after the refused one are set";
        const testkit::Decoded d = readGrabbed(*w);
        ASSERT_TRUE(d.valid) << d.error;
        EXPECT_EQ(d.bytes, "FROM A FORM");
    }
}

// Where no one listens, as in Designer, the error is a message box once the event loop runs:
// never a dialog inside the property write itself. A host can turn the boxes off.
TEST(Widget, AnErrorNoOneListensToIsAMessageBoxUnlessTurnedOff) {
    struct Case {
        const char* note;
        bool showMessages;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {.note = "messages on",
         .showMessages = true,
         .boxes = {"Error 5: Invalid procedure call or argument: Resolution 0 dpi; it must be above 0"}},
        {.note = "messages off", .showMessages = false, .boxes = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        HexolanWidget w;
        w.setDesignerHosted(true);
        // Set before the failing write, because report() checks the switch at the moment of
        // failure and not when the box would open.
        w.setShowMessages(c.showMessages);
        EXPECT_TRUE(w.setProperty("Resolution", 0));
        // At this point the call that opens the box is only queued. A dialog opened directly would
        // have blocked inside the line above.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog inside the write";
        // Now the event loop runs, so a queued box opens and its text is collected. With messages
        // off nothing was queued and the list stays empty.
        EXPECT_EQ(messageBoxesShown(), c.boxes);
        EXPECT_EQ(w.resolution(), 200);
    }
}

TEST(Widget, APaintErrorIsReportedOnceAndShownOnTheFace) {
    HexolanWidget w;
    Reported reported;
    reported.listenTo(w);
    w.setMode(9); // stored; it fails when drawn
    w.resize(200, 200);
    // Two paints of the same faulty state. The first changes the paint error from empty to the
    // text and reports it; the second finds the same text and stays silent.
    w.grab();
    w.grab();
    const std::string text = "Invalid procedure call or argument: Mode 9; Mode must be 2 to 6";
    EXPECT_EQ(reported.errors, (std::vector<std::pair<int, std::string>>{{5, text}}));
    // The text remains available after the second paint, since only a paint that succeeds clears
    // it.
    EXPECT_EQ(w.paintError().toStdString(), text);
    w.setMode(4);
    // Changing the mode does not clear the error by itself. It goes away with this successful
    // paint, which adds no report.
    w.grab();
    EXPECT_TRUE(w.paintError().isEmpty());
    EXPECT_EQ(reported.errors.size(), 1u);
}

// Text ISO-8859-1 cannot hold, in any of the four text properties, is carried as it is (the
// control's texts become UTF-8), never turned into "?".
// Taken literally a "~" is any text; escapes are turned on only over data they read.
TEST(Widget, TurningTildesOnOverMalformedEscapesIsRefused) {
    HexolanWidget w;
    Reported reported;
    reported.listenTo(w);
    w.setMode(4);
    // Tildes must be literal before the data is set, otherwise "A~xB" would be refused at once and
    // the later switch would have nothing to refuse.
    w.setProcessTilde(false);
    w.setData(QStringLiteral("A~xB"));
    // This write fails over the data already stored. The tilde is the second character of "A~xB",
    // hence position 2 in the message.
    w.setProcessTilde(true);
    EXPECT_EQ(reported.errors,
              (std::vector<std::pair<int, std::string>>{
                  {5, "Invalid procedure call or argument: \"~x\" at character 2 is not an escape: ~dNNN is the "
                      "character of code NNN (000 to 255); ~~ is a tilde; ProcessTilde false takes ~ literally"}}));
    EXPECT_FALSE(w.processTilde());
    const testkit::Decoded d = readGrabbed(w);
    ASSERT_TRUE(d.valid) << d.error;
    // The tilde arrives in the symbol unchanged, so the refused switch had no effect on the
    // drawing either.
    EXPECT_EQ(d.bytes, "A~xB");
}

TEST(Widget, TextsBeyondLatin1AreKeptInEveryField) {
    struct Case {
        const char* note;
        const char* property;
        QString value;
    };
    const Case cases[] = {
        {.note = "ZipCode", .property = "ZipCode", .value = QStringLiteral("AB\u4eac")},
        {.note = "Country", .property = "Country", .value = QStringLiteral("\u0416")},
        {.note = "ServiceClass", .property = "ServiceClass", .value = QStringLiteral("\u20ac")},
        {.note = "data",
         .property = "data",
         .value = QStringLiteral("\u0414\u043e\u0441\u0442\u0430\u0432\u043a\u0430")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        HexolanWidget w;
        Reported reported;
        reported.listenTo(w);
        // "Café" fits ISO-8859-1 but has different bytes in UTF-8, so it would come back damaged
        // if a change of encoding did not rewrite it. In the data case it is replaced by the
        // case's own value.
        w.setData(QStringLiteral("Caf\u00e9"));
        ASSERT_TRUE(w.setProperty(c.property, c.value));
        EXPECT_EQ(w.property(c.property).toString(), c.value);
        // One field beyond ISO-8859-1 is enough to switch the encoding for all four.
        EXPECT_TRUE(w.control().Unicode());
        // The other fields keep their texts through the change, and again on the way back.
        if (std::string(c.property) != "data") {
            EXPECT_EQ(w.data(), QStringLiteral("Caf\u00e9"));
        }
        // "B1050" is the default postal code, which must also survive when another field forces
        // the change of encoding.
        EXPECT_EQ(w.zipCode(), std::string(c.property) == "ZipCode" ? c.value : QStringLiteral("B1050"));
        // Replaces the only text that needed UTF-8, so this write takes the path that converts all
        // four fields back.
        ASSERT_TRUE(w.setProperty(c.property, QStringLiteral("001")));
        EXPECT_FALSE(w.control().Unicode()) << "all four fit ISO-8859-1 again";
        if (std::string(c.property) != "data") {
            EXPECT_EQ(w.data(), QStringLiteral("Caf\u00e9"));
        }
        // Checked after both changes: neither direction may report an error.
        EXPECT_EQ(reported.errors, (std::vector<std::pair<int, std::string>>{}));
    }
    // A symbol draws such a text, and a reader reads it back.
    HexolanWidget w;
    w.setMode(4);
    w.setServiceClass(QStringLiteral("\u20ac")); // not drawn in mode 4, but it makes the texts UTF-8
    // The flag is already on from the line above, so this write goes through the branch that
    // stores a single field.
    w.setData(QStringLiteral("Caf\u00e9 \u20ac"));
    const testkit::Decoded d = readGrabbed(w);
    ASSERT_TRUE(d.valid) << d.error;
    EXPECT_EQ(QString::fromUtf8(d.text.c_str()), QStringLiteral("Caf\u00e9 \u20ac"));
}

TEST(Widget, SavingTheSurfaceWritesOneExtensionAndReportsFailures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* note;
        QString chosen;  // as the file dialog returns it
        QString written; // the file that appears, empty for none
        int number;
        std::string description;
    };
    // The first three cases show how the name is formed: an extension in either case is replaced
    // by a single ".bmp", and a missing one is added. The last expects error 76 and no file.
    const Case cases[] = {
        {.note = "a name the dialog gave .bmp",
         .chosen = dir.filePath(QStringLiteral("label.bmp")),
         .written = dir.filePath(QStringLiteral("label.bmp")),
         .number = 0,
         .description = ""},
        {.note = "in capitals",
         .chosen = dir.filePath(QStringLiteral("LABEL.BMP")),
         .written = dir.filePath(QStringLiteral("LABEL.bmp")),
         .number = 0,
         .description = ""},
        {.note = "without an extension",
         .chosen = dir.filePath(QStringLiteral("plain")),
         .written = dir.filePath(QStringLiteral("plain.bmp")),
         .number = 0,
         .description = ""},
        {.note = "a directory that is not there",
         .chosen = dir.filePath(QStringLiteral("missing/x.bmp")),
         .written = QString(),
         .number = 76,
         .description = "Path not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        HexolanWidget w;
        Reported reported;
        reported.listenTo(w);
        w.resize(w.preferredWidth(), w.preferredHeight());
        ::testing::internal::CaptureStderr();
        // The returned number is checked here and the reported one below, because saveToBMP passes
        // the failure on in both ways.
        EXPECT_EQ(w.saveSurfaceAs(c.chosen), c.number);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a host's errors never go to standard error";
        if (c.number == 0) {
            EXPECT_EQ(reported.errors, (std::vector<std::pair<int, std::string>>{}));
            QFile file(c.written);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // A bitmap file begins with the letters "BM", so the file holds a picture and is not
            // just an empty one with the right name.
            EXPECT_TRUE(file.read(2) == "BM");
            // Guards against the extension being added twice, as in "label.bmp.bmp".
            EXPECT_FALSE(QFile::exists(c.written + QStringLiteral(".bmp")));
        } else {
            EXPECT_EQ(reported.errors, (std::vector<std::pair<int, std::string>>{{c.number, c.description}}));
        }
    }
}

int main(int argc, char** argv) {
    // Lets the tests run without a display, while a platform already chosen in the environment is
    // kept. It has to come before QApplication is built, which reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets cannot be created without an application object, so it is built before the tests run
    // and lives until they have finished.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
