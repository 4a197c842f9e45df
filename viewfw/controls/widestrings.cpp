/*
 * Converts between a list of text lines and UTF-16 little-endian files. Saving joins the lines,
 * encodes them and hands the bytes to the private-file writer; loading checks the size, decodes
 * and splits. AsciiUpper stands apart.
 */
#include "viewfw/controls/widestrings.h"

#include <QFile>

#include <string_view>

#include "kernel/rtl/files.h"

namespace qwt::kit {

// Walks the text once. Each pass takes the run up to the next break and then steps over that
// break, so "a\r\n\r\nb" gives "a", an empty line and "b"; text behind a NUL is dropped.
QStringList SplitListText(const QString& text) {
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n) {
            const QChar c = text.at(i);
            if (c == QChar(0) || c == u'\r' || c == u'\n' || c == QChar(0x2028)) break;
            ++i;
        }
        out.append(text.mid(start, i - start));
        if (i < n && text.at(i) == QChar(0)) break;  // a terminator ends the text
        // One CR, then one LF, then one line separator, so that CR LF is one break.
        if (i < n && text.at(i) == u'\r') ++i;
        if (i < n && text.at(i) == u'\n') ++i;
        if (i < n && text.at(i) == QChar(0x2028)) ++i;
    }
    return out;
}

QString JoinListText(const QStringList& lines) {
    QString out;
    for (const QString& l : lines) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

QByteArray EncodeListUtf16(const QStringList& lines) {
    const QString text = JoinListText(lines);
    QByteArray out;
    out.reserve(2 + text.size() * 2);
    out.append('\xFF');
    out.append('\xFE');
    for (QChar c : text) {
        // Low byte first: U+4E2D goes out as 2D 4E.
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

QStringList DecodeListUtf16(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() / 2);
    // The i + 1 test stops before a lone last byte and makes empty input give no lines.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return SplitListText(text);
}

bool SaveListToFile(const QStringList& lines, const QString& path) {
    // Synced and renamed into place with its folder synced after, as every file the program writes.
    const QByteArray bytes = EncodeListUtf16(lines);
    return qwt::SavePrivateFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), bytes.size()));
}

bool LoadListFromFile(const QString& path, QStringList& out, qint64 maxBytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Checked before anything is read, so a refused file leaves out unchanged.
    if (f.size() > maxBytes) return false;
    out = DecodeListUtf16(f.readAll());
    return true;
}

QString AsciiUpper(const QString& s) {
    QString out = s;
    // The letters lie 32 apart, a (97) to A (65); accented letters stay as they are.
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return out;
}

}  // namespace qwt::kit
