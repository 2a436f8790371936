#include "effects/UndoHistory.h"

#include <limits>
#include <new>

namespace morvane
{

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
    m_undo.append(Entry{std::move(snapshot), QString::number(m_uniqueNum)});
    ++m_revision;
    m_undo.last().picture.touch();
    return true;
}

std::optional<TiledPicture> UndoHistory::undo()
{
    if (m_undo.size() < 2) return std::nullopt;
    m_redo.append(Entry{m_undo.takeLast().picture, QString()});
    ++m_revision;
    m_undo.last().picture.touch();
    return m_undo.last().picture;
}

std::optional<TiledPicture> UndoHistory::redo()
{
    if (m_redo.isEmpty()) return std::nullopt;
    m_undo.append(Entry{m_redo.takeLast().picture, QString()});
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

} // namespace morvane
