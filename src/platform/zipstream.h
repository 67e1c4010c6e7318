// A zip archive of one entry written as its content comes: the bytes are handed over in blocks, deflated in worker
// threads, and written in order, so packing costs little more than producing the content and memory holds only the
// blocks in flight. The result is a standard archive (any unzip reads it): the entry's deflate stream is the
// blocks' streams joined (each ended on a byte boundary, the last one final), its CRC the blocks' CRCs combined.
// Sizes past 4 GiB get the zip64 fields.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

class TZipStreamWriter {
public:
    // Creates (replacing) the archive, mode 0600, with one entry named entryName. Throws std::runtime_error when
    // the file cannot be made. threads: the deflating threads (at least 1); level: the deflate level (1 fast).
    TZipStreamWriter(const QString& path, const QString& entryName, int threads, int level = 1,
                     const QDateTime& stamp = QDateTime::currentDateTime());
    // Abandons an archive not finished: its file is removed.
    ~TZipStreamWriter();
    TZipStreamWriter(const TZipStreamWriter&) = delete;
    TZipStreamWriter& operator=(const TZipStreamWriter&) = delete;

    // The next block of the entry's content. Waits while the most blocks are in flight (2 per thread and 2 more).
    // Throws std::runtime_error once a write has failed.
    void Put(QByteArray block);
    // Waits for every block, ends the stream, writes the central directory and closes the file. Throws
    // std::runtime_error when a write fails (the file is removed).
    void Finish();
    // Stops without finishing: the worker threads end and the file is removed. Never throws.
    void Abandon() noexcept;

    qint64 ContentSize() const;     // bytes of content handed over so far
    qint64 CompressedSize() const;  // bytes of deflate stream written so far

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};
