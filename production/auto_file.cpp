/*
 * Reads and changes a small INI-style file through which the station passes an automatic-mode
 * status and one barcode per port. Parse and Compose turn raw bytes to and from that content,
 * using the locale's codec and the IniFormat dialect; Read and Write add file access on top. Every
 * change is a whole read-change-write done under one process-wide mutex and saved with an atomic
 * file write. TakeBarcodes returns the barcodes and clears them within that same locked step.
 */
#include "production/auto_file.h"

#include <QFile>
#include <QTextCodec>
#include <mutex>

#include "util/ini_format.h"
#include "util/platform.h"
#include "util/tool.h"

namespace AutoFile {

const char* const FileName = "Auto.dat";
const char* const StatusSection = "AutoMode";
const char* const StatusKey = "Status";
const char* const BarcodeSection = "Barcode";
const char* const Running = "RUNNING";
const char* const End = "END";

namespace {

QTextCodec* FileCodec()
{
    // The codec is taken from the locale once, on the first use, and kept for every later read and
    // write.
    static QTextCodec* codec = QTextCodec::codecForLocale();
    return codec;
}

// The document of raw, or false when it is not a clean file of the dialect.
bool ParseDocument(const QByteArray& raw, IniFormat::Document* doc)
{
    if (raw.size() > MaxFileSize)
        return false;
    QTextCodec::ConverterState state;
    const QString text = FileCodec()->toUnicode(raw.constData(), raw.size(), &state);
    // Rejects undecodable bytes, a cut-off trailing sequence and embedded NULs, so a half-written
    // file is never read as content.
    if (state.invalidChars != 0 || state.remainingChars != 0 || text.contains(QChar(0)))
        return false;
    return IniFormat::parse(text, doc);
}

QString Value(const IniFormat::Document& doc, const char* section, const QString& key)
{
    const IniFormat::Section* sec = doc.section(QLatin1String(section));
    const QString* stored = sec ? sec->stored(IniFormat::normalizeKey(key)) : nullptr;
    QString value;
    // A missing section, a missing key or a value that does not unescape all give an empty string.
    if (!stored || !IniFormat::unescapeValue(*stored, &value))
        return QString();
    return value;
}

QByteArray ReadCapped(const QString& path)
{
    QByteArray raw;
    // A failed or oversized read gives empty bytes, which Parse and Compose treat like any other
    // file they cannot use.
    if (!Platform::readFile(path, MaxFileSize, &raw))
        raw.clear();
    return raw;
}

// One read-change-write at a time within the station.
std::mutex& WriteLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

QString AutoModeIni()
{
    return Getfullpath(QString(), QLatin1String(FileName));
}

QString BarcodeKey(int port)
{
    return QStringLiteral("Port%1").arg(port);
}

Contents Parse(const QByteArray& raw)
{
    Contents contents;
    IniFormat::Document doc;
    if (!ParseDocument(raw, &doc))
        return contents;
    contents.status = Value(doc, StatusSection, QLatin1String(StatusKey));
    for (int port = 0; port < Ports; ++port)
        contents.barcodes[size_t(port)] = Value(doc, BarcodeSection, BarcodeKey(port));
    return contents;
}

bool IsStart(const QString& status)
{
    // Any case and anywhere in the text: "Start", "AUTO_START" and "restart" all match.
    return status.toLower().contains(QLatin1String("start"));
}

bool Compose(const QByteArray& raw, const Change& change, QByteArray* result)
{
    IniFormat::Document doc;
    if (!ParseDocument(raw, &doc))
        doc = IniFormat::Document();  // a torn or foreign file is replaced, not kept
    if (change.setStatus) {
        // An unwritable status makes the whole change fail before anything is written.
        if (!IniFormat::isWritableValue(change.status))
            return false;
        doc.set(QLatin1String(StatusSection), IniFormat::normalizeKey(QLatin1String(StatusKey)),
                IniFormat::escapeValue(change.status));
    }
    if (change.clearBarcodes)
        for (int port = 0; port < Ports; ++port)
            doc.set(QLatin1String(BarcodeSection), IniFormat::normalizeKey(BarcodeKey(port)), QString());
    const QString text = IniFormat::serialize(doc);
    // Text the locale codec cannot encode is refused rather than saved with lost characters.
    if (!FileCodec()->canEncode(text))
        return false;
    *result = FileCodec()->fromUnicode(text);
    return true;
}

Contents Read(const QString& path)
{
    return Parse(ReadCapped(path));
}

bool Write(const QString& path, const Change& change)
{
    // The lock spans both the read and the write, so two changes made in this process cannot drop
    // each other's keys.
    std::lock_guard<std::mutex> lock(WriteLock());
    QByteArray content;
    return Compose(ReadCapped(path), change, &content) && Platform::writeFileAtomic(path, content);
}

bool WriteStatus(const QString& path, const QString& status)
{
    Change change;
    change.setStatus = true;
    change.status = status;
    return Write(path, change);
}

bool Init(const QString& path, bool withBarcodes)
{
    Change change;
    change.setStatus = true;
    change.status = QLatin1String(End);
    change.clearBarcodes = withBarcodes;
    return Write(path, change);
}

bool TakeBarcodes(const QString& path, std::array<QString, Ports>* barcodes)
{
    std::lock_guard<std::mutex> lock(WriteLock());
    const QByteArray raw = ReadCapped(path);
    *barcodes = Parse(raw).barcodes;
    Change change;
    change.clearBarcodes = true;
    QByteArray content;
    return Compose(raw, change, &content) && Platform::writeFileAtomic(path, content);
}

bool Remove(const QString& path)
{
    std::lock_guard<std::mutex> lock(WriteLock());
    // True when the file is gone afterwards, including when it was never there.
    return QFile::remove(path) || !QFile::exists(path);
}

}  // namespace AutoFile
