#pragma once
// An immutable whole-picture snapshot kept as 64 x 64 tiles. A snapshot taken after a small edit
// shares every untouched tile with the snapshot before it, so a history of brush strokes on a
// large picture costs about the tiles the strokes touched, not a full bitmap per step.
//
// Copies of a TiledPicture are cheap handles to the same immutable data.

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <memory>
#include <utility>
#include <vector>

namespace morvane
{

struct ChunkFailure;

class TiledPicture
{
public:
    static constexpr int kTileSize = 64;

    TiledPicture() = default;

    // Snapshot of `image`. Formats RGB32, ARGB32 and ARGB32_Premultiplied are kept word for word;
    // any other format is converted to RGB32 first.
    //
    // With `previous` given, every tile whose pixels equal the tile at the same place in
    // `previous` (same tile size) shares that tile's storage; only changed tiles are copied.
    // When no tile can be shared (the first step, an effect over the whole picture) nothing is
    // copied: the snapshot keeps a reference to `image` itself, as a QImage copy would, so the
    // next write to the picture detaches it. Many changed tiles are copied into one pooled block.
    // `changedArea` narrows the work when `previous` has the same size: tiles outside it are
    // shared without looking at them, so it must cover every pixel that differs from `previous`.
    // An empty `changedArea` means "unknown" and every tile is compared. It is ignored when the
    // sizes differ.
    //
    // Throws std::bad_alloc when the tiles cannot be allocated.
    static TiledPicture fromImage(const QImage& image, const TiledPicture* previous = nullptr,
                                  QRect changedArea = QRect());

    bool isNull() const { return !m_data; }
    int width() const;
    int height() const;
    QSize size() const { return QSize(width(), height()); }
    QImage::Format format() const;

    int tileCount() const;
    // Number of tiles at the same place whose storage is the very same block in both pictures.
    int sharedTileCount(const TiledPicture& other) const;
    // True when both handles refer to the same snapshot.
    bool isSameAs(const TiledPicture& other) const { return m_data == other.m_data; }

    // Marks this picture's storage as just used: of all history storage it is the last to be
    // compressed or spilled when memory runs short (see TileVault).
    void touch() const;

    // The picture, pixel for pixel as recorded. A null picture gives a null image, and so does a
    // picture that cannot be read back.
    QImage toImage() const;

    // Writes the picture into `reuse`, keeping its buffer when it already has the right size and
    // format and nothing else shares it (a fresh large buffer costs far more in page faults than
    // the copy). When the caller knows `reuse` holds exactly the pixels of `reuseHolds`, only the
    // tiles whose storage differs from it are written, which makes stepping through the history
    // cost the changed tiles only. When `reuse` would need a new buffer, a snapshot that keeps a
    // whole picture gives it that picture, shared.
    // False, with `reuse` as it was and `failure` saying why, when memory runs out or a part of
    // the picture cannot be read back from the spill file.
    bool toImage(QImage& reuse, const TiledPicture* reuseHolds = nullptr,
                 ChunkFailure* failure = nullptr) const;

    // Memory held by these pictures together, counting every tile block and tile index once
    // however many pictures share it; compressed blocks count what they take compressed, and
    // blocks written to the spill file nothing.
    static qint64 heldBytes(const QList<TiledPicture>& pictures);
    // What `picture` alone holds, of all these pictures: bytes in memory and bytes in the spill
    // file of the chunks no other of them uses; what letting it go gives back.
    static std::pair<qint64, qint64> exclusiveBytes(const TiledPicture& picture,
                                                    const QList<TiledPicture>& others);

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
};

} // namespace morvane
