// The checks before an export: service codes only for the templates after the accounts one, the organisation's
// requisites, the columns the exports read (with their action texts), and the house data of the two house
// templates for the houses that pass the house filter.
#include "importgis_fixture.h"

#include "exchange/error_list.h"
#include "exchange/pre_export_checks.h"

using namespace exchange;

namespace {

// Keeps the order of the entries, so the comparisons below check the sequence of errors as well as
// their wording. Action texts are dropped here and need checks of their own.
QStringList Texts(const ErrorList& errors) {
    QStringList out;
    for (const TErrorList& e : errors.Entries()) out << e.Error;
    return out;
}

}  // namespace

TEST_F(ImportGisTest, ServiceChecksRunOnlyAfterTheAccountsTemplate) {
    // Service 60 is the one meant to be reported: it is charged, has 0 in both groups and has both
    // directory fields empty, which gives its three errors. Services 61 and 62 have both fields
    // filled, and 63 has `flag_nac` 0.
    Sql({"insert into `services` (`id`,`name`,`flag_nac`,`gr1`,`gr2`,`spr_gisjkh`,`cod_gisjkh`) values "
         "(60,'Вывоз ТКО',1,0,0,'',''),(61,'Отопление',1,0,1,'2','7'),(62,'Домофон',1,1,0,'50','9'),"
         "(63,'Разовая',0,0,0,'','')"});
    const QString bik = QStringLiteral("044525225"), account = QStringLiteral("40702810900000000001");
    // The faulty service 60 is already in the table for these indexes, so an empty list shows that
    // the service check was skipped, not that the services were in order. Index 3 then reports it
    // from the same data.
    for (int index : {0, 1, 2}) {
        ErrorList errors;
        const RequisiteResult r = CheckRequisites(dm, index, bik, account, errors);
        EXPECT_TRUE(errors.IsEmpty()) << index << Texts(errors).join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(r.Recorded);
        EXPECT_TRUE(r.HousesHaveKrRequisites);
    }
    ErrorList errors;
    EXPECT_TRUE(CheckRequisites(dm, 3, bik, account, errors).Recorded);
    // `GR1` 1 needs no group; a group in `GR2` is enough; a service that is not charged is not checked.
    EXPECT_EQ(Texts(errors), (QStringList{QStringLiteral("Услуга \"Вывоз ТКО\" не задана группа коммунальных услуг в ГИС ЖКХ"),
                                          QStringLiteral("Услуга \"Вывоз ТКО\" не задан реестровый номер справочника в ГИС ЖКХ"),
                                          QStringLiteral("Услуга \"Вывоз ТКО\" не задан код в ГИС ЖКХ")}));
    EXPECT_EQ(errors.Entries()[0].Action, QStringLiteral("\"Справочники => Услуги ЖКХ\" закладка \"ГИС ЖКХ\""));

    ErrorList org;
    // A BIK made of a single blank counts as missing, just like an empty account. Index 0 keeps
    // the service errors out, so these two entries are the whole list.
    CheckRequisites(dm, 0, QStringLiteral(" "), QString(), org);
    EXPECT_EQ(Texts(org), (QStringList{QStringLiteral("В данных организации не указан БИК"),
                                       QStringLiteral("В данных организации не указан РС - расчетный счет")}));
    EXPECT_EQ(org.Entries()[1].Action, QStringLiteral("\"Сервис => Установка\" закладка \"Коды\""));
}

TEST_F(ImportGisTest, MissingColumnsAreNamedWithTheirActions) {
    // Dropping `rs_kr` adds no error. It shows up only as HousesHaveKrRequisites turning false,
    // while each of the other three dropped columns gives one entry.
    Sql({"alter table `accounts` drop column `entrance`, drop column `housing_is`",
         "alter table `registered` drop column `snils`", "alter table `houses` drop column `rs_kr`"});
    ErrorList errors;
    const RequisiteResult r =
        CheckRequisites(dm, 0, QStringLiteral("044525225"), QStringLiteral("40702810900000000001"), errors);
    EXPECT_FALSE(r.HousesHaveKrRequisites);
    // The texts name the requisites STAIRCASE and JILOE, although the columns dropped are
    // `entrance` and `housing_is`. Someone who renames a column must keep the two sets of names
    // apart.
    EXPECT_EQ(Texts(errors), (QStringList{QStringLiteral("В справочнике л/с нет реквизита STAIRCASE N(3) - номер подъезда"),
                                          QStringLiteral("В справочнике л/с нет реквизита JILOE L(1) - жилое/нежилое"),
                                          QStringLiteral("В справочнике жильцов нет реквизита SNILS C(14) - страховой номер")}));
    EXPECT_EQ(errors.Entries()[0].Action, kActionAccounts);
    EXPECT_EQ(errors.Entries()[2].Action, kActionResidents);
    // The table and the column are both asked for in another letter case than the one used in the
    // SQL, so the lookup has to ignore case.
    EXPECT_TRUE(HasColumn(dm, QStringLiteral("ACCOUNTS"), QStringLiteral("AccGis")));
}

TEST_F(ImportGisTest, HousesWithoutFiasAndIdHouseStopBeforeTheHouseChecks) {
    Sql({"alter table `houses` drop column `fias`, drop column `id_house`"});
    TFormImportGIS* w = OpenByCommand();
    Select(w, 1);
    w->RunExport();
    ASSERT_EQ(protocols.size(), 1u);
    // The comparison is exact: had the house checks run after the column check, their own entries
    // would have lengthened this list. The result goes to one protocol, and no message box
    // appears.
    EXPECT_EQ(ProtocolErrors(),
              (QStringList{QStringLiteral("В справочнике домов нет реквизита FIAS C(50) - код ФИАС"),
                           QStringLiteral("В справочнике домов нет реквизита ID_HOUSE C(20) - Уникальный номер дома в ГИС ЖКХ")}));
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(ImportGisTest, HouseChecksByTemplateKindAndFilter) {
    // The blanking runs before the insert, so it reaches the houses already there, while houses 3
    // and 4 keep their `fias`. House 1 also gets `flras` 0, which is what OnlyCalculated filters
    // on.
    Sql({"update `houses` set `fias`='', `cadastral`='', `kole`=0, `kolp`=0",
         "update `houses` set `flras`=0 where `id`=1",
         "insert into `houses` (`id`,`street`,`home`,`flras`,`typebuild`,`fias`) values (3,'ул. Новая',1,1,1,'f-3'),"
         "(4,'ул. Лесная',9,1,2,'f-4')"});
    // Expected lines follow the address, not the id: house 4 on Лесная comes before house 3 on
    // Новая. House 3 has `typebuild` 1 and is reported for both house templates. Under "РСО" house
    // 9 passes the filter, yet its empty CADASTRAL, KOLE and KOLP are not reported.
    const struct {
        int index;
        const char* orgType;
        bool onlyCalculated;
        QStringList expected;
    } cases[] = {
        {0, "УО", false,
         {QStringLiteral("Дом \"УЛ. НОВАЯ 1\" не задан тип строения"),
          QStringLiteral("Дом \"УЛ. САДОВАЯ 3\" не заполнено поле \"FIAS\"")}},
        {1, "УО", false,
         {QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 7а\" не заполнено поле \"FIAS\""),
          QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 7а\" не заполнено поле \"CADASTRAL\""),
          QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 7а\" не заполнено поле \"KOLE\"-кол-во этажей"),
          QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 7а\" не заполнено поле \"KOLP\"-кол-во подъездов"),
          QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 9\" не заполнено поле \"CADASTRAL\""),
          QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 9\" не заполнено поле \"KOLE\"-кол-во этажей"),
          QStringLiteral("Дом \"УЛ. ЛЕСНАЯ 9\" не заполнено поле \"KOLP\"-кол-во подъездов"),
          QStringLiteral("Дом \"УЛ. НОВАЯ 1\" не задан тип строения")}},
        // only calculated houses: house 7а is left out
        {1, "РСО", true,
         {QStringLiteral("Дом \"УЛ. НОВАЯ 1\" не задан тип строения")}},
        {2, "УО", false, {}},
    };
    for (const auto& c : cases) {
        ErrorList errors;
        HouseCheckOptions o;
        o.TemplateIndex = c.index;
        o.OrgType = QString::fromUtf8(c.orgType);
        o.OnlyCalculated = c.onlyCalculated;
        o.HousesHaveNogis = true;
        int steps = 0;
        // Progress counts the houses of the table, not the ones checked: four calls with a count
        // of 4 are expected even for template 2, which reports nothing, and for the run that
        // filters house 1 out.
        o.Step = [&steps](int, int count) {
            ++steps;
            EXPECT_EQ(count, 4);
        };
        CheckHouses(dm, o, errors);
        EXPECT_EQ(Texts(errors), c.expected) << c.index << c.orgType;
        EXPECT_EQ(steps, 4);
    }
    // This run leaves Step unset, so CheckHouses has to work without a progress callback. The
    // first entry is the FIAS of house 7а and the last the building type of house 3, and each
    // action names the field to fill in.
    ErrorList errors;
    HouseCheckOptions o;
    o.TemplateIndex = 1;
    o.OrgType = QStringLiteral("УО");
    CheckHouses(dm, o, errors);
    EXPECT_EQ(errors.Entries()[0].Action, QStringLiteral("Справочники => Список домов, заполнить поле \"FIAS\""));
    EXPECT_EQ(errors.Entries().back().Action, QStringLiteral("Справочники => Список домов, заполнить поле \"TYPEBUILD\""));
}
