/*
 * Loads one icon set from the `ico` table as a list of equal-sized images, lets the list be edited
 * in memory, and writes it back as a single strip. Load fixes the alias and size that the later
 * calls work with. AddPicture, ReplacePicture and Move touch just the list and raise changed_, and
 * Save joins the list and stores it under that alias. Failures come back as refusals carrying the
 * text to show, and the state is changed after the step that can fail.
 */
#include "designers/admin_ico_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "shell/icon_strip.h"

#include "platform/read_apart.h"
#include "platform/read_limits.h"

#include <QDir>
#include <QPainter>

#include <new>

namespace designers {

// The position in this list is the choice number that Load takes and that the window gives its
// radio buttons. The window reads three entries by index, so order and count matter there.
const std::vector<TIconSetChoice>& IconSetChoices() {
    static const std::vector<TIconSetChoice> choices{{QStringLiteral("Ico16"), 16, QStringLiteral("16 x 16")},
                                                     {QStringLiteral("Ico24"), 24, QStringLiteral("24 x 24")},
                                                     {QStringLiteral("Ico32"), 32, QStringLiteral("32 x 32")}};
    return choices;
}

// Whether a picture counts as transparent depends on its format, not on its pixels: a fully opaque
// picture with an alpha channel skips the masking below.
QImage FitIcon(const QImage& picture, int size) {
    const bool transparent = picture.hasAlphaChannel();
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(transparent ? QColor(Qt::transparent) : QColor(Qt::white));
    {
        QPainter p(&icon);
        // Source mode copies the alpha values as they are instead of blending them over the fill.
        // A 20 x 10 picture cut to 16 paints rows 0 to 9; rows 10 to 15 keep the fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), picture.convertToFormat(QImage::Format_ARGB32), QRect(0, 0, size, size));
    }
    if (!transparent) {
        // Taken before the loop, which overwrites this very pixel. For an opaque 10 x 10 picture
        // at size 16 it lies in the white extension, so white pixels inside the picture turn
        // transparent too.
        const QRgb mask = icon.pixel(0, size - 1);
        for (int y = 0; y < size; ++y) {
            auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
            for (int x = 0; x < size; ++x)
                if (line[x] == mask) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return icon;
}

// The members are replaced after the query has succeeded, so a refusal leaves the previous set and
// its unsaved changes in place.
ModelResult<void> TAdminIcoModel::Load(TDbSession& dm, int choice) {
    const auto& choices = IconSetChoices();
    if (choice < 0 || choice >= static_cast<int>(choices.size()))
        return ModelResult<void>::Refusal(QStringLiteral("Нет набора значков с номером %1").arg(choice));
    QByteArray bytes;
    bool missing = false;
    try {
        auto ds = dm.OpenRead({QStringLiteral("select `ico` from `ico` where `alias`=:alias")},
                              {{QStringLiteral("alias"), choices[choice].Alias}});
        missing = ds->IsEmpty();
        if (!missing) bytes = ds->AsBytes(0);
    } catch (const sql::Error& e) {
        return ModelResult<void>::Refusal(e.Message());
    }
    choice_ = choice;
    alias_ = choices[choice].Alias;
    size_ = choices[choice].Size;
    rowMissing_ = missing;
    readProblem_.clear();
    try {
        icons_ = CutStoredStrip(bytes, size_);
    } catch (const readlimits::Refusal& refusal) {
        icons_.clear();
        readProblem_ = QStringLiteral("Набор значков \"%1\" не прочитан: %2.").arg(alias_, QString::fromUtf8(refusal.what()));
    }
    // Must be worked out before the built-in icons fill the list. A non-empty blob whose reading
    // was refused also counts as foreign, so saving over it asks first.
    foreign_ = icons_.isEmpty() && !bytes.isEmpty();
    if (icons_.isEmpty()) icons_ = BuiltInStrip(size_);
    changed_ = false;
    return {};
}

QString TAdminIcoModel::SampleCaption(int index) const {
    return Lang("CurrentIcon") + u' ' + QString::number(index) + QStringLiteral(" : ") + QString::number(Count());
}

QString TAdminIcoModel::ForeignMessage() { return Lang("IconSetOldFormat"); }
QString TAdminIcoModel::OverwriteQuestion() { return Lang("IconSetOverwriteOld"); }
QString TAdminIcoModel::MoveNote() { return Lang("IconMoveRenumbers"); }

// Touches no members, so its callers can return a refusal with the icon list unchanged.
ModelResult<QImage> TAdminIcoModel::ReadPicture(const QString& file, int size) {
    // The picture is decoded in the program's reader; only the corner the icon is cut from comes back.
    QImage corner;
    try {
        corner = readapart::PictureCornerFile(file, size);
    } catch (const readlimits::Refusal& refusal) {
        return ModelResult<QImage>::Refusal(readlimits::RefusalMessage(QDir::toNativeSeparators(file), refusal));
    } catch (const std::bad_alloc&) {
        return ModelResult<QImage>::Refusal(readlimits::OutOfMemoryMessage(QDir::toNativeSeparators(file)));
    }
    if (corner.isNull()) return ModelResult<QImage>::Refusal(Lang("NotPictureFile") + QStringLiteral(" \"") + file + u'"');
    return FitIcon(corner, size);
}

// The index returned is that of the appended icon: with five icons before the call it is 5.
ModelResult<int> TAdminIcoModel::AddPicture(const QString& file) {
    const ModelResult<QImage> icon = ReadPicture(file, size_);
    if (!icon.Ok()) return icon.Status();
    icons_ << icon.Value();
    changed_ = true;
    return Count() - 1;
}

ModelResult<int> TAdminIcoModel::ReplacePicture(int index, const QString& file) {
    if (index < 0 || index >= Count()) return ModelResult<int>::Refusal(QStringLiteral("Нет значка с номером %1").arg(index));
    const ModelResult<QImage> icon = ReadPicture(file, size_);
    if (!icon.Ok()) return icon.Status();
    icons_[index] = icon.Value();
    changed_ = true;
    return index;
}

// Moving 0 to 2 in A B C D gives B C A D. Equal positions return false, so a drop on the same
// place does not mark the set as changed.
bool TAdminIcoModel::Move(int from, int to) {
    if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return false;
    icons_.move(from, to);
    changed_ = true;
    return true;
}

ModelResult<void> TAdminIcoModel::Save(TDbSession& dm) {
    const QByteArray strip = JoinStrip(icons_, size_);
    const QString now = DateTimeToKey(2, QStringLiteral("-"), tdt::Now());
    const WriteResult written = ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            sql::Query read(c);
            // The locking read keeps a found row from being changed or deleted by others until the
            // transaction ends, so the choice between update and insert still holds when the write
            // runs.
            read.Add(QStringLiteral("select `id` from `ico` where `alias`=:alias for update"));
            read.Bind(QStringLiteral("alias"), alias_);
            const bool exists = !read.Open()->IsEmpty();
            sql::Query write(c);
            if (exists) {
                write.Add(QStringLiteral("UPDATE `ico` SET "))
                    .Add(QStringLiteral("`ico`=:Ico"))
                    .Add(QStringLiteral(",`date_upd`=:date_upd"))
                    .Add(QStringLiteral(",`author`=:author"))
                    .Add(QStringLiteral("WHERE `alias`=:alias"));
                write.Bind(QStringLiteral("date_upd"), now);
            } else {
                // A new row gets the alias as its name too; the one binding of :alias below serves
                // both places.
                write.Add(QStringLiteral("INSERT INTO `ico` (`alias`, `name`, `ico`, `date_ins`, `author`)"))
                    .Add(QStringLiteral(" VALUES (:alias, :alias, :Ico, :date_ins, :author)"));
                write.Bind(QStringLiteral("date_ins"), now);
            }
            write.Bind(QStringLiteral("Ico"), strip);
            write.Bind(QStringLiteral("author"), dm.AuthorId());
            write.Bind(QStringLiteral("alias"), alias_);
            write.Exec();
        });
    if (written.Refused())
        return ModelResult<void>::Refusal(Lang("ErrCorTableEntries") + QStringLiteral(" \"Ico\". ") + CapError +
                                          u' ' + written.Message);
    if (!written.Ok()) return written;  // the session has said why
    // The row now exists and holds a strip of this size, so the next save asks no overwrite
    // question. The failure returns above skip this and keep the marks.
    changed_ = false;
    rowMissing_ = false;
    foreign_ = false;
    return {};
}

}  // namespace designers
