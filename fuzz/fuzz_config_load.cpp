// A configuration file of any content loaded the way the configuration tab loads it (the sections
// read at once, every record field set from its text), then checked: nothing crashes, every field
// reads back as the same text after a second store, and no text field holds a NUL.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/config_file.h"
#include "config/config_layout.h"
#include "config/config_rules.h"
#include "device/middle_struct.h"
#include "fuzz_check.h"
#include "util/ini_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString plain = dir.filePath(QStringLiteral("Line1.ini"));
    static const QString encoded = dir.filePath(QStringLiteral("Line1.inx"));
    // A first byte 'X' makes the rest an encoded (.inx) file.
    const bool useEncoded = size > 0 && data[0] == 'X';
    const QString file = useEncoded ? encoded : plain;
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        const int skip = useEncoded ? 1 : 0;
        out.write(reinterpret_cast<const char*>(data) + skip, qint64(size) - skip);
    }
    IniStore::clearCache();

    QStringList keys;
    for (int i = 0; i < ConfigFieldCount; ++i)
        keys << QLatin1String(ConfigField(i).name);
    const QHash<QString, QString> values = IniReadSection(QStringLiteral("ProductionConfig"), file, keys);
    IniFileUnreadable(file);

    PRODUCTIONCONFIG config{};
    QVector<QString> texts(ConfigItemCount);
    for (int i = 0; i < ConfigFieldCount; ++i) {
        const QString name = QString::fromLatin1(ConfigField(i).name).toLower();
        const QString def = i < CONFIGLAYOUT.size() ? CONFIGLAYOUT[i].DEFAULT : QString();
        ConfigField_Load(config, i, values.value(name, def), QStringLiteral("fuzz"));
        const QString text = ConfigField_ToText(config, i);
        FUZZ_CHECK(!text.contains(QChar(0)));
        PRODUCTIONCONFIG again{};
        ConfigField_FromText(again, i, text);
        FUZZ_CHECK(ConfigField_ToText(again, i) == text);
        if (i < texts.size())
            texts[i] = text;
    }
    CheckConfigValues(texts);

    QStringList limits;
    const QHash<QString, QString> bins = IniReadSection(QStringLiteral("BinLevel"), file, {});
    const int groups = bins.value(QStringLiteral("bingroup")).toInt();
    for (int b = 1; b <= 8; ++b)
        limits << bins.value(QStringLiteral("bin%1").arg(b));
    CheckBinLimits(limits, groups);
    return 0;
}
