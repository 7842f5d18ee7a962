// Build tool: writes a plain configuration file as the lite edition stores it (".inx": every key
// and value encoded, sections plain), so that the repository keeps a readable copy.
#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>
#include <cstdio>

#include "util/ini_format.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The target name must pass IniFormat::isEncodedFile, so a wrong argument order fails here
    // with the usage exit code 2 before any file is read or written.
    if (args.size() != 3 || !IniFormat::isEncodedFile(args[2])) {
        std::fprintf(stderr, "usage: %s PLAIN.ini TARGET.inx\n", argv[0]);
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", qPrintable(args[1]));
        return 1;
    }
    // The same locale codec decodes the input and encodes the output, so both files use one
    // encoding.
    QTextCodec* codec = QTextCodec::codecForLocale();
    bool lossless = false;
    IniFormat::Document plain;
    // A decode that is not lossless is refused as well as a parse failure, so characters the codec
    // cannot represent never reach the encoded copy.
    if (!IniFormat::parse(IniFormat::decodeText(in.readAll(), codec, &lossless), &plain) || !lossless) {
        std::fprintf(stderr, "%s: not a readable configuration\n", qPrintable(args[1]));
        return 1;
    }
    IniFormat::Document encoded;
    for (const IniFormat::Section& section : plain.sections) {
        for (const auto& item : section.items) {
            QString value;
            // Values are stored escaped: each is unescaped, encoded, then escaped again, while
            // keys are encoded and lowered and section names stay plain.
            if (!IniFormat::unescapeValue(item.second, &value)) {
                std::fprintf(stderr, "%s: [%s] %s: value cannot be read\n", qPrintable(args[1]),
                             qPrintable(section.name), qPrintable(item.first));
                return 1;
            }
            encoded.set(section.name, IniFormat::encodeKey(item.first).toLower(),
                        IniFormat::escapeValue(IniFormat::encodeValue(value)));
        }
    }
    QByteArray bytes;
    QFile out(args[2]);
    // A short write or a failed flush counts as a write failure, so the tool exits 1 rather than
    // report success for a partial file.
    if (!IniFormat::encodeText(IniFormat::serialize(encoded), codec, &bytes) || !out.open(QIODevice::WriteOnly) ||
        out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
