// Saving and restoring the thirteen settings through the host's property bag.
#include "hexolan/hexolan.hpp"

namespace hexolan {

void Hexolan::WriteProperties(host::PropertyBag& bag) const {
    bag.WriteProperty("bcCode", data_);
    bag.WriteProperty("bcStructuredAppendCounter", numberOfCodes_);
    bag.WriteProperty("bcStructuredAppendIndex", positionOfCode_);
    bag.WriteProperty("bcCountry", country_);
    bag.WriteProperty("bcServiceClass", serviceClass_);
    bag.WriteProperty("bcZipCode", zipCode_);
    bag.WriteProperty("bcAutoResize", autoResize_);
    bag.WriteProperty("bcResolution", resolution_);
    bag.WriteProperty("bcProcessTilde", processTilde_);
    bag.WriteProperty("bcMode", mode_);
    bag.WriteProperty("bcStandalone", standAlone_);
    bag.WriteProperty("bcBackColor", static_cast<std::int32_t>(backColor_));
    bag.WriteProperty("bcColor", static_cast<std::int32_t>(barColor_));
}

void Hexolan::ReadProperties(host::PropertyBag& bag) {
    // Each value goes straight into its member: no setter runs, so nothing repaints and the
    // surface keeps its BackColor.
    data_ = host::toText(bag.ReadProperty("bcCode", data_));
    numberOfCodes_ = host::toInt16(bag.ReadProperty("bcStructuredAppendCounter", numberOfCodes_));
    positionOfCode_ = host::toInt16(bag.ReadProperty("bcStructuredAppendIndex", positionOfCode_));
    country_ = host::toText(bag.ReadProperty("bcCountry", country_));
    serviceClass_ = host::toText(bag.ReadProperty("bcServiceClass", serviceClass_));
    zipCode_ = host::toText(bag.ReadProperty("bcZipCode", zipCode_));
    autoResize_ = host::toBool(bag.ReadProperty("bcAutoResize", autoResize_));
    const std::int16_t resolution = host::toInt16(bag.ReadProperty("bcResolution", resolution_));
    if (resolution <= 0) {
        throw Error::invalidArgument("bcResolution " + std::to_string(resolution) + "; it must be above 0");
    }
    resolution_ = resolution;
    processTilde_ = host::toBool(bag.ReadProperty("bcProcessTilde", processTilde_));
    mode_ = host::toInt16(bag.ReadProperty("bcMode", mode_));
    standAlone_ = host::toBool(bag.ReadProperty("bcStandalone", standAlone_));
    // Colours travel as 32-bit integers; 0x00BBGGRR always fits.
    backColor_ = static_cast<Colour>(host::toInt32(bag.ReadProperty("bcBackColor", static_cast<std::int32_t>(backColor_))));
    barColor_ = static_cast<Colour>(host::toInt32(bag.ReadProperty("bcColor", static_cast<std::int32_t>(barColor_))));
    setL(geometry_.nominalWidthMm);
}

} // namespace hexolan
