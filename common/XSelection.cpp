/*
 * Fetches clipboard types and data straight from the X server through xcb. Both public requests
 * create a temporary window and hand it to convert, which asks the owner to store its answer in a
 * property there, waits for the notice with waitFor and empties the property with takeProperty,
 * again and again when the data comes in pieces. The constructor leaves the connection null when
 * any setup step fails, and requests then return Broken.
 */
#include "common/XSelection.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace morvane
{

namespace
{

// xcb hands out replies and events from malloc, so they must go back through free, not delete.
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;
using Event = Reply<xcb_generic_event_t>;
using Outcome = XSelection::Outcome;

// How often a wait looks at its cancel flag.
constexpr int kSliceMs = 20;
// Property data is read in pieces of 1 MB (the length is counted in 32-bit units).
constexpr uint32_t kPieceWords = 1u << 18;

// Waits for an event `wanted` accepts; the others are dropped (this connection asks for nothing
// else, and answers meant for earlier requests went to windows that are gone).
Outcome waitFor(xcb_connection_t* c, int waitMs, const XSelection::Cancel& cancelled,
                const std::function<bool(const xcb_generic_event_t*)>& wanted, Event* out)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The queue is emptied before the checks below, so an event that has already arrived still
        // counts when no time is left.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            Event event(e);
            if (wanted(e)) {
                *out = std::move(event);
                return Outcome::Done;
            }
        }
        if (xcb_connection_has_error(c)) return Outcome::Broken;
        if (cancelled && cancelled()) return Outcome::Cancelled;
        const qint64 left = waitMs - clock.elapsed();
        if (left <= 0) return Outcome::NoAnswer;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        // Wakes as soon as the socket has data, else after a slice: with 50 ms left and a silent
        // server the sleeps are about 20, 20 and 10 ms.
        poll(&p, 1, int(qMin<qint64>(left, kSliceMs)));
    }
}

// Reads the whole property and deletes it, which tells the owner it was taken.
Outcome takeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t* type, QByteArray* bytes, qint64 maxBytes)
{
    bytes->clear();
    for (uint32_t offset = 0;;) {
        Reply<xcb_get_property_reply_t> p(
            xcb_get_property_reply(c,
                                   xcb_get_property(c, 0, window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, offset, kPieceWords),
                                   nullptr));
        if (!p) return Outcome::Broken;
        *type = p->type;
        const int length = xcb_get_property_value_length(p.get());
        // bytes_after is what remains beyond this piece, so the full size is judged before
        // anything is appended. With a limit of 3 MB, a 5 MB property fails on its first piece: 0
        // + 1 + 4 > 3.
        if (bytes->size() + qint64(length) + qint64(p->bytes_after) > maxBytes) {
            xcb_delete_property(c, window, property);
            xcb_flush(c);
            return Outcome::TooLarge;
        }
        bytes->append(static_cast<const char*>(xcb_get_property_value(p.get())), length);
        // The offset is in 32-bit units too: a full piece of 1048576 bytes advances it by 262144.
        offset += uint32_t(length) / 4;
        if (p->bytes_after == 0 || length == 0) break;
    }
    xcb_delete_property(c, window, property);
    xcb_flush(c);
    return Outcome::Done;
}

} // namespace

// Each request has a window of its own: an owner that wakes up late answers a window that is
// gone, never the next request.
struct XSelection::Request {
    xcb_connection_t* c;
    xcb_window_t window;
    Request(xcb_connection_t* connection, xcb_window_t root)
        : c(connection), window(xcb_generate_id(connection))
    {
        // Property notices reach only clients that select them, and convert needs them to learn of
        // each piece of a large transfer.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
    }
    ~Request()
    {
        xcb_destroy_window(c, window);
        // Without the flush the destroy request could sit in the output buffer, leaving the window
        // alive until some later request.
        xcb_flush(c);
    }
};

XSelection::XSelection(const QByteArray& display)
{
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
    // xcb_connect returns a non-null object even on failure, and that object still has to be
    // released.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display string may name a screen other than the first; the iterator runs out (rem is 0)
    // if there is no such screen.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = it.data->root;
    clipboard_ = atom("CLIPBOARD");
    targets_ = atom("TARGETS");
    incr_ = atom("INCR");
    property_ = atom("MORVANE_SELECTION");
    // An open connection therefore implies that all four atoms are valid, and convert relies on
    // that.
    if (!clipboard_ || !targets_ || !incr_ || !property_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
}

XSelection::~XSelection()
{
    if (connection_) xcb_disconnect(connection_);
}

quint32 XSelection::atom(const QByteArray& name)
{
    // The 0 argument creates a missing atom, so a result of 0 means the request failed, not that
    // the name is unknown.
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(name.size()), name.constData()),
        nullptr));
    return r ? r->atom : 0;
}

QString XSelection::atomName(quint32 atom)
{
    const auto known = names_.constFind(atom);
    if (known != names_.constEnd()) return *known;
    Reply<xcb_get_atom_name_reply_t> r(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    const QString name = r ? QString::fromLatin1(xcb_get_atom_name_name(r.get()),
                                                 xcb_get_atom_name_name_length(r.get()))
                           : QString();
    // Failed lookups are kept as empty names as well, so an atom costs at most one round trip per
    // object.
    names_.insert(atom, name);
    return name;
}

Outcome XSelection::convert(quint32 target, Request& request, QByteArray* bytes, qint64 maxBytes,
                            int waitMs, int totalMs, const Cancel& cancelled)
{
    xcb_connection_t* c = connection_;
    bytes->clear();
    QElapsedTimer clock;
    clock.start();
    // Each answer waits at most waitMs, and no longer than the whole transfer has left.
    const auto wait = [&] {
        // With waitMs 500 and totalMs 2000, an answer awaited from 1800 ms on gets 200 ms; past
        // the total it gets 0.
        return int(qBound<qint64>(0, totalMs - clock.elapsed(), qint64(waitMs)));
    };
    {
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
        if (!owner) return Outcome::Broken;
        // With no owner the server itself would answer with an empty property, which would look
        // like a refusal below.
        if (owner->owner == XCB_NONE) return Outcome::NoOwner;
    }
    xcb_convert_selection(c, request.window, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(c);
    Event event;
    Outcome o = waitFor(
        c, wait(), cancelled,
        [&](const xcb_generic_event_t* e) {
            // The top bit marks events sent by another client, as the owner's answer is, so it is
            // masked off before comparing.
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            const auto* n = reinterpret_cast<const xcb_selection_notify_event_t*>(e);
            return n->requestor == request.window && n->selection == clipboard_;
        },
        &event);
    if (o != Outcome::Done) return o;
    if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_NONE)
        return Outcome::Refused;
    xcb_atom_t type = XCB_NONE;
    o = takeProperty(c, request.window, property_, &type, bytes, maxBytes);
    // Any type but INCR means the data is already complete. For INCR the property held only a size
    // hint, and deleting it has told the owner to start.
    if (o != Outcome::Done || type != incr_) return o;
    // A large transfer: the owner puts one piece after another, each once the last was taken,
    // and an empty piece at the end.
    bytes->clear();
    for (;;) {
        o = waitFor(
            c, wait(), cancelled,
            [&](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                // takeProperty's own deletions raise this event too, with the state for a deleted
                // property; only a new value announces a piece.
                return n->window == request.window && n->atom == property_ &&
                       n->state == XCB_PROPERTY_NEW_VALUE;
            },
            &event);
        if (o != Outcome::Done) return o;
        QByteArray piece;
        // The limit covers the sum of the pieces: with 10 MB allowed and 9 MB held, the next may
        // bring 1 MB at most.
        o = takeProperty(c, request.window, property_, &type, &piece, maxBytes - bytes->size());
        if (o != Outcome::Done) return o;
        if (piece.isEmpty()) return Outcome::Done;
        bytes->append(piece);
    }
}

Outcome XSelection::targets(QStringList* types, int waitMs, const Cancel& cancelled)
{
    types->clear();
    if (!connection_) return Outcome::Broken;
    Request request(connection_, root_);
    QByteArray bytes;
    // A list of types is a few hundred bytes. Each unknown name costs a request to the server,
    // so a hostile list is cut at a generous length.
    constexpr qsizetype kMaxTypes = 1024;
    // The one limit serves as both the answer's and the total wait, so a list sent in pieces gets
    // no extra time.
    const Outcome o = convert(targets_, request, &bytes, 64 * 1024, waitMs, waitMs, cancelled);
    if (o != Outcome::Done) return o;
    // The reply is an array of 32-bit atoms; the division drops an incomplete last one. A list of
    // 2000 is cut to 1024, while one over 64 KB has already ended as TooLarge.
    const qsizetype count = qMin(bytes.size() / 4, kMaxTypes);
    for (qsizetype i = 0; i < count; ++i) {
        quint32 atom = 0;
        std::memcpy(&atom, bytes.constData() + i * 4, 4);
        const QString name = atomName(atom);
        if (!name.isEmpty()) *types << name;
    }
    return Outcome::Done;
}

// The bytes are meaningful only with Done: a large transfer that times out or is cancelled midway
// leaves the pieces taken so far in them.
Outcome XSelection::read(const QString& type, QByteArray* bytes, qint64 maxBytes, int waitMs,
                         int totalMs, const Cancel& cancelled)
{
    bytes->clear();
    if (!connection_) return Outcome::Broken;
    const quint32 target = atom(type.toLatin1());
    if (!target) return Outcome::Broken;
    Request request(connection_, root_);
    return convert(target, request, bytes, maxBytes, waitMs, totalMs, cancelled);
}

} // namespace morvane
