// The LIMIT syntaxes of the configuration items, fed any text: no parser may crash, loop for ever
// or leave the integer range, and a ComboBox list is never longer than its text allows.
#include <QString>

#include "config/config_layout.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString limit = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    for (bool textField : {false, true}) {
        const QVector<LimitOption> options = ParseComboLimit(limit, textField);
        FUZZ_CHECK(options.size() <= (limit.count(QLatin1Char(';')) + 1) * 65536);
    }
    const CombEditLimit combEdit = SplitCombEditLimit(limit);
    FUZZ_CHECK(combEdit.presets.size() + combEdit.regex.size() <= limit.size());
    for (const auto& preset : ParseCombEditPresets(combEdit.presets))
        FUZZ_CHECK(!preset.first.isEmpty() || !preset.second.isNull());
    ParseComboChkLimit(limit);
    const FileListLimit fileList = ParseFileListLimit(limit);
    FUZZ_CHECK(fileList.pattern.size() <= limit.size());
    int value = 0;
    ParseConfigInt(limit, &value);
    return 0;
}
