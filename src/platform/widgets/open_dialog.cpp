#include "platform/widgets/open_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmapCache>

namespace {

// The style draws the dialog's controls through pixmaps it caches under keys that name the
// palette's identity, which is new with every dialog: after the dialog those entries are never
// used again, yet they stay until the cache's 10 MB are full. They go when the dialog does.
struct DropDialogPixmaps {
    ~DropDialogPixmaps() { QPixmapCache::clear(); }
};

}  // namespace

bool TOpenDialog::Execute() {
    const DropDialogPixmaps dropPixmaps;  // destroyed after the dialog below
    // Qt's own dialog, not the desktop's, so that it behaves the same everywhere. AnyFile
    // accepts a typed name of a file that does not exist; the load then reports it.
    QFileDialog dialog(owner_);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
    if (!FileName.empty()) {
        const QFileInfo last(QFile::decodeName(QByteArray::fromStdString(FileName)));
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = QFile::encodeName(chosen.first()).toStdString();
    return true;
}
