// Reading an honest large workbook: 200,000 rows by 30 columns (an account number and an address as shared
// strings, a date, numbers with and without decimals, a text written inline), opened with every sheet read and
// every cell's value taken, either in the program (Workbook::Open) or in the reader, the child process behind the
// system's limits, as the exchange's import reads it (Workbook::OpenValues) or as a script's OPENXLS reads it
// (Workbook::OpenInReader, with the sheets' sizes). One way a run, so that each run's peak memory is its own;
// prints the time, the program's peak memory and the child's. bench/xlsx_read_timing.sh drives it.
// A template (a form of a few hundred styled cells, merges and widths: "maketemplate") is opened as the report
// runner opens one ("checked": counted in the reader, then opened in the program) or in the program alone
// ("inprocess"): the difference is what the reader's check costs (bench/xlsx_read_timing.sh ... checked).
//   bench_xlsx_read make FILE | maketemplate FILE | inprocess FILE | reader FILE | openxls FILE | checked FILE
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kRows = 200000, kColumns = 30;

void Make(const QString& path) {
  xlsx::Package p;
  p.Write("[Content_Types].xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>)");
  p.Write("_rels/.rels",
          R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
  p.Write("xl/workbook.xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Лицевые счета" sheetId="1" r:id="rId1"/></sheets></workbook>)");
  p.Write("xl/_rels/workbook.xml.rels",
          R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)");
  p.Write("xl/styles.xml",
          R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="4" applyNumberFormat="1"/></cellXfs></styleSheet>)");
  // Shared strings: one account number a row, and 5,000 addresses the rows share.
  std::string sst = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
  for (int r = 0; r < kRows; ++r) sst += "<si><t>" + std::to_string(1000000000 + r) + "</t></si>";
  for (int a = 0; a < 5000; ++a)
    sst += "<si><t>г. Город, ул. Улица " + std::to_string(a) + ", д. " + std::to_string(a % 97 + 1) + "</t></si>";
  sst += "</sst>";
  p.Write("xl/sharedStrings.xml", std::move(sst));
  std::string sheet =
      R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  sheet.reserve(size_t(kRows) * kColumns * 30);
  for (int r = 0; r < kRows; ++r) {
    const std::string n = std::to_string(r + 1);
    sheet += "<row r=\"" + n + "\">";
    for (int c = 0; c < kColumns; ++c) {
      const std::string ref = xlsx::ColumnName(c).toStdString() + n;
      if (c == 0) sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(r) + "</v></c>";
      else if (c == 1) sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(kRows + r % 5000) + "</v></c>";
      else if (c == 2) sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(45000 + r % 365) + "</v></c>";
      else if (c == 3) sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>кв. " + std::to_string(r % 300) + "</t></is></c>";
      else if (c % 2) sheet += "<c r=\"" + ref + "\" s=\"2\"><v>" + std::to_string(r % 10000) + "." + std::to_string(c) + "5</v></c>";
      else sheet += "<c r=\"" + ref + "\"><v>" + std::to_string(r * c % 100000) + "</v></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::printf("sheet part: %.0f MB\n", double(sheet.size()) / (1 << 20));
  p.Write("xl/worksheets/sheet1.xml", std::move(sheet));
  p.Save(path);
}

// A form like the report and exchange templates: a title, a header of merged cells, a block of marker cells and
// a few hundred cells of text and numbers, styled, on two sheets.
void MakeTemplate(const QString& path) {
  auto book = xlsx::Workbook::Create();
  for (int k = 0; k < 2; ++k) {
    xlsx::Worksheet* sheet = k == 0 ? book->Sheet(0) : book->AddSheet(QStringLiteral("Итоги"));
    sheet->SetText(0, 0, QStringLiteral("Счёт-извещение за {Период}"));
    sheet->Merge({0, 0, 0, 11});
    for (int c = 0; c < 12; ++c) {
      sheet->SetText(2, c, QStringLiteral("Графа %1").arg(c + 1));
      sheet->SetColumnWidth(c, 10 + c);
    }
    for (int r = 3; r < 40; ++r)
      for (int c = 0; c < 12; ++c) {
        if (c % 3 == 0) sheet->SetText(r, c, QStringLiteral("{Поле%1_%2}").arg(r).arg(c));
        else sheet->SetNumber(r, c, r * 100 + c + 0.25);
      }
    xlsx::FontSpec bold;
    bold.bold = true;
    for (int c = 0; c < 12; ++c) sheet->SetFont(xlsx::StyleTarget::At(2, c), bold);
  }
  book->Save(path);
}

double PeakMb(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_maxrss) / 1024;
}

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_xlsx_read make|maketemplate|inprocess|reader|openxls|checked FILE\n");
    return 2;
  }
  const std::string way = argv[1];
  const QString file = QString::fromLocal8Bit(argv[2]);
  try {
    if (way == "make") {
      Make(file);
      return 0;
    }
    if (way == "maketemplate") {
      MakeTemplate(file);
      return 0;
    }
    QElapsedTimer timer;
    timer.start();
    auto book = way == "reader"    ? xlsx::Workbook::OpenValues(file)
                : way == "openxls" ? xlsx::Workbook::OpenInReader(file, true)
                : way == "checked" ? xlsx::Workbook::OpenChecked(file)
                                   : xlsx::Workbook::Open(file);
    qint64 cells = 0;
    double sum = 0;
    qint64 chars = 0;
    for (int i = 0; i < book->SheetCount(); ++i) {
      xlsx::Worksheet* sheet = book->Sheet(i);
      sheet->VisitCells([&](int row, int column) {
        const xlsx::CellValue v = sheet->Value(row, column);
        ++cells;
        sum += v.number;
        chars += v.text.size();
      });
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%s: %.3f s, %lld cells (sum %.0f, %lld characters); program: %.1f s of processor time, "
                "peak %.0f MB; reader: %.1f s of processor time, peak %.0f MB\n",
                way.c_str(), seconds, static_cast<long long>(cells), sum, static_cast<long long>(chars),
                CpuSeconds(RUSAGE_SELF), PeakMb(RUSAGE_SELF), CpuSeconds(RUSAGE_CHILDREN), PeakMb(RUSAGE_CHILDREN));
  } catch (const std::exception& e) {
    std::printf("%s: failed: %s\n", way.c_str(), e.what());
    return 1;
  }
  return 0;
}
