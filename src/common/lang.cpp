/*
 * Forwards caption keys to the shell, reading C strings as UTF-8.
 */
#include "common/lang.h"

#include "common/shell_services.h"

QString Lang(const QString& key) { return Shell().GetLangItem(key); }

QString Lang(const char* key) { return Shell().GetLangItem(QString::fromUtf8(key)); }
