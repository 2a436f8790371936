#include "common/ClipboardQuery.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace morvane
{

bool clipboardHasBitmap()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

} // namespace morvane
