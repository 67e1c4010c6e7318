// Reading an honest document of 50 pages with pictures (a heading, paragraphs of styled text, a table and a
// photograph-like picture a page), stored as our document container or as RTF, either in the program
// (LoadDocumentInProcess) or in the reader, the child process behind the system's limits (LoadDocumentFile). One
// way a run, so that each run's peak memory is its own; prints the time, the program's peak memory and the
// child's. bench/document_read_timing.sh drives it.
//   bench_document_read make FILE.rvf|FILE.rtf | inprocess FILE | reader FILE | parts FILE
#include "platform/richdoc/container.h"
#include "platform/richdoc/packed.h"
#include "platform/richdoc/writers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextTable>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kPages = 25;

// A picture with the detail of a photograph (gradients and noise), so that its compressed data is not trivial.
QImage Photo(int seed) {
    QImage image(640, 420, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed) + 1);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 420);
    sky.setColorAt(0, QColor(40 + seed % 80, 110, 200));
    sky.setColorAt(1, QColor(230, 220, 160 + seed % 60));
    p.fillRect(image.rect(), sky);
    for (int k = 0; k < 300; ++k) {
        p.setPen(QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256))));
        p.drawEllipse(QPoint(int(random.bounded(640)), int(random.bounded(420))), int(random.bounded(30)), int(random.bounded(20)));
    }
    return image;
}

void Make(const QString& path) {
    richdoc::Document doc;
    for (int page = 0; page < kPages; ++page) {
        if (page > 0) doc.AddPageBreak();
        doc.AddParagraph(QStringLiteral("Акт обследования дома № %1").arg(page + 1), 1, 1);
        for (int k = 0; k < 12; ++k) {
            doc.AddParagraph(QStringLiteral("Пункт %1. Состояние кровли, фасада и инженерных сетей проверено комиссией; "
                                            "замечания внесены в журнал, сроки устранения согласованы с управляющей "
                                            "организацией. ").arg(k + 1),
                             k % 3, k % 4);
            doc.AddText(QStringLiteral("Ответственный: Иванов И.И."), 9);
        }
        QTextTable* t = doc.AddTable(8, 4);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 4; ++c)
                richdoc::AddCellText(doc, t, r, c, r == 0 ? QStringLiteral("Графа %1").arg(c + 1)
                                                          : QStringLiteral("%1.%2").arg(100 * page + r).arg(c * 25),
                                     r == 0 ? 1 : 0, c == 3 ? 2 : 0);
        richdoc::MergeCells(t, 7, 0, 3, 1);
        doc.AddParagraph(QString(), 0, 0);
        doc.AddPicture(Photo(page), 320, 210);
    }
    if (path.endsWith(QLatin1String(".rtf"))) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(richdoc::ToRtf(doc));
    } else {
        richdoc::SaveContainerFile(doc, path);
    }
    std::printf("pages: %d\n", richdoc::PageCount(doc));
}

double PeakMb(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "bench_document_read make FILE | inprocess FILE | reader FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "make") == 0) {
        Make(path);
        return 0;
    }
    if (std::strcmp(argv[1], "parts") == 0) {
        // The parts of the reader's way, in this process: the read, the packing, the counting and building.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return 1;
        const QByteArray bytes = f.readAll();
        QElapsedTimer timer;
        timer.start();
        // As in the reader, the pictures are packed as the read decodes them (counted with the read here).
        richdoc::Document doc;
        QByteArray packed;
        richdoc::PackingAhead packing(readapart::IntoArray(packed));
        richdoc::LoadDocumentInProcess(bytes, doc);
        const double read = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        packing.Pack(doc);
        const double pack = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        richdoc::Document back;
        richdoc::UnpackDocument(packed, back);
        std::printf("parts: read %.3f s, pack %.3f s (%lld KB), count and build %.3f s\n", read, pack,
                    static_cast<long long>(packed.size() >> 10), double(timer.nsecsElapsed()) / 1e9);
        return 0;
    }
    const bool inReader = std::strcmp(argv[1], "reader") == 0;
    QElapsedTimer timer;
    timer.start();
    richdoc::Document doc;
    richdoc::LoadResult r;
    if (inReader) {
        r = richdoc::LoadDocumentFile(path, doc);
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return 1;
        r = richdoc::LoadDocumentInProcess(f.readAll(), doc);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("%s: %.3f s, %d paragraphs, %d tables, program peak %.0f MB, reader peak %.0f MB\n", argv[1], seconds,
                doc.Text().blockCount(), int(doc.Tables().size()), PeakMb(RUSAGE_SELF), PeakMb(RUSAGE_CHILDREN));
    return 0;
}
