// The charsets the text library does not convert itself (ISO-8859-2, KOI8-R,
// Shift_JIS ...) converted by the toolkit's converters (QStringDecoder,
// QStringEncoder; ICU's converters where the toolkit is built with it).
#pragma once

namespace Platform {
// Registers the toolkit's converters with the text library (text/Charsets.h);
// StartToolkit does it. Once is enough; more calls change nothing.
void UseToolkitCharsets();
}   // namespace Platform
