#pragma once
// Lists of texts as the kit keeps and stores them: one entry per line, lines broken at NUL, CR,
// LF and U+2028 (CR LF counts once), and files of UTF-16 little-endian text behind a byte-order
// mark, so that every Chinese character survives whatever the system code page.
#include <QString>
#include <QStringList>

namespace qwt::kit {

// Splits a list text into its lines; a final break adds no empty line.
QStringList SplitListText(const QString& text);
// Every entry followed by CR LF.
QString JoinListText(const QStringList& lines);

// FF FE, then the joined text in UTF-16 little-endian.
QByteArray EncodeListUtf16(const QStringList& lines);
// Reads UTF-16 little-endian (an odd last byte dropped) and splits it; a byte-order mark is not
// taken away, as the stored lists never rely on it being read back as a mark.
QStringList DecodeListUtf16(const QByteArray& bytes);

// Writes the list as a 0600 file; false (and the file untouched) when it cannot be written.
bool SaveListToFile(const QStringList& lines, const QString& path);
// Reads a list file of at most maxBytes; false when missing, unreadable or larger.
bool LoadListFromFile(const QString& path, QStringList& out, qint64 maxBytes = 16 * 1024 * 1024);

// Upper case for matching in the way the search texts compare: only the Latin letters a-z change.
QString AsciiUpper(const QString& s);

}  // namespace qwt::kit
