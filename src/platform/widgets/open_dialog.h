// TOpenDialog: the dialog that asks for the name of a file to open.
#pragma once

#include <string>

#include "platform/widgets/object.h"

class QWidget;

class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

    // Shows Qt's own file dialog modally: no filter (all files listed), one file, no test that
    // it exists, the last confirmed name offered again. True when a name was confirmed; it is
    // then the full name in FileName. Cancelling leaves FileName as it was.
    bool Execute();

    // The full name last confirmed, in the file system's encoding; empty at start.
    std::string FileName;

private:
    QWidget* owner_;
};
