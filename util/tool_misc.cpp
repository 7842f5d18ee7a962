/*
 * Helpers over Platform for the admin and running-process checks, plus a combo-box lookup that
 * falls back to index 0 when no entry matches.
 */
#include "util/tool.h"

#include <QComboBox>

#include "util/platform.h"

bool IsAdmin()
{
    return Platform::isAdmin();
}

bool CheckTaskRunning(const QString& image)
{
    return Platform::isProcessRunning(image);
}

int GetIndexByMediaData(QComboBox* combo, const QVariant& data)
{
    if (!combo)
        return 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i) == data)
            return i;
    return 0;
}
