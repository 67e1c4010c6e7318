#include "reports/copy_disk_model.h"

#include "common/files_helpers.h"

ModelResult<> CopyOneFile(const QString& source, const QString& dest) {
    // An existing file of the same name is replaced (the copy truncates it).
    return Attempt([&] { CopyFileRange(source, dest, 0, 0); });
}
