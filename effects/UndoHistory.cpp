#include "effects/UndoHistory.h"

#include "effects/TileVault.h"

#include <cstring>
#include <limits>
#include <new>

namespace morvane
{

namespace
{

// Every history, so that memory can be taken back from the oldest steps whichever window holds
// them. Histories live on the user-interface thread only.
QList<UndoHistory*>& histories()
{
    // Never destroyed: a history may outlive the other static objects at exit.
    static auto* all = new QList<UndoHistory*>();
    return *all;
}
quint64 recordedSteps = 0;

} // namespace

UndoHistory::UndoHistory()
{
    histories().append(this);
}

UndoHistory::~UndoHistory()
{
    histories().removeOne(this);
}

std::pair<qint64, qint64> UndoHistory::dropOldest(bool fromRedo)
{
    const qsizetype at = fromRedo ? 0 : 1;
    QList<TiledPicture> others;
    for (qsizetype i = 0; i < m_undo.size(); ++i)
        if (fromRedo || i != at) others.append(m_undo[i].picture);
    for (qsizetype i = 0; i < m_redo.size(); ++i)
        if (!fromRedo || i != at) others.append(m_redo[i].picture);
    const TiledPicture going = fromRedo ? m_redo[at].picture : m_undo[at].picture;
    const std::pair<qint64, qint64> freed = TiledPicture::exclusiveBytes(going, others);
    if (fromRedo)
        m_redo.removeAt(at);
    else
        m_undo.removeAt(at);
    ++m_givenUp;
    if (fromRedo) ++m_givenUpRedo;
    return freed;
}

void UndoHistory::giveUpOldSteps()
{
    TileVault& vault = TileVault::instance();
    qint64 unkept = vault.unkeptBytes();
    QList<UndoHistory*> gaveUp;
    while (unkept > 0) {
        // The oldest step after a base, of all histories; with none left, the redo step furthest
        // from the picture shown.
        UndoHistory* from = nullptr;
        for (UndoHistory* h : histories())
            if (h->m_undo.size() > 2 && (!from || h->m_undo[1].order < from->m_undo[1].order))
                from = h;
        const bool fromRedo = !from;
        if (fromRedo)
            for (UndoHistory* h : histories())
                if (!h->m_redo.isEmpty() &&
                    (!from || h->m_redo.first().order < from->m_redo.first().order))
                    from = h;
        if (!from) break;
        // Memory, and room in the spill file, both count: what the chunks dying free is taken
        // off at once, even while the vault's worker still holds one of them.
        const auto [memory, spilled] = from->dropOldest(fromRedo);
        unkept -= memory + spilled;
        if (!gaveUp.contains(from)) gaveUp.append(from);
    }
    for (UndoHistory* h : gaveUp)
        if (!h->m_told && h->m_onGivenUp) {
            h->m_told = true;
            h->m_onGivenUp();
        }
}

bool UndoHistory::record(const QImage& committed, QRect changedArea)
{
    const TiledPicture previous = current();
    TiledPicture snapshot;
    try {
        snapshot = TiledPicture::fromImage(committed, previous.isNull() ? nullptr : &previous,
                                           changedArea);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A count past the 32-bit range would overflow; keys are never looked up, so it stays put.
    if (m_uniqueNum < std::numeric_limits<qint32>::max()) ++m_uniqueNum;
    m_undo.append(Entry{std::move(snapshot), QString::number(m_uniqueNum), ++recordedSteps});
    ++m_revision;
    m_undo.last().picture.touch();
    giveUpOldSteps();
    return true;
}

std::optional<TiledPicture> UndoHistory::undo()
{
    if (m_undo.size() < 2) return std::nullopt;
    const Entry undone = m_undo.takeLast();
    m_redo.append(Entry{undone.picture, QString(), undone.order});
    ++m_revision;
    m_undo.last().picture.touch();
    return m_undo.last().picture;
}

std::optional<TiledPicture> UndoHistory::redo()
{
    if (m_redo.isEmpty()) return std::nullopt;
    const Entry redone = m_redo.takeLast();
    m_undo.append(Entry{redone.picture, QString(), redone.order});
    ++m_revision;
    m_undo.last().picture.touch();
    return m_undo.last().picture;
}

TiledPicture UndoHistory::undoPicture() const
{
    return m_undo.size() < 2 ? TiledPicture() : m_undo[m_undo.size() - 2].picture;
}

TiledPicture UndoHistory::redoPicture() const
{
    return m_redo.isEmpty() ? TiledPicture() : m_redo.last().picture;
}

void UndoHistory::clearRedo()
{
    m_redo.clear();
}

void UndoHistory::deleteCollections()
{
    m_undo.clear();
    m_redo.clear();
    m_uniqueNum = 0;
    ++m_revision;
}

TiledPicture UndoHistory::current() const
{
    return m_undo.isEmpty() ? TiledPicture() : m_undo.last().picture;
}

qint64 UndoHistory::heldBytes() const
{
    QList<TiledPicture> pictures;
    pictures.reserve(m_undo.size() + m_redo.size());
    for (const Entry& e : m_undo)
        pictures.append(e.picture);
    for (const Entry& e : m_redo)
        pictures.append(e.picture);
    return TiledPicture::heldBytes(pictures);
}

ClassicError stepReadBackError(const ChunkFailure& failure)
{
    switch (failure.trouble) {
    case ChunkTrouble::OutOfMemory:
    case ChunkTrouble::None:
        break;
    case ChunkTrouble::ReadError:
        return makeError(ErrorNumber::PathFileAccess,
                         "The history file could not be read: " +
                             QString::fromLocal8Bit(std::strerror(failure.error)) + ".");
    case ChunkTrouble::CutShort:
        return makeError(ErrorNumber::PathFileAccess,
                         "The history file was cut short: this step is no longer in it.");
    case ChunkTrouble::Damaged:
        return makeError(ErrorNumber::PathFileAccess,
                         "The history file is damaged: this step does not read back as it was "
                         "written.");
    }
    return makeError(ErrorNumber::OutOfMemory,
                     "There is not enough memory to bring this step back.");
}

} // namespace morvane
