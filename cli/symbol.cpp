// One symbol: settings onto a control, then out to a file.
#include "cli.hpp"

namespace hexolan::cli {

ControlSettings withOverrides(ControlSettings base, const Overrides& o, bool fromSettingsFile) {
    if (!fromSettingsFile) {
        if (!o.carrierGiven()) base.mode = 4;
        if (o.mode && (*o.mode == 2 || *o.mode == 3) && !o.zip) base.zip.clear();
    }
    if (o.data) base.data = *o.data;
    if (o.mode) base.mode = *o.mode;
    if (o.zip) base.zip = *o.zip;
    if (o.country) base.country = *o.country;
    if (o.service) base.service = *o.service;
    if (o.codes) base.codes = *o.codes;
    if (o.position) base.position = *o.position;
    return base;
}

void Canvas::apply(const ControlSettings& settings) {
    control.setStandAlone(true); // a command line has no designer to repaint
    control.setResolution(settings.dpi);
    control.setMode(settings.mode);
    control.setZipCode(settings.zip);
    control.setCountry(settings.country);
    control.setServiceClass(settings.service);
    control.setData(settings.data);
    control.setNumberOfCodes(settings.codes);
    control.setPositionOfCode(settings.position);
    control.setProcessTilde(settings.tilde);
    control.setAutoResize(settings.autoResize);
    if (settings.fg) control.setBcBarColor(*settings.fg);
    if (settings.bg) control.setBcBackColor(*settings.bg);
    control.setStandAlone(settings.standAlone);
    control.setSize(control.PreferredWidth(), control.PreferredHeight());
}

ControlSettings Canvas::read() {
    ControlSettings s;
    s.data = control.data();
    s.mode = control.Mode();
    s.zip = control.ZipCode();
    s.country = control.Country();
    s.service = control.ServiceClass();
    s.codes = control.NumberOfCodes();
    s.position = control.PositionOfCode();
    s.dpi = control.Resolution();
    s.tilde = control.ProcessTilde();
    s.autoResize = control.AutoResize();
    s.standAlone = control.standAlone();
    return s;
}

void writeSymbol(Canvas& canvas, const std::string& stem, Format format) {
    if (format == Format::Bmp) return canvas.control.writeBMP(stem);
    canvas.control.paintBarcode();
    host::writeFileAtomically(stem + ".png", encodePng(canvas.surface.Image()));
}

} // namespace hexolan::cli
