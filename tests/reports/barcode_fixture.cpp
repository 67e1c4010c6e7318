/*
 * Gives a bar-code test a data module connected to a scratch database, with Russian captions and
 * with messages and file dialogs recorded. The constructor installs the shell and connects dm; a
 * test then seeds rows through Sql, acts through dm or a window, and checks the outcome through
 * Rows, on a connection apart from dm's. Teardown goes backwards: windows first, then the shell,
 * then the members.
 */
#include "barcode_fixture.h"

#include "support/author.h"
#include "platform/richdoc/zipio.h"
#include "reports/document_window.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>

BarCodeDbTest::BarCodeDbTest() : dm(shell) {
    // Moves Qt's standard locations to test folders, so it comes before anything here can ask for
    // a path.
    QStandardPaths::setTestModeEnabled(true);
    // Window tests compare whole messages: "Создать линейный штрих-код?" repeats the words of
    // CreateNew1DBarCode, so rewording a caption can fail them.
    const QMap<QString, QString> captions = {
        {"Add", "Добавить"}, {"Edit", "Изменить"}, {"Delete", "Удалить"}, {"New", "Создать"},
        {"Name", "Наименование"}, {"Type", "Тип"}, {"Text", "Текст"}, {"Height", "Высота"},
        {"Width", "Ширина"}, {"Left", "Отступ слева"}, {"Top", "Отступ сверху"}, {"Tilt", "Наклон"},
        {"Use0To359Degrees", "от 0 до 359 градусов"}, {"Proportion", "Пропорция"},
        {"RatioBetweenWideNarrowLines", "Отношение широкой линии к узкой"},
        {"NormalValuesFrom2_3", "обычно от 2 до 3"}, {"LineWidth", "Ширина линии"},
        {"WidthSmallestLine", "ширина самой узкой линии"}, {"ChecksumCode39", "Контрольная сумма"},
        {"CalcCS", "Вычислять"}, {"MethodCalc", "Метод"}, {"Encoding", "Кодировка"}, {"Indent", "Отступ"},
        {"SizePx", "Размер, точек"}, {"Ok", "Ok"}, {"Cancel", "Отмена"}, {"Help", "Справка"},
        {"Print", "Печать"}, {"SaveAsJpeg", "Сохранить в JPEG"}, {"Linear", "Линейный"},
        {"Dimensional", "Двухмерный"}, {"Error", "Ошибка"}, {"ErrCorTableEntries", "Ошибка корректировки таблицы "},
        {"ErrAddTableEntries", "Ошибка добавления в таблицу "}, {"CreateNew1DBarCode", "Создать линейный штрих-код"},
        {"CreateNew2DBarCode", "Создать двухмерный штрих-код"}, {"AdvertisingReceipts", "Реклама в квитанциях"},
        {"ShowReceipt", "Показывать в квитанции"}, {"OpenEditor", "Открыть в редакторе"},
        {"SaveChanges", "Сохранить изменения"}, {"ConfirmDelete", "Удалить"}, {"Alias", "Идентификатор"},
        {"ErrDeleteTableEntries", "Ошибка удаления из таблицы "},
    };
    for (auto it = captions.begin(); it != captions.end(); ++it) shell.Captions.insert(it.key(), it.value());
    // The window tests expect this 7 in the author column of saved rows.
    SetAuthorId(dm, 7);
    SetShell(&shell);
    const auto p = db.Params();
    if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
        throw std::runtime_error("cannot connect to the scratch database");
}

BarCodeDbTest::~BarCodeDbTest() {
    // Windows hold on to dm and the shell, so they must go while both still exist.
    CloseWindows();
    SetShell(nullptr);
}

void BarCodeDbTest::Sql(std::initializer_list<QString> statements) {
    for (const QString& s : statements) db.Conn().Execute(s);
    db.Conn().Commit();
}

QStringList BarCodeDbTest::Rows(const QString& query) {
    QStringList out;
    auto ds = db.Conn().Open(query);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList fields;
        for (int i = 0; i < ds->FieldCount(); ++i) fields.append(ds->AsString(i));
        out.append(fields.join(QLatin1Char('|')));
    }
    // Ends the read's transaction: on a server that keeps one snapshot per transaction, the next
    // call would otherwise miss rows dm has committed since.
    db.Conn().Commit();
    return out;
}

void BarCodeDbTest::CloseWindows() {
    // A window takes its own top-level children (menus) along: each is looked up again before it goes.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TWorkWindow*>(w)) windows.append(w);
    for (const QPointer<QWidget>& w : windows) delete w.data();
    // Outside a running event loop processEvents leaves deleteLater objects alone, so their
    // deletion is forced first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QByteArray ZipEntryEndingWith(const QByteArray& archive, const QString& suffix) {
    QList<richdoc::ZipEntry> entries;
    // An unreadable archive, a missing entry and an entry without data all come back as empty
    // bytes.
    if (!richdoc::ReadZip(archive, entries)) return {};
    for (const auto& e : entries)
        if (e.name.endsWith(suffix)) return e.data;
    return {};
}
