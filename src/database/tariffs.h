// Tariffs and service lists: the working month's tariffs (each price's values weighted by the days they are in
// force, kept in the session's month state: TDbSession::Month().Tariffs), tariff lookups by id and alias, the
// account service lists "service,percent,tariff;", the flags of a service and the suppliers of a service (the main
// suppliers in the month state's MainSuppliers). It keeps no state of its own beyond the session it reads through, so a routine may make
// one where it needs it: TTariffs(db).
#pragma once

#include "database/working_month.h"

#include <QString>
#include <vector>

class TDbSession;

class TTariffs {
public:
    explicit TTariffs(TDbSession& db) : db_(db) {}

    // ---- the tariff cache: indexed by price id; an id outside it reads as no tariff (0, or -1 where a list
    // routine reports "absent").
    // The tariffs of the month of Date: each price's values weighted by their days in force.
    std::vector<TInfoTar> ReadTariffs(double date);
    // The session's month state with the tariffs of the month of Date in place of its own.
    void DefTarifs(double date);
    // The value of a tariff for a month "yyyymm"; the working month, empty or named, is answered from the cache,
    // another month by the value in force at its start.
    double RetTarif(int priceId, const QString& month);
    // The tariff with that alias: Field "value" or "measure"; Date "yyyymmdd" or empty for the working month.
    double GetTarif(const QString& alias, const QString& field, const QString& date);
    // The same from a month's tariffs: the first tariff of the alias (any case), 0 when none has it.
    static double TariffOfAlias(const std::vector<TInfoTar>& tariffs, const QString& alias, const QString& field);
    double GetNDS();
    QString NamePrice(int priceId, bool withName);
    int RetEdiz(int tariffIndex) const;
    bool RetCount(int tariffIndex) const;
    int GetTarifPU(int serviceId) const;
    int GetTarifKol(int serviceId) const;
    int CodEd(int serviceId, double value) const;

    // ---- account service lists "service,percent,tariff;...": positions are 1-based. A malformed entry raises
    // EConvertError.
    static int CheckServiceList(const QString& list, int serviceId);
    static int CodServiceNumber(const QString& list, int serviceId);
    static int CheckServR(int serviceId, const QString& list, int mode);
    static int CodService(const QString& list, int position);
    static int CodPrice(const QString& list, int serviceId);
    int CodEdiz(const QString& list, int serviceId) const;
    double RetPrice(const QString& list, int serviceId) const;
    // The same over the `services` list of an account, by id or by code.
    int CheckService(const QString& accountId, int serviceId, int tariff);
    int CheckServ(const QString& accountCode, int serviceId, int tariff);
    int DefRefer(const QString& accountCode, int serviceId);

    // ---- the flags of a service (`services` row)
    bool KvService(int serviceId);
    bool RentService(int serviceId);
    bool OurUSLUGA(int serviceId);
    bool KvSal(int serviceId);
    bool FlagU(int serviceId, const QString& flag);

    // ---- suppliers: the main suppliers (read, or put into the session's month state), and the supplier of a
    // service for an account.
    std::vector<TMainPost> ReadMainSuppliers();
    void InitOrgServices();
    int DefiPost(const QString& accountId, int serviceId);
    // The house's service-to-supplier list of the account (empty without a house), and the supplier over it.
    QString HouseSuppliers(const QString& accountId);
    int DefiPostIn(const QString& houseSuppliers, int serviceId) const;

private:
    TDbSession& db_;
};
