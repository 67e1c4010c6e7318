// Writing 100,000 cells (10,000 rows of numbers and texts) into a new workbook and saving it; prints the time of
// the cell writes and of the save, against the time to write the same values as a CSV text (a baseline measured
// in the same run).
#include "platform/xlsx/workbook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

int main() {
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* s = book->Sheet(0);
    for (int r = 0; r < 10000; ++r)
        for (int c = 0; c < 10; ++c) {
            if (c % 2) s->SetText(r, c, QStringLiteral("т%1").arg(r % 100));
            else s->SetNumber(r, c, r * 0.5 + c);
        }
    const qint64 writeMs = timer.elapsed();
    book->Save(dir.filePath("big.xlsx"));
    const qint64 totalMs = timer.elapsed();

    timer.restart();
    QFile csv(dir.filePath("big.csv"));
    csv.open(QIODevice::WriteOnly);
    QTextStream out(&csv);
    for (int r = 0; r < 10000; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c) out << ';';
            if (c % 2) out << QStringLiteral("т%1").arg(r % 100);
            else out << (r * 0.5 + c);
        }
        out << '\n';
    }
    out.flush();
    csv.close();
    const qint64 csvMs = timer.elapsed();
    std::printf("100000 cells: write %lld ms, write and save %lld ms; the same values as CSV %lld ms\n",
                static_cast<long long>(writeMs), static_cast<long long>(totalMs), static_cast<long long>(csvMs));
    return 0;
}
