// A zip archive written as its content comes: the content is handed over in blocks, each block is deflated in a
// worker thread into an entry of its own, and the entries are written in the blocks' order, so packing costs
// little more than producing the content, and memory holds only the blocks in flight. The archive is a standard
// one (unzip, Python's zipfile and libzip read it); its entries, concatenated in order, are the content
// (`unzip -p` gives it back whole). Content of one block is one entry named by the entry name itself; longer
// content gives the entries name.0001, name.0002, ... Offsets past 4 GiB get the zip64 records.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

class TZipStreamWriter {
public:
    // Creates (replacing) the archive, mode 0600. Throws std::runtime_error when the file cannot be made.
    // threads: the deflating threads (at least 1); level: the deflate level, 1 (the fastest) to 3.
    TZipStreamWriter(const QString& path, const QString& entryName, int threads, int level = 1,
                     const QDateTime& stamp = QDateTime::currentDateTime());
    // Abandons an archive not finished: its file is removed.
    ~TZipStreamWriter();
    TZipStreamWriter(const TZipStreamWriter&) = delete;
    TZipStreamWriter& operator=(const TZipStreamWriter&) = delete;

    // The next block of the content (an entry of its own). Waits while the most blocks are in flight (one per
    // thread and two more). Throws std::runtime_error once a write has failed.
    void Put(QByteArray block);
    // Waits for every block, writes the central directory and closes the file. Throws std::runtime_error when a
    // write fails (the file is removed then).
    void Finish();
    // Stops without finishing: the worker threads end and the file is removed. Never throws.
    void Abandon() noexcept;

    // The entries written by Finish.
    int Entries() const;

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};
