#include "platform/vcl/ToolkitCharsets.h"

#include <string>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include "text/Charsets.h"

namespace {

// The name the toolkit knows a charset by: Hebrew in logical order is
// converted as ISO-8859-8, whose bytes and characters are the same.
QByteArray ToolkitName(std::string_view charset) {
    if (charset == "ISO-8859-8-I") return QByteArrayLiteral("ISO-8859-8");
    return QByteArray(charset.data(), static_cast<qsizetype>(charset.size()));
}

class ToolkitConverter : public Charsets::Converter {
public:
    bool Knows(std::string_view charset) const override {
        const QByteArray name = ToolkitName(charset);
        return QStringDecoder(name.constData()).isValid() && QStringEncoder(name.constData()).isValid();
    }

    bool ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) const override {
        // The whole text at once: a sequence cut at its end is no character
        // that more bytes would complete.
        QStringDecoder decoder(ToolkitName(charset).constData(), QStringConverter::Flag::Stateless);
        if (!decoder.isValid()) return false;
        QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (decoder.hasError()) {
            // ICU's converters put U+001A for some bytes their charset does
            // not define, and drop a sequence cut at the end: a browser shows
            // U+FFFD for each.
            bool shown = text.contains(QChar(0xFFFD));
            if (bytes.find('\x1A') == std::string_view::npos)
                for (QChar& c : text)
                    if (c == QChar(0x1A)) c = QChar(0xFFFD), shown = true;
            if (!shown) text += QChar(0xFFFD);
        }
        utf8 = text.toStdString();
        return true;
    }

    bool FromUtf8(std::string_view charset, std::string_view utf8, std::string& bytes) const override {
        const QByteArray name = ToolkitName(charset);
        QStringEncoder encoder(name.constData(), QStringConverter::Flag::Stateless);
        if (!encoder.isValid()) return false;
        const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        const QByteArray out = encoder.encode(text);
        if (encoder.hasError()) return false;
        // A converter may put a stand-in for a character its charset lacks
        // without saying so: the bytes must read back to the same text.
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.decode(out) != text || decoder.hasError()) return false;
        bytes.assign(out.constData(), static_cast<size_t>(out.size()));
        return true;
    }
};

}   // namespace

void Platform::UseToolkitCharsets() {
    static const ToolkitConverter converter;
    Charsets::SetConverter(&converter);
}
