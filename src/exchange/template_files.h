// The template files of the exchange window: the check behind the items of "Скачать шаблон" (a chosen file's
// name against the item's caption, and its version after the last "-"), and the acceptance of a payment-document
// template behind "Принять шаблон ПД" (the file checked where it lies, copied into "Gis/" only when accepted,
// made the current payment-document template).
#pragma once

#include <QString>
#include <QStringList>

namespace exchange {

class ImportGisModel;

// The captions of the seven check items, in menu order.
QStringList TemplateCheckCaptions();

// What a check of a file name against a caption found: the version, or the message that refuses the file.
struct TemplateNameCheck {
    QString Version;
    QString Error;
};
// The name (without folder and extension) must begin with the caption, letter case ignored; the version is the
// text after its last "-", at most 20 characters.
TemplateNameCheck CheckTemplateName(const QString& caption, const QString& path);

// The check item: asks for a file and shows what refuses it; the version of an accepted file, empty otherwise.
QString RunTemplateCheck(const QString& caption);

// Accepts a payment-document template: asks for the file, checks its sheets where it lies, copies it into
// "Gis/" under its own name (through a temporary name, never onto itself), stores `gis.templatepd`, refreshes the
// model's template list and says so. False after the message that refused it; nothing is copied or deleted then.
bool AcceptPaymentTemplate(ImportGisModel& model);

inline const QString kNoTemplateChosen = QStringLiteral("Не выбран файл шаблона!!!");
inline const QString kTemplateVersionUnknown = QStringLiteral("Не могу определить версию шаблона!!!");
inline const QString kDoneMessage = QStringLiteral("Успешное завершение операции!");
QString MissingFileText(const QString& path);
QString WrongTemplateText(const QString& fileName);

}  // namespace exchange
