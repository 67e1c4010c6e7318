#include "common/help.h"

#include "common/messages.h"
#include "platform/appdirs.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace {
const char* kViewerClass = "TalvexHelpViewer";
}

TChm::TChm(const QString& fileName) { SetFile(fileName); }

TChm::~TChm() {
    Close();
    if (viewer_) delete viewer_.data();
}

QString TChm::MakeBaseUrl(const QString& fileName) {
    if (fileName.isEmpty()) return {};
    QString f = fileName;
    f.replace(' ', QStringLiteral("%20"));
    return QStringLiteral("mk:@MSITStore:") + f;
}

void TChm::SetFile(const QString& fileName) {
    fileName_ = fileName;
    baseUrl_ = MakeBaseUrl(fileName);
}

QString TChm::TopicUrl(const QString& baseUrl, const QString& topic) {
    if (topic.isEmpty()) return baseUrl + QStringLiteral("::/");
    QString t = topic;
    t.replace(' ', QStringLiteral("%20"));
    QString url = baseUrl + QStringLiteral("::/") + t;
    url.replace('\\', '/');
    return url;
}

QString TChm::HelpFolder() { return appdirs::FindDataFolder(QStringLiteral("help")); }

bool TChm::ShowTopic(const QString& topic) {
    lastUrl_ = TopicUrl(baseUrl_, topic);
    QString name = topic;
    name.replace('\\', '/');
    const QString folder = HelpFolder();
    const QString path = folder.isEmpty() ? QString() : folder + '/' + (name.isEmpty() ? QStringLiteral("mvqmain.htm") : name);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        ShowError(nullptr, QStringLiteral("Раздел справки не найден: %1").arg(name.isEmpty() ? QStringLiteral("mvqmain.htm") : name));
        isOpen_ = false;
        windowClass_.clear();
        return false;
    }
    if (!viewer_) {
        viewer_ = new QTextBrowser();
        viewer_->setObjectName(QLatin1String(kViewerClass));
        viewer_->setAttribute(Qt::WA_DeleteOnClose, false);
        viewer_->setOpenExternalLinks(false);
        viewer_->resize(760, 560);
        viewer_->setWindowTitle(QStringLiteral("Справка"));
    }
    viewer_->setSearchPaths({folder});
    viewer_->setSource(QUrl::fromLocalFile(path));
    viewer_->show();
    viewer_->raise();
    isOpen_ = true;
    windowClass_ = GetWindowClass();
    return true;
}

QString TChm::GetWindowClass() const { return viewer_ ? viewer_->objectName().left(255) : QString(); }

void TChm::Close() {
    if (!isOpen_ || !viewer_) return;
    if (GetWindowClass() != windowClass_) return;
    viewer_->close();
    isOpen_ = false;
    windowClass_.clear();
}
