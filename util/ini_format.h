// The station's INI dialect as pure text functions: parsing, writing, '%' escaping and the
// encoded ".inx" variant. No files here; util/tool_ini.cpp does the reading and writing.
#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

class QTextCodec;

namespace IniFormat {

// Values are kept as stored (with '%' still doubled), so that rewriting a file never changes a
// value nobody touched, even one that cannot be read.
struct Section {
    QString name;
    QVector<QPair<QString, QString>> items;  // lower-case key, stored value, in file order
    QHash<QString, int> index;               // key -> position in items

    const QString* stored(const QString& lowerKey) const;
};

struct Document {
    QVector<Section> sections;
    QHash<QString, int> index;  // section name -> position in sections

    const Section* section(const QString& name) const;
    // Sets a key (lower case) to a stored value; a new section or key goes at the end.
    void set(const QString& sectionName, const QString& lowerKey, const QString& storedValue);
    // False when there is no such section.
    bool removeSection(const QString& name);
};

// Parses file text (CR LF or LF line ends). A section line names the text between its '[' and its
// last ']'; anything after that ("[A] ; note") is ignored. False when the text is unreadable as a
// whole: a repeated section, a key repeated in one section, a key line before the first section,
// or a line that is neither a section, a key line, a comment nor empty.
bool parse(const QString& text, Document* doc);

// "[section]" CR LF, "key = value" CR LF per key, then one empty line, for each section.
QString serialize(const Document& doc);

// Stored value -> value: "%%" becomes "%"; false when a '%' is not doubled.
bool unescapeValue(const QString& stored, QString* value);
// Value -> stored value: every '%' doubled.
QString escapeValue(const QString& value);

// A value as the station uses it: cut at its first NUL (the records and the device library end a
// text there), and bytes kept from an undecodable file (see decodeText) read as U+FFFD.
QString readableValue(const QString& value);

// File bytes -> text. Bytes the codec cannot decode are kept as the lone surrogates U+DC80..U+DCFF
// (one per byte of 0x80..0xFF), so that encodeText gives them back unchanged. *lossless is false
// when some byte can be neither decoded nor kept (then a rewrite would damage the file).
QString decodeText(const QByteArray& raw, QTextCodec* codec, bool* lossless);
// Text -> file bytes, the kept bytes of decodeText included; false when the codec cannot hold
// some character.
bool encodeText(const QString& text, QTextCodec* codec, QByteArray* raw);

// Keys are compared without surrounding blanks and in lower case.
QString normalizeKey(const QString& key);

// What can be written so that it reads back as written: no line breaks anywhere, and a
// (normalized) key that is not empty, holds no separator and does not look like a comment or a
// section.
bool isWritableSection(const QString& name);
bool isWritableKey(const QString& key);
bool isWritableValue(const QString& value);

// The encoded variant, used when a file's name contains ".inx".
bool isEncodedFile(const QString& path);
// Key -> lower case -> UTF-8 -> Base64 -> '=' to '$' (the INI layer then lower-cases it).
QString encodeKey(const QString& key);
// Value -> '%' doubled -> UTF-8 -> Base64 -> '=' to '$'.
QString encodeValue(const QString& value);
// Reverse of encodeValue; false when the text is not Base64 of UTF-8 or holds a lone '%'.
bool decodeValue(const QString& stored, QString* value);

}  // namespace IniFormat
