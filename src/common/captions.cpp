/*
 * Defines the caption globals and fills or empties them in one pass over the shared key list, so a
 * new key needs no change here.
 */
#include "common/captions.h"

#include "common/shell_services.h"

#define BILLING_DEFINE_CAPTION(name, key) QString Cap##name;
BILLING_CAPTION_KEYS(BILLING_DEFINE_CAPTION)
#undef BILLING_DEFINE_CAPTION
QString CapFlatShort;

void LoadCaptions() {
    ShellServices& shell = Shell();
#define BILLING_LOAD_CAPTION(name, key) Cap##name = shell.GetLangItem(QStringLiteral(key), QString());
    BILLING_CAPTION_KEYS(BILLING_LOAD_CAPTION)
#undef BILLING_LOAD_CAPTION
    CapYearWhen = CapYearWhen.toLower();
    // Derived from CapFlat, so it must follow the loading pass above.
    CapFlatShort = CapFlat.toLower().left(2) + QStringLiteral(".");
}

void ClearCaptions() {
#define BILLING_CLEAR_CAPTION(name, key) Cap##name.clear();
    BILLING_CAPTION_KEYS(BILLING_CLEAR_CAPTION)
#undef BILLING_CLEAR_CAPTION
    CapFlatShort.clear();
}
