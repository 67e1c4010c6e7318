// Mutated workbooks read in the reader, the child process behind the system's limits: a few sound workbooks (every
// kind of cell, shared and inline texts, formulas, two sheets, a sheet of some thousands of rows) are changed at
// random (bytes flipped, markup inserted or dropped or repeated, parts cut short; now and then the zip itself) and
// each is read with Workbook::OpenValues. Counts how each read ended: opened, refused as damaged or too large by
// the reader's budget, ended by the system's limits or a signal (the child's death), refused otherwise; none may
// end the program. Where the program's own read (Workbook::Open) opens the same file, the values must be the
// same (a differential check of the reader against the whole read; a mutant that differs is kept in the
// temporary folder). Prints the counts, the slowest read and the program's peak memory.
//   bench_reader_fuzz [iterations] [seed]  |  bench_reader_fuzz compare FILE
#include "platform/read_limits.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

QStringList Cells(xlsx::Workbook& book) {
  QStringList out;
  for (int i = 0; i < book.SheetCount(); ++i) {
    xlsx::Worksheet* sheet = book.Sheet(i);
    out << sheet->Name() + QString::number(book.IsHidden(i));
    sheet->VisitCells([&](int row, int column) {
      const xlsx::CellValue v = sheet->Value(row, column);
      out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                 .arg(row)
                 .arg(column)
                 .arg(int(v.kind))
                 .arg(v.text, xlsx::NumberText(v.number))
                 .arg(v.boolean)
                 .arg(v.formula);
    });
  }
  return out;
}

// The sound workbooks, each as its parts.
std::vector<std::map<std::string, std::string>> Corpus(const QString& dir) {
  std::vector<QString> files;
  {
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* s = book->Sheet(0);
    s->SetText(0, 0, QStringLiteral("Лицевой счёт"));
    s->SetNumber(0, 1, 1234.5);
    s->SetDate(1, 0, 45000);
    s->SetBoolean(1, 1, true);
    s->SetFormula(2, 0, QStringLiteral("B1*2"));
    s->SetRichText(3, 0, {{QStringLiteral("жир"), {}, {}}, {QStringLiteral("ный"), {}, {}}});
    book->AddSheet(QStringLiteral("Второй"))->SetText(4, 4, QStringLiteral("E5"));
    files.push_back(book->Save(dir + "/kinds.xlsx"));
  }
  {
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* s = book->Sheet(0);
    for (int r = 0; r < 3000; ++r) {
      s->SetText(r, 0, QStringLiteral("адрес %1").arg(r % 50));
      s->SetNumber(r, 1, r * 1.25);
      s->SetText(r, 2, QString::number(1000000 + r));
    }
    files.push_back(book->Save(dir + "/rows.xlsx"));
  }
  std::vector<std::map<std::string, std::string>> corpus;
  for (const QString& f : files) {
    xlsx::Package p;
    p.Open(f);
    std::map<std::string, std::string> parts;
    for (const auto& name : p.Parts()) parts[name] = p.Read(name);
    corpus.push_back(std::move(parts));
  }
  return corpus;
}

// Whole elements and attributes, put where a tag begins, so that most mutants stay well-formed and reach the
// reading of cells; and pieces that break the markup.
const char* const kElements[] = {
    "<c r=\"XFE1\"><v>1</v></c>", "<row r=\"1048577\"/>", "<c t=\"s\"><v>99999999</v></c>", "<c t=\"b\"><v>2</v></c>",
    "<c t=\"e\"><v>#N/A</v></c>", "<c t=\"d\"><v>2024-13-45T25:61:00</v></c>", "<c t=\"d\"><v>2024-02-29T12:00:00</v></c>",
    "<c s=\"999\"><v>1</v></c>", "<c s=\"1\"><v>45000.75</v></c>", "<c><f>A1*2</f></c>", "<c><f>SUM(A1:B2)</f><v>3</v></c>",
    "<row r=\"0\"/>", "<row><c r=\"A0\"/></row>", "<x/>", "<c t=\"inlineStr\"><is><r><t>ру</t></r><r><t>сь</t></r></is></c>",
    "<c t=\"str\"><v>_x0041_</v></c>", "<c><v> 12 </v></c>", "<c><v>1e400</v></c>", "<c><v>+5</v></c>",
    "<row r=\"3\"><c r=\"B3\"><v>7</v></c></row>", "<si><t>лишняя</t></si>", "<!-- </row> -->", "<sheetData/>",
    "<c r=\"A1\" t=\"s\"><v>-1</v></c>", "<c t=\"n\"><v>&#x31;&#x32;</v></c>"};
const char* const kBreaking[] = {"<", "</row>", "<!--", "&#0;", "<![CDATA[", "\xFF\xFE", "\xD0", "&bogus;", "\"", ">"};

std::string Mutate(std::string text, std::mt19937& random) {
  auto pick = [&](size_t n) { return n ? size_t(random() % n) : size_t(0); };
  auto tagStart = [&](size_t from) {
    const size_t at = text.find('<', from);
    return at == std::string::npos ? text.size() : at;
  };
  const int steps = 1 + int(random() % 4);
  for (int k = 0; k < steps; ++k) {
    const size_t at = pick(text.size() + 1);
    switch (random() % 10) {
      case 0:
        if (!text.empty()) text[pick(text.size())] = char(random());
        break;
      case 1: text.insert(at, kBreaking[pick(std::size(kBreaking))]); break;
      case 2: {  // an element dropped whole: from a tag's start to the next
        const size_t from = tagStart(at), to = tagStart(from + 1);
        text.erase(from, to - from);
        break;
      }
      case 3: {  // an element repeated many times
        const std::string element = kElements[pick(std::size(kElements))];
        const size_t times = 1 + pick(random() % 3 == 0 ? 3000000 : 100);
        std::string many;
        many.reserve(element.size() * times);
        for (size_t t = 0; t < times; ++t) many += element;
        text.insert(tagStart(at), many);
        break;
      }
      case 4: text.resize(at); break;
      case 5: {  // a number changed
        const size_t digit = text.find_first_of("0123456789", at);
        if (digit != std::string::npos) text.insert(digit, std::to_string(random() % 3 ? random() % 100 : random()));
        break;
      }
      default: text.insert(tagStart(at), kElements[pick(std::size(kElements))]); break;
    }
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "compare") {
    // One file both ways: the lines where the reader and the program's own read differ.
    const QString path = QString::fromLocal8Bit(argv[2]);
    const QStringList whole = Cells(*xlsx::Workbook::Open(path)), values = Cells(*xlsx::Workbook::OpenValues(path));
    for (const QString& line : whole)
      if (!values.contains(line)) std::printf("program only: %s\n", qPrintable(line));
    for (const QString& line : values)
      if (!whole.contains(line)) std::printf("reader only:  %s\n", qPrintable(line));
    return 0;
  }
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 500;
  std::mt19937 random(argc > 2 ? unsigned(std::atoi(argv[2])) : 1u);
  QTemporaryDir dir;
  const auto corpus = Corpus(dir.path());
  const QString file = dir.filePath("mutant.xlsx");
  QMap<QString, int> ends;
  int compared = 0, differing = 0;
  double slowest = 0;
  QElapsedTimer all;
  all.start();
  for (int n = 0; n < iterations; ++n) {
    auto parts = corpus[random() % corpus.size()];
    if (random() % 10 == 0) {
      // The zip itself changed: the whole package's bytes.
      xlsx::Package p;
      for (const auto& [name, data] : parts) p.Write(name, data);
      p.Save(file);
      QFile f(file);
      f.open(QIODevice::ReadOnly);
      std::string bytes = f.readAll().toStdString();
      f.close();
      for (int k = 0; k < 1 + int(random() % 8); ++k)
        if (!bytes.empty()) bytes[random() % bytes.size()] = char(random());
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      f.write(bytes.data(), qint64(bytes.size()));
    } else {
      std::vector<std::string> names;
      for (const auto& [name, data] : parts)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) names.push_back(name);
      // The sheets most often, any other part now and then.
      std::string name = names[random() % names.size()];
      for (const auto& candidate : names)
        if (random() % 2 && candidate.find("worksheets/") != std::string::npos) name = candidate;
      parts[name] = Mutate(parts[name], random);
      xlsx::Package p;
      for (const auto& [part, data] : parts) p.Write(part, data);
      p.Save(file);
    }
    QElapsedTimer timer;
    timer.start();
    QString end;
    QStringList values;
    bool opened = false;
    try {
      auto book = xlsx::Workbook::OpenValues(file);
      values = Cells(*book);
      opened = true;
      end = QStringLiteral("opened");
    } catch (const readlimits::Refusal& refusal) {
      end = refusal.kind() == readlimits::Refusal::Damaged    ? QStringLiteral("refused: damaged")
            : refusal.kind() == readlimits::Refusal::TooLarge ? QStringLiteral("refused: too large")
                                                              : QStringLiteral("child ended: ") + QString::fromUtf8(refusal.what());
    } catch (const xlsx::Error&) {
      end = QStringLiteral("refused: not a readable workbook");
    } catch (const std::exception& e) {
      end = QStringLiteral("other: ") + QString::fromUtf8(e.what()).left(60);
    }
    slowest = std::max(slowest, double(timer.nsecsElapsed()) / 1e9);
    ++ends[end];
    if (opened) {
      try {
        auto whole = xlsx::Workbook::Open(file);
        const QStringList expected = Cells(*whole);
        ++compared;
        if (expected != values) {
          ++differing;
          QFile::copy(file, QDir::temp().filePath(QStringLiteral("differing_%1.xlsx").arg(n)));
        }
      } catch (const std::exception&) {
        ++ends[QStringLiteral("opened in the reader, refused by the whole read")];
      }
    }
  }
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  std::printf("%d mutated workbooks in %.1f s; the program went on after every one\n", iterations,
              double(all.elapsed()) / 1000);
  for (auto it = ends.begin(); it != ends.end(); ++it) std::printf("  %5d  %s\n", it.value(), qPrintable(it.key()));
  std::printf("opened in both ways: %d, values differing: %d\n", compared, differing);
  std::printf("slowest read %.2f s; peak memory: program %ld MB, largest reader %ld MB\n", slowest,
              self.ru_maxrss / 1024, children.ru_maxrss / 1024);
  return differing ? 1 : 0;
}
