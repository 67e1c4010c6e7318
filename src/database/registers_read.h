// The statements of the register reads and sums (TRegisters, registers_read.cpp), built by pure functions so that
// their texts can be checked without a server. Every outside value is a named parameter of the statement:
// :account, :month, :from, :to, :service, :payservice, :first, :next (payment days), :id, :owner, :alias,
// :field, :peni<k>. Column and table names are written as back-quoted identifiers.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace regread {

// Charges of this service are never kept in the register: their archived sum is always 0.
inline constexpr int kServiceWithoutArchivedCharges = 21;

// A back-quoted identifier (a back quote inside the name is doubled).
QString Ident(const QString& name);

// Register columns read as texts (from the first row) and as amounts (summed); the name is lower case.
bool IsArchiveTextField(const QString& field);
bool IsArchiveAmountField(const QString& field);

// The whole days of a month's payments: the first day and the day after the last day, "yyyy-mm-dd", so that
// payments at any time of the last day count ("yyyymm"; a malformed month gives empty dates).
struct TPayDays {
    QString First;
    QString Next;
};
TPayDays PaymentDays(const QString& month);

// The service ids of a "3,7," list; items that are not integers are left out.
QList<int> ServiceIdList(const QString& list);

// RetArchive: a text column of the first row in month order, or an amount summed as `SumResult`.
QStringList ArchiveLines(const QString& field, bool textField, bool oneMonth);
// RetAccounts / RetArchiveVar / ReadVolume.
QStringList AccountColumnLines(const QString& field);
QStringList ArchiveVarLines(const QString& field);
QStringList VolumeLines(int serviceId);
// SumArc: Condition is the caller's SQL fragment, written as it stands.
QStringList SumArcLines(const QString& field, const QString& condition);
QStringList CountArcLines(bool oneAccount);
QStringList IsArchiveLines(bool oneAccount);
QStringList OkArchiveLines();
QStringList DateWorkLines(bool oneAccount);
// SumRegister: the expression is SQL written by the caller (a script or a report).
QStringList SumRegisterLines(const QString& table, const QString& expression, bool oneMonth);
QStringList ReadTableLines(const QString& table, bool oneRow);

// RetSumArcNac: "sum(`sum`)" with no service, else the sum of the services' `sum<N>` columns.
QStringList ArcChargesLines(const std::vector<int>& services, bool oneMonth);
// RetListArcNac: empty when there is no charged service (no columns to read).
QStringList ArcChargeColumnsLines(const QString& sumColumns, bool oneMonth);
// RetSumNac for a closed month: ServiceId -1 the total `sum`, else `sum<N>`.
QStringList MonthChargesLines(int serviceId);
// RetSumPer: Kind 1 positive rows, Kind 2 and above negative rows, else all; one service when ServiceId >= 0.
QStringList RecalcLines(int kind, int serviceId);
// RetSumOpl: SplitService -1 the payments of services counted in the balance, else the split column
// `sum<SplitService>` (the caller checks that the service is charged); PayService >= 0 limits the payment's
// service.
QStringList PaymentLines(int payService, int splitService);
// RetSumOplPeni: one parameter :peni<k> (k from 1) for each service; none means every payment.
QStringList PenaltyPaymentLines(int serviceCount);
// RetSumSubServices: empty when there is no charged service.
QStringList PaySplitLines(const QString& sumExpression);
QStringList ServiceColumnLines(const QString& field);
QStringList PenaltySettingsLines();
// ReadArchive.
QStringList UniArchiveLines(bool oneDate);

}  // namespace regread
