#include "platform/widgets/open_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {

// Keeps the Open button enabled while the file name field holds a name. Qt's dialog re-decides
// the button on every keystroke, selection change and folder read, and some of those orders
// leave it disabled with a complete name typed; accepting such a name is always sound here (a
// folder's name opens the folder, a name that does not exist is reported by the load).
class OpenButtonKeeper : public QObject {
public:
    OpenButtonKeeper(QPushButton* button, QLineEdit* name) : QObject(button), button_(button), name_(name) {
        button->installEventFilter(this);
        QObject::connect(name, &QLineEdit::textChanged, this, [this] { Keep(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && event->type() == QEvent::EnabledChange) Keep();
        return false;
    }

private:
    void Keep() {
        if (!button_->isEnabled() && !name_->text().isEmpty()) button_->setEnabled(true);
    }

    QPushButton* button_;
    QLineEdit* name_;
};

// Enter in the file name field confirms the name typed there, every time. Qt leaves that to the
// dialog's default button, which does not see the key while the completer's list is shown (the
// list takes Enter to complete the name) nor while the button is disabled.
void ConfirmOnEnter(QFileDialog& dialog, QLineEdit* name, QPushButton* open) {
    QObject::connect(name, &QLineEdit::returnPressed, &dialog, [&dialog, name, open] {
        if (name->text().isEmpty()) return;
        QAbstractItemView* list = name->completer() ? name->completer()->popup() : nullptr;
        const bool listShown = list && list->isVisible();
        if (open->isEnabled() && open->isVisible() && !listShown) return;  // the default button takes it
        if (listShown) list->hide();
        QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);  // a protected slot
    });
}

// The detail view's columns of size, kind and date as wide as their texts, the name taking the
// rest: Qt's fixed widths cut sizes and dates in the window's font.
void FitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

bool TOpenDialog::Execute() {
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

    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (name && open) {
        new OpenButtonKeeper(open, name);
        ConfirmOnEnter(dialog, name, open);
    }
    FitColumns(dialog);

    // The names as the dialog confirmed them: the completer may still rewrite the name field
    // after the dialog has closed.
    QStringList confirmed;
    QObject::connect(&dialog, &QFileDialog::filesSelected, &dialog,
                     [&confirmed](const QStringList& files) { confirmed = files; });
    if (dialog.exec() != QDialog::Accepted) return false;
    if (confirmed.isEmpty()) confirmed = dialog.selectedFiles();
    if (confirmed.isEmpty()) return false;
    FileName = QFile::encodeName(confirmed.first()).toStdString();
    return true;
}
