#pragma once
// Decodes thumbnails on worker threads and hands each one back on the thread that owns the
// loader. A new folder (start) or cancel() makes every pending result of the last one void;
// destroying the loader waits for the decodes already running and drops their results.

#include "browser/ThumbDecode.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace morvane
{

class ThumbLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbLoader(QObject* parent = nullptr);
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

signals:
    // index is the file's place in the list the decode was requested for (-1 for add()).
    void ready(int index, const QString& path, const morvane::Thumbnail& thumbnail);

private:
    struct Ticket;
    void queue(int index, const QString& path);
    void deliver(int generation, int index, const QString& path, const Thumbnail& t);

    std::shared_ptr<Ticket> ticket_;
    QThreadPool pool_;
    int generation_ = 0;
    int pending_ = 0;
};

} // namespace morvane
