#include "app/RecoveryKeeper.h"

#include "app/Form1.h"
#include "base/PictureLimits.h"
#include "common/PromptService.h"
#include "common/Variables.h"
#include "common/WaitUntilDone.h"
#include "document/DrawingSurface.h"
#include "image/PictureBox.h"
#include "image/frmImage.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <algorithm>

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

// Why a copy read back cannot be restored; empty when it can.
QString whyNotRestorable(const ReadCopy& copy)
{
    if (copy.record.picturePath.isEmpty()) return QStringLiteral("its picture is missing");
    if (copy.outOfMemory || (!copy.picture.isNull() &&
                             !withinCanvasLimits(copy.picture.width(), copy.picture.height())))
        return QStringLiteral("too large to hold in memory");
    if (copy.picture.isNull()) return QStringLiteral("the copy is damaged");
    return {};
}

} // namespace

RecoveryKeeper::RecoveryKeeper(Form1* main) : QObject(main), m_main(main)
{
    setObjectName("recoveryKeeper");
    m_timer.setInterval(intervalSetting());
    connect(&m_timer, &QTimer::timeout, this, &RecoveryKeeper::copyChangedWindows);
    m_timer.start();
    // On the right, apart from the panels the tools write to.
    m_warning = new QLabel(main->StatusBar1);
    m_warning->setObjectName("PanelRecovery");
    // A long reason is cut rather than widening the main window; the tip holds it whole.
    m_warning->setMinimumWidth(40);
    main->StatusBar1->addPermanentWidget(m_warning);
    m_warning->hide();
    // The store's worker ends before this object does, and a queued call dies with it.
    m_store.setWrittenHandler([this](const QString&, const QString& error) {
        QMetaObject::invokeMethod(
            this, [this, error] { updateWarning(error); }, Qt::QueuedConnection);
    });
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
        updateWarning();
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
        // The snapshot is an immutable handle: the picture is put together on the worker. When
        // the step cannot be read back (its part of the history file damaged), the canvas still
        // holds it, at its true size behind a magnified view.
        const QImage shown =
            (window->isMagnified() ? window->picOrig : window->picImage)->surface().picture();
        m_store.save(
            w.id,
            [now, shown] {
                const QImage picture = now.toImage();
                return picture.isNull() ? shown : picture;
            },
            window->caption(), filePathOf(window->caption()));
        w.revision = history.revision();
        w.caption = window->caption();
        w.hasCopy = true;
    }
    updateWarning();
}

void RecoveryKeeper::updateWarning(const QString& error)
{
    if (!m_warning) return;
    const bool unprotected = std::any_of(m_watched.cbegin(), m_watched.cend(),
                                         [this](const Watched& w) { return m_store.failed(w.id); });
    if (!unprotected) {
        m_warning->hide();
        return;
    }
    // Said once, until a copy is written again.
    if (m_warning->isVisibleTo(m_main->StatusBar1) || error.isEmpty()) return;
    const QString text =
        QString("Recovery copies cannot be written to %1 (%2): unsaved changes are not "
                "protected. Trying again.")
            .arg(QDir::toNativeSeparators(m_store.folder()), error);
    m_warning->setText(text);
    m_warning->setToolTip(text);
    m_warning->show();
}

std::optional<QList<ReadCopy>> RecoveryKeeper::readLeftBehind(const QList<RecoveryRecord>& left)
{
    // The window keeps painting while the worker reads; the user's input waits for the question.
    auto read = std::make_shared<std::optional<QList<ReadCopy>>>();
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    m_store.readPictures(left, this, [read, waiting](QList<ReadCopy> copies) {
        *read = std::move(copies);
        if (waiting) waiting->quit();
    });
    waitWithoutInput(loop);
    return *read;
}

void RecoveryKeeper::offerRestore()
{
    const QList<RecoveryRecord> left = m_store.claimLeftBehind();
    if (left.isEmpty()) return;
    const QPointer<RecoveryKeeper> alive(this);
    const std::optional<QList<ReadCopy>> read = readLeftBehind(left);
    // Quitting or closed meanwhile: the claimed copies stay as they are for the next start.
    if (!alive || !read || !m_main->isVisible()) return;
    QList<ReadCopy> restorable;
    QList<Unrestorable> unrestorable;
    for (const ReadCopy& copy : *read) {
        const QString why = whyNotRestorable(copy);
        if (why.isEmpty())
            restorable.append(copy);
        else
            unrestorable.append({copy.record, why});
    }
    if (!restorable.isEmpty() &&
        MsgBox(QString("Morvane did not close properly. Restore %1 unsaved pictures?")
                   .arg(restorable.size()),
               MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes)
        restore(restorable);
    if (!unrestorable.isEmpty()) sayNotRestored(unrestorable);
    QList<RecoveryRecord> kept;
    for (const Unrestorable& u : unrestorable)
        kept.append(u.record);
    m_store.dropClaimed(kept);
    // Restored pictures whose copy could not be taken over are written again at once.
    copyChangedWindows();
}

void RecoveryKeeper::restore(const QList<ReadCopy>& copies)
{
    // Numbered captions first, so a picture that lost its record takes a number none of the
    // others has.
    for (const ReadCopy& copy : copies)
        noteNumberedCaption(copy.record.caption);
    for (const ReadCopy& copy : copies) {
        QString caption = copy.record.caption;
        if (caption.isEmpty()) {
            Variables& v = vars();
            if (v.ImageCount < 32767) ++v.ImageCount;
            caption = QStringLiteral("Image %1").arg(v.ImageCount);
        }
        frmImage* window =
            frmImage::showInNewWindow(copy.picture, caption, {.changed = true, .fit = true});
        Watched& w = watch(window);
        if (m_store.adopt(copy.record, w.id, caption)) {
            w.revision = window->history().revision();
            w.caption = caption;
            w.hasCopy = true;
        }
    }
}

void RecoveryKeeper::sayNotRestored(const QList<Unrestorable>& copies)
{
    QStringList folders, lines;
    for (const Unrestorable& u : copies) {
        const QString path =
            u.record.picturePath.isEmpty() ? u.record.recordPath : u.record.picturePath;
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).path());
        if (!folders.contains(folder)) folders << folder;
        const QString caption = u.record.caption.isEmpty()
                                    ? QStringLiteral("A picture without its record")
                                    : u.record.caption;
        lines << QString("%1: %2 (%3)").arg(caption, u.why, QDir::toNativeSeparators(path));
    }
    MsgBoxDetails(QString("%1 unsaved pictures could not be restored. Their recovery copies are "
                          "kept in %2 and tried again at the next start.")
                      .arg(copies.size())
                      .arg(folders.join(", ")),
                  lines.join('\n'), MsgButtons::Ok, MsgIcon::Warning);
}

void RecoveryKeeper::noteNumberedCaption(const QString& caption)
{
    // New pictures must not take the number of a restored one.
    static const QRegularExpression numbered("^Image (\\d+)$");
    const QRegularExpressionMatch m = numbered.match(caption);
    Variables& v = vars();
    if (m.hasMatch())
        v.ImageCount = qint16(qMax(int(v.ImageCount), qMin(m.captured(1).toInt(), 32767)));
}

} // namespace morvane
