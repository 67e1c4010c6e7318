#include "reports/register_windows.h"

#include "database/db_session.h"
#include "database/dmform.h"
#include "reports/barcode_window.h"
#include "reports/document_window.h"
#include "reports/edit_report_window.h"
#include "reports/reclama_window.h"
#include "reports/reestr_window.h"
#include "reports/report_runner.h"
#include "windows/period_dialog.h"

namespace reports {

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterReportWindows(factory);
    RegisterReportRunner(factory, dm);
    // Reports ask their period (and, where both templates exist, Excel or rich text) in the period dialog.
    ReportRunner(dm).AskPeriod = [](QString& p1, QString& p2, QString& code, const QString& info) {
        return TFormSetDate::Execute(p1, p2, code, info, false);
    };
    // Bar-code cells of Excel reports are pictures drawn with the definitions of this base.
    ReportRunner(dm).BarCodePicture = [&dm](int number, const QString& value, QByteArray& png) {
        QSize size;
        return dm.CreateBarCodeExcel(number, value, size, png);
    };
    RegisterEditReportWindow(factory, dm);
    RegisterReestrWindows(factory, dm);
    // The reports draw with the module's copy of the bar-code definitions: read again after each saved change.
    RegisterBarCodeWindow(factory, dm, [&dm] { dm.InitBarCodes(); });
    RegisterReclamaWindow(factory, dm);
}

}  // namespace reports
