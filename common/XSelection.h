#pragma once
// Asking the X clipboard's owner for its list of types or for its data over a connection of our
// own, with a deadline, so that an owner that is stopped or hung costs a bounded wait on the
// thread that asks, never on the user-interface thread (Qt's own clipboard waits there, 5 s per
// request). Used from one thread at a time; no Qt event loop is involved.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <functional>

struct xcb_connection_t;

namespace morvane
{

class XSelection
{
public:
    // display: as $DISPLAY; empty takes $DISPLAY itself.
    explicit XSelection(const QByteArray& display = {});
    ~XSelection();
    XSelection(const XSelection&) = delete;
    XSelection& operator=(const XSelection&) = delete;

    bool isOpen() const { return connection_ != nullptr; }

    enum class Outcome {
        Done,
        NoOwner,   // nobody holds the clipboard
        Refused,   // the owner does not give that type
        NoAnswer,  // the owner did not answer in time
        TooLarge,  // more bytes than the caller takes
        Cancelled, // the caller gave up
        Broken,    // no connection to the X server
    };
    // Stops a wait early when it returns true; asked every few tens of milliseconds.
    using Cancel = std::function<bool()>;

    // The types the owner offers (its TARGETS), waiting at most waitMs for the whole answer.
    Outcome targets(QStringList* types, int waitMs, const Cancel& cancelled);
    // The owner's data in one type. waitMs bounds the wait for each answer of the owner (the
    // first one and each piece of a large transfer), totalMs the whole transfer, so that an
    // owner feeding tiny pieces one after another cannot keep it going; maxBytes bounds the
    // data taken.
    Outcome read(const QString& type, QByteArray* bytes, qint64 maxBytes, int waitMs, int totalMs,
                 const Cancel& cancelled);

private:
    struct Request;
    Outcome convert(quint32 target, Request& request, QByteArray* bytes, qint64 maxBytes,
                    int waitMs, int totalMs, const Cancel& cancelled);
    quint32 atom(const QByteArray& name);
    QString atomName(quint32 atom);

    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    quint32 clipboard_ = 0, targets_ = 0, incr_ = 0, property_ = 0;
    QHash<quint32, QString> names_;
};

} // namespace morvane
