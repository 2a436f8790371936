/*
 * Saves a cDIBSection as a JPEG file and decodes JPEG bytes into a QImage through libjpeg's C
 * interface. Codec errors leave by longjmp to the setjmp that armed err.jump last, in compress,
 * readHeader or decodeRows, so objects with destructors live in the two public functions that call
 * these. Reading goes header, colour and size tests, allocation, then rows. Writing streams
 * through Destination into a QSaveFile, which is committed only once compress returns Done.
 */
#include "formats/JpegTurbo.h"

#include "base/PixelMemory.h"

#include <QSaveFile>
#include <QtEndian>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>
#include <memory>

namespace morvane
{

namespace
{

constexpr size_t kOutputChunk = 64 * 1024;

// libjpeg's default error handler calls exit(); ours jumps back to the export instead.
struct ErrorManager {
    // Must stay the first member: libjpeg keeps a pointer to pub, and errorExit casts it back to
    // the whole struct to reach jump.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Keeps libjpeg from printing to stderr; warnings pass silently and decoding goes on.
void noMessage(j_common_ptr) {}

// Called by the codec between rows and scans: stops a file of too many scans early.
void limitScans(j_common_ptr cinfo)
{
    // The count rises by one at each scan's start, so scan 500 still passes and scan 501 ends the
    // decode through decodeRows' setjmp.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
        errorExit(cinfo);
}

// Compressed bytes go straight to the save file in large pieces; a failed write stops libjpeg.
struct Destination {
    jpeg_destination_mgr pub;
    QIODevice* device;
    bool writeFailed;
    JOCTET buffer[kOutputChunk];
};

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputChunk;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    // libjpeg calls this when the buffer is full and leaves free_in_buffer unreliable, so the
    // whole chunk is written whatever the counter says.
    if (dest->device->write(reinterpret_cast<const char*>(dest->buffer), qint64(kOutputChunk)) !=
        qint64(kOutputChunk)) {
        // Set before ERREXIT, which does not return; it tells WriteJpegFile to take the error from
        // the file instead of from the libjpeg code.
        dest->writeFailed = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kOutputChunk;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    // What the last partial chunk holds: with 65,000 of 65,536 bytes still free, 536 are written.
    const qint64 used = qint64(kOutputChunk - dest->pub.free_in_buffer);
    if (used > 0 &&
        dest->device->write(reinterpret_cast<const char*>(dest->buffer), used) != used) {
        dest->writeFailed = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

enum class Stage { Init, Write, Done };

// Kept free of C++ objects with destructors: a libjpeg error jumps back into this frame.
Stage compress(jpeg_compress_struct& cinfo, ErrorManager& err, Destination& dest,
               const cDIBSection& dib, int quality, int& code)
{
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = noMessage;
    // Volatile because it changes between setjmp and longjmp; an ordinary local would have an
    // indeterminate value after the jump.
    volatile Stage stage = Stage::Init;
    if (setjmp(err.jump)) {
        code = err.pub.msg_code;
        return stage;
    }
    jpeg_create_compress(&cinfo);
    // From here cinfo owns codec memory, so the caller must destroy it even after a failure.
    stage = Stage::Write;

    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutputBuffer;
    dest.pub.term_destination = termDestination;
    cinfo.dest = &dest.pub;

    cinfo.image_width = JDIMENSION(dib.Width());
    cinfo.image_height = JDIMENSION(dib.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    // Derives its settings from in_color_space, so the colour space has to be set first, and it
    // resets the quality, so jpeg_set_quality comes after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Bottom-up buffer: the picture's top row is the last one in memory.
        JSAMPROW row = const_cast<JSAMPROW>(dib.pictureRow(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return Stage::Done;
}

FileError errorForCode(int code)
{
    switch (code) {
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return makeError(ErrorNumber::Overflow);
    case JERR_OUT_OF_MEMORY:
        return makeError(ErrorNumber::OutOfMemory);
    default:
        return makeError(ErrorNumber::InvalidPropertyValue);
    }
}

// Opaque 32-bit pixels as QImage::Format_RGB32 holds them in memory; the A variants fill the
// fourth byte with 0xFF, which RGB32 expects.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_BGRA;
#else
// RGB32 is the integer 0xffRRGGBB: bytes FF RR GG BB in big-endian memory, BB GG RR FF in
// little-endian.
constexpr J_COLOR_SPACE kRgb32Space = JCS_EXT_ARGB;
#endif

// Both stages are kept free of C++ objects with destructors: a libjpeg error jumps back here.
bool readHeader(jpeg_decompress_struct& cinfo, ErrorManager& err, const QByteArray& data,
                bool& created)
{
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = noMessage;
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    // Reached only if creation did not jump out; the caller's flag then lets Destroy release the
    // codec.
    created = true;
    // The codec reads from data in place without copying, so data must stay alive and unchanged
    // until decodeRows is finished.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    return true;
}

bool decodeRows(jpeg_decompress_struct& cinfo, ErrorManager& err, uchar* bits,
                qsizetype bytesPerLine)
{
    // Arms the jump again: readHeader has returned, so jumping to its frame would be undefined.
    if (setjmp(err.jump)) return false;
    // Has to come after jpeg_read_header, which picks a default output space, and before
    // jpeg_start_decompress, which fixes it.
    cinfo.out_color_space = kRgb32Space;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = bits + qsizetype(cinfo.output_scanline) * bytesPerLine;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

JpegDecode ReadJpegData(const QByteArray& data, qint64 maxPixels, QImage* image)
{
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    bool created = false;
    struct Destroy {
        jpeg_decompress_struct& cinfo;
        bool& created;
        ~Destroy()
        {
            if (created) jpeg_destroy_decompress(&cinfo);
        }
    } destroy{cinfo, created};

    if (!readHeader(cinfo, err, data, created)) return JpegDecode::Failed;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = limitScans;
    // Attached after readHeader because jpeg_create_decompress clears the struct except for a few
    // fields such as err.
    cinfo.progress = &progress;
    // libjpeg does not convert these to RGB. The test precedes the size limit, so NotHandled says
    // nothing about maxPixels.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        return JpegDecode::NotHandled;
    const qint64 width = cinfo.image_width, height = cinfo.image_height;
    // Multiplied as qint64: 65535 x 65535 is 4,294,836,225, too large for a 32-bit int.
    if (width <= 0 || height <= 0 || width * height > maxPixels) return JpegDecode::Failed;
    QImage out = newPicture(int(width), int(height), QImage::Format_RGB32);
    if (out.isNull()) return JpegDecode::Failed;
    // A failure part way drops the partly filled picture; *image is assigned only on success.
    if (!decodeRows(cinfo, err, out.bits(), out.bytesPerLine())) return JpegDecode::Failed;
    *image = std::move(out);
    return JpegDecode::Done;
}

bool WriteJpegFile(const cDIBSection& dib, const QString& fileName, int quality,
                   JpegFailure* failure)
{
    auto fail = [&](const QString& message, const FileError& error) {
        if (failure) *failure = {message, error};
        return false;
    };
    const QString saveFailed = QStringLiteral("Failed to save to JPG");
    if (!dib.DIBSectionBitsPtr()) return fail(saveFailed, makeError(ErrorNumber::InvalidPicture));

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return fail(saveFailed, fileErrorFrom(file));

    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    auto dest = std::make_unique<Destination>();
    dest->device = &file;
    dest->writeFailed = false;
    int code = 0;
    const Stage stage = compress(cinfo, err, *dest, dib, quality, code);
    // At Init the codec was never created, so there is nothing to destroy.
    if (stage != Stage::Init) jpeg_destroy_compress(&cinfo);

    if (stage == Stage::Init) {
        file.cancelWriting();
        return fail(QStringLiteral("Failed to initialise the JPEG library: ") +
                        QString::number(code),
                    makeError(ErrorNumber::OutOfMemory));
    }
    if (stage == Stage::Write) {
        FileError error = dest->writeFailed ? writeErrorFrom(file) : errorForCode(code);
        // Guarantees that a failed save carries an error even when the file reports none.
        if (!error.isError()) error = makeError(ErrorNumber::PathFileAccess);
        file.cancelWriting();
        return fail(saveFailed, error);
    }
    // A failed flush inside commit() is not reported by every Qt; flushing first catches it.
    if (!file.flush() || !file.commit()) return fail(saveFailed, writeErrorFrom(file));
    return true;
}

} // namespace morvane
