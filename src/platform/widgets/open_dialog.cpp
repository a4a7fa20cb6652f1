#include "platform/widgets/open_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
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
// dialog's default button, which never sees the key while the completer's list is shown (the
// list takes Enter to complete the name and swallows it) nor does anything while the button is
// disabled. The key is taken before either: in the field, and in the list, which holds the
// keyboard while it is shown.
class EnterConfirms : public QObject {
public:
    EnterConfirms(QFileDialog* dialog, QLineEdit* name) : QObject(dialog), dialog_(dialog), name_(name) {
        name->installEventFilter(this);
        // Installed after the completer's own filter on its list, so it comes first.
        if (QCompleter* completer = name->completer()) {
            list_ = completer->popup();
            list_->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || (watched != name_ && watched != list_)) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || name_->text().isEmpty()) return false;
        if (list_ && list_->isVisible()) list_->hide();
        QMetaObject::invokeMethod(dialog_, "accept", Qt::DirectConnection);  // a protected slot
        return true;
    }

private:
    QFileDialog* dialog_;
    QLineEdit* name_;
    QAbstractItemView* list_ = nullptr;
};

// Keeps the selection in the file list to the name typed in the field. While a path is typed,
// Qt selects each folder on the way as its name completes and may leave those folders selected;
// the dialog then confirms the first of them (opening that folder) instead of the typed file.
class SelectionFollowsTypedName : public QObject {
public:
    SelectionFollowsTypedName(QFileDialog* dialog, QLineEdit* name, QAbstractItemView* list)
        : QObject(dialog), dialog_(dialog), name_(name), list_(list) {
        // Connected after the dialog's own handler of the same signal, so it runs after it.
        QObject::connect(name, &QLineEdit::textChanged, this, [this] { Follow(); });
    }

private:
    void Follow() {
        QItemSelectionModel* selection = list_->selectionModel();
        if (!selection || name_->text().isEmpty()) return;
        const QString typed = QDir::cleanPath(dialog_->directory().absoluteFilePath(name_->text()));
        for (const QModelIndex& row : selection->selectedRows())
            if (QDir::cleanPath(row.data(QFileSystemModel::FilePathRole).toString()) != typed)
                selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }

    QFileDialog* dialog_;
    QLineEdit* name_;
    QAbstractItemView* list_;
};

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
    // The buttons, labels and column titles follow the user's language (Qt's own catalogue);
    // the title is the program's and stays as it is.
    dialog.setWindowTitle(QStringLiteral("Open"));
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
        new EnterConfirms(&dialog, name);
        if (auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView")))
            new SelectionFollowsTypedName(&dialog, name, list);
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
