// The main menu: a tree of TMenuItem under a TMainMenu, shown in a window's menu bar with
// access keys given the way Windows gives them.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/object.h"

class QAction;
class QMenuBar;

class TMenuItem : public TObject {
public:
    TMenuItem(std::string name, std::string caption) : name_(std::move(name)), caption_(std::move(caption)) {}

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    bool IsSeparator() const { return caption_ == "-"; }

    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }

    // The Qt action that shows this item, once the menu is built.
    QAction* Action() const { return action_; }
    void SetAction(QAction* action) { action_ = action; }

    // Runs inside the dispatch boundary when the item is chosen.
    TNotifyEvent OnClick;
    // A handler that opens a dialog first shows the busy cursor itself, once the dialog has
    // returned; the boundary then leaves the cursor alone.
    bool ShowsDialog = false;

private:
    std::string name_;
    std::string caption_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
    QAction* action_ = nullptr;
};

class TMainMenu : public TObject {
public:
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

// The captions of one menu level as Qt texts with their access keys: each caption gets the
// first of its characters that is a digit or a letter A..Z (compared in upper case) and not yet
// taken by an earlier caption of the level; separators ("-") take none. A literal "&" is
// doubled so that it shows as itself.
std::vector<QString> MenuLevelTexts(const std::vector<std::string>& captions);

// Builds `bar` from the menu tree and wires every item's action to its OnClick.
void BuildMenuBar(QMenuBar* bar, TMainMenu& menu);
