#include "app/RecoveryKeeper.h"

#include "app/Form1.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

namespace morvane
{

namespace
{

int intervalSetting()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("MORVANE_RECOVERY_INTERVAL_MS", &ok);
    return ok && ms > 0 ? ms : RecoveryKeeper::kDefaultIntervalMs;
}

// A window's caption is its file's full path, or "Image N" for a picture without a file.
QString filePathOf(const QString& caption)
{
    return QFileInfo(caption).isAbsolute() ? caption : QString();
}

} // namespace

RecoveryKeeper::RecoveryKeeper(Form1* main) : QObject(main), m_main(main)
{
    setObjectName("recoveryKeeper");
    m_timer.setInterval(intervalSetting());
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::copyChangedWindows);
    m_timer.start();
}

// The store's own end waits for the copies under way and removes this run's folder.
RecoveryKeeper::~RecoveryKeeper() = default;

RecoveryKeeper::Watched& RecoveryKeeper::watch(frmImage* window)
{
    auto it = m_watched.find(window);
    if (it != m_watched.end()) return *it;
    Watched w;
    w.id = QString::number(++m_nextId);
    // A window that closes cleanly takes its copy with it.
    connect(window, &QObject::destroyed, this, [this, window] {
        const Watched gone = m_watched.take(window);
        if (gone.hasCopy) m_store.remove(gone.id);
    });
    return *m_watched.insert(window, w);
}

void RecoveryKeeper::copyChangedWindows()
{
    for (frmImage* window : m_main->imageWindows()) {
        Watched& w = watch(window);
        if (!window->isDirty()) {
            if (w.hasCopy) m_store.remove(w.id);
            w.hasCopy = false;
            continue;
        }
        if (m_store.pending(w.id)) continue;
        const UndoHistory& history = window->history();
        const TiledPicture now = history.current();
        if (now.isNull()) continue;
        if (w.hasCopy && w.revision == history.revision() && w.caption == window->caption() &&
            !m_store.failed(w.id))
            continue;
        // The snapshot is an immutable handle: the picture is put together on the worker.
        m_store.save(
            w.id, [now] { return now.toImage(); }, window->caption(),
            filePathOf(window->caption()));
        w.revision = history.revision();
        w.caption = window->caption();
        w.hasCopy = true;
    }
}

void RecoveryKeeper::offerRestore()
{
    const QList<RecoveryRecord> left = m_store.claimLeftBehind();
    if (left.isEmpty()) return;
    const MsgAnswer answer = MsgBox(
        QString("Morvane did not close properly. Restore %1 unsaved pictures?").arg(left.size()),
        MsgButtons::YesNo, MsgIcon::Question);
    if (answer == MsgAnswer::Yes) {
        for (const RecoveryRecord& record : left) {
            const QImage picture = RecoveryStore::readPicture(record);
            if (picture.isNull() || !frmImage::canHoldPicture(picture.width(), picture.height()))
                continue;
            frmImage* window = restoreWindow(picture, record.caption);
            Watched& w = watch(window);
            if (m_store.adopt(record, w.id)) {
                w.revision = window->history().revision();
                w.caption = record.caption;
                w.hasCopy = true;
            }
        }
    }
    m_store.dropClaimed();
    // Restored pictures whose copy could not be taken over are written again at once.
    copyChangedWindows();
}

frmImage* RecoveryKeeper::restoreWindow(const QImage& picture, const QString& caption)
{
    auto* image = new frmImage();
    QMdiSubWindow* sw = m_main->addImageWindow(image);
    sw->show();
    m_main->mdiArea()->setActiveSubWindow(sw);
    image->picImage->setAutoRedraw(true);
    image->picImage->setAutoSize(true);
    image->picImage->surface().setPicture(picture);
    image->setCaption(caption);
    image->UpdateUndo();
    image->setDirty();
    image->FitToImage();
    image->setHorzButtons();
    // New pictures must not take the number of a restored one.
    static const QRegularExpression numbered("^Image (\\d+)$");
    const QRegularExpressionMatch m = numbered.match(caption);
    Variables& v = vars();
    if (m.hasMatch())
        v.ImageCount = qint16(qMax(int(v.ImageCount), qMin(m.captured(1).toInt(), 32767)));
    return image;
}

} // namespace morvane
