#include "common/ClipboardQuery.h"

#include "common/WaitUntilDone.h"
#include "common/XSelection.h"
#include "formats/FileError.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <atomic>
#include <mutex>

namespace morvane
{

namespace
{

using Outcome = XSelection::Outcome;

// The most a paste takes from another program: a picture of the largest size Morvane opens as a
// 32-bit BMP, with room for its headers.
constexpr qint64 kMaxOfferedBytes = 4 * kMaxPicturePixels + (qint64(1) << 20);

// The busy pointer while a paste waits for the other program.
struct BusyPointer {
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// What the watch's tasks share with it. The connection is opened on the worker, on first use.
struct ClipboardWatch::Shared {
    std::atomic<int> generation{0}; // raised at each clipboard change
    std::mutex mutex;               // the connection, one task at a time
    std::unique_ptr<XSelection> selection;
    QByteArray display;

    XSelection* connection()
    {
        if (!selection) selection = std::make_unique<XSelection>(display);
        return selection->isOpen() ? selection.get() : nullptr;
    }
    void dropIfBroken(Outcome o)
    {
        if (o == Outcome::Broken) selection.reset(); // try again at the next question
    }
};

// One paste's fetch, shared by the task and the waiting paste.
struct Fetch {
    std::atomic<bool> abandoned{false};
    QPointer<QEventLoop> loop;
    bool done = false;
    Outcome outcome = Outcome::NoOwner;
    QString type;
    QByteArray bytes;
};

ClipboardWatch& ClipboardWatch::instance()
{
    static QPointer<ClipboardWatch> watch;
    if (!watch) watch = new ClipboardWatch();
    return *watch;
}

ClipboardWatch::ClipboardWatch()
    : QObject(QCoreApplication::instance()), shared_(std::make_shared<Shared>())
{
    x11_ = QGuiApplication::platformName() == QLatin1String("xcb");
    shared_->display = qgetenv("DISPLAY");
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardWatch::refresh);
    refresh();
}

// requests_ ends first of the members: it drops the requests queued and stops the one under way.
ClipboardWatch::~ClipboardWatch() = default;

bool ClipboardWatch::readsDirectly() const
{
    return !x11_ || QGuiApplication::clipboard()->ownsClipboard();
}

bool ClipboardWatch::hasBitmap()
{
    if (readsDirectly()) return holdsPicture(QGuiApplication::clipboard()->mimeData());
    return !pictureTypes_.isEmpty();
}

void ClipboardWatch::refresh()
{
    const int generation = ++shared_->generation;
    pictureTypes_.clear();
    asking_ = !readsDirectly();
    // Whoever holds the clipboard now, what was shown for the last owner no longer holds.
    emit bitmapChanged();
    if (!asking_) return;
    const std::shared_ptr<Shared> shared = shared_;
    const bool queued = requests_.run([this, shared, generation](const CancelToken& ending) {
        const auto stale = [&] { return ending.canceled() || shared->generation != generation; };
        if (stale()) return;
        QStringList types;
        Outcome o = Outcome::Broken;
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (XSelection* x = shared->connection()) o = x->targets(&types, kTargetsWaitMs, stale);
            shared->dropIfBroken(o);
        }
        if (o == Outcome::Cancelled) return; // a newer question answers
        if (o != Outcome::Done) types.clear();
        // The watch outlives its tasks: its destructor waits for them.
        QMetaObject::invokeMethod(
            this, [this, generation, types] { answer(generation, types); }, Qt::QueuedConnection);
    });
    if (!queued) asking_ = false; // program end: no answer comes
}

void ClipboardWatch::answer(int generation, const QStringList& types)
{
    if (generation != shared_->generation) return;
    asking_ = false;
    pictureTypes_ = pictureTypesAmong(types);
    if (awaiting_) awaiting_->quit();
    emit bitmapChanged();
}

bool ClipboardWatch::awaitBitmap()
{
    if (asking_ && !readsDirectly() && !awaiting_) {
        QEventLoop loop;
        awaiting_ = &loop;
        waitWithoutInput(loop, nullptr, kDataWaitMs);
    }
    return hasBitmap();
}

OfferedPicture ClipboardWatch::takePicture(QObject* waiter)
{
    if (readsDirectly()) return readPicture(QGuiApplication::clipboard()->mimeData());
    if (!awaitBitmap()) return {};
    // Through the decode of what the other program gave, too.
    const BusyPointer busy;
    const int generation = shared_->generation;
    const std::shared_ptr<Shared> shared = shared_;
    const auto fetch = std::make_shared<Fetch>();
    QEventLoop loop;
    fetch->loop = &loop;
    const bool queued = requests_.run(
        [this, shared, fetch, generation, types = pictureTypes_](const CancelToken& ending) {
            const auto stale = [&] {
                return ending.canceled() || fetch->abandoned || shared->generation != generation;
            };
            Outcome o = Outcome::Broken;
            QString type;
            QByteArray bytes;
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                if (XSelection* x = shared->connection()) {
                    for (const QString& t : types) {
                        o = x->read(t, &bytes, kMaxOfferedBytes, kDataWaitMs, kDataTotalMs, stale);
                        if (o == Outcome::Done && bytes.isEmpty()) o = Outcome::Refused;
                        type = t;
                        if (o != Outcome::Refused) break;
                    }
                }
                shared->dropIfBroken(o);
            }
            QMetaObject::invokeMethod(
                this,
                [fetch, o, type, bytes] {
                    fetch->done = true;
                    fetch->outcome = o;
                    fetch->type = type;
                    fetch->bytes = bytes;
                    if (fetch->loop) fetch->loop->quit();
                },
                Qt::QueuedConnection);
        });
    if (!queued) return {}; // program end: nobody would answer
    // Repaints and timers go on; input waits until the other program answered or gave up.
    const bool waiterStays = fetch->done || waitWithoutInput(loop, waiter);
    fetch->abandoned = true;
    if (!fetch->done || !waiterStays) return {};

    OfferedPicture out;
    switch (fetch->outcome) {
    case Outcome::Done:
        out.present = true;
        out.read = ReadOfferedPictureData(fetch->bytes, fetch->type.toLatin1());
        break;
    case Outcome::TooLarge:
        out.present = true;
        out.read.error =
            makeError(ErrorNumber::OutOfMemory,
                      QStringLiteral("the picture offered is larger than Morvane can open"));
        break;
    case Outcome::NoAnswer:
        // An owner that does not answer offers nothing until the clipboard changes.
        if (generation == shared_->generation) {
            pictureTypes_.clear();
            emit bitmapChanged();
        }
        break;
    default:
        break;
    }
    return out;
}

bool clipboardHasBitmap()
{
    return ClipboardWatch::instance().hasBitmap();
}

} // namespace morvane
