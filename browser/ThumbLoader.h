#pragma once
// Decodes thumbnails on worker threads and hands them back on the thread that owns the loader,
// in the order they were asked for. Finished thumbnails wait in a queue and are handed over a
// few milliseconds' worth at a time, so a burst of small pictures never keeps that thread from
// its timers and input. A new folder (start) or cancel() makes every pending result of the last
// one void; destroying the loader waits for the decodes already running and drops their results.

#include "base/TaskOwner.h"
#include "browser/ThumbDecode.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

namespace morvane
{

class ThumbLoader : public QObject
{
    Q_OBJECT
public:
    // threads 0: defaultThreadCount(); memoryBudget 0: kDefaultMemoryBudget.
    explicit ThumbLoader(QObject* parent = nullptr, int threads = 0, qint64 memoryBudget = 0);
    ~ThumbLoader() override;

    // Decodes paths in order; earlier requests are cancelled.
    void start(const QStringList& paths);
    // One more file for the current folder; nothing pending is cancelled.
    void add(const QString& path);
    void cancel();
    // Waits until every queued decode has run and its result was handed over. The results come
    // through the owner's events, which letEventsRun lets run; it says false when the owner went
    // meanwhile, and the wait ends at once.
    bool waitForDone(int msecs, const std::function<bool()>& letEventsRun);
    int pending() const { return pending_; }
    int threadCount() const { return decodes_.maxRunning(); }
    // Every core but one, so the user-interface thread keeps a core of its own.
    static int defaultThreadCount();
    // What the decodes running at once may reserve together, whatever the number of cores: room
    // for two 8192 x 8192 pictures and their files. The rest wait their turn.
    static constexpr qint64 kDefaultMemoryBudget = qint64(640) << 20;
    // The most the decodes have held at once, by their reservations.
    qint64 memoryPeak() const;
    qint64 memoryBudget() const;

signals:
    // index is the file's place in the list the decode was requested for (-1 for add()).
    // Emitted in request order.
    void ready(int index, const QString& path, const morvane::Thumbnail& thumbnail);
    // After each hand-over of one or more thumbnails: a place to update counts once.
    void handedOver();

private:
    struct Shared;
    struct Result {
        int generation = 0;
        qint64 request = 0;
        int index = -1;
        QString path;
        Thumbnail thumbnail;
    };
    void queue(int index, const QString& path);
    void collect();
    void handOver();

    std::shared_ptr<Shared> shared_;
    QTimer slicer_;
    std::map<qint64, Result> finished_; // by request number, waiting for their turn
    qint64 nextRequest_ = 0;            // the number the next request gets
    qint64 nextHanded_ = 0;             // the number whose result goes out next
    int generation_ = 0;
    int pending_ = 0;
    // The decodes use only shared_, which they keep alive; last all the same, so it ends first.
    TaskOwner decodes_;
};

} // namespace morvane
