/*
 * Turns a tree of menu items into Qt menus and actions. BuildMenuBar handles the top level and
 * hands each item with children to BuildSubmenu, which recurses. Each level's texts are worked out
 * together before its items are added, because an access key depends on the captions ahead of it.
 * Leaf items go to WireItem, which routes a click through Application->Dispatch to the item's
 * OnClick.
 */
#include "platform/widgets/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <set>

#include "platform/widgets/application.h"

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

TMenuItem* TMainMenu::Add(std::unique_ptr<TMenuItem> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
}

std::vector<QString> MenuLevelTexts(const std::vector<std::string>& captions) {
    // Holds the keys in upper case: "File" then "Find" give "&File" and "F&ind", since F is taken
    // and the second caption falls to I.
    std::set<QChar> taken;
    std::vector<QString> texts;
    texts.reserve(captions.size());
    for (const std::string& caption : captions) {
        const QString plain = QString::fromStdString(caption);
        if (caption == "-") {
            // A separator still fills its slot, since the builders pair texts[i] with items[i].
            texts.push_back(plain);
            continue;
        }
        // Stays -1 when no character is free, and the caption then gets no access key.
        qsizetype keyAt = -1;
        for (qsizetype i = 0; i < plain.size(); ++i) {
            const QChar c = plain[i];
            const char16_t u = c.toUpper().unicode();
            const bool eligible = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z');
            if (eligible && !taken.contains(QChar(u))) {
                taken.insert(QChar(u));
                keyAt = i;
                break;
            }
        }
        QString text;
        for (qsizetype i = 0; i < plain.size(); ++i) {
            if (i == keyAt) text += QLatin1Char('&');
            if (plain[i] == QLatin1Char('&'))
                text += QLatin1String("&&");
            else
                text += plain[i];
        }
        texts.push_back(text);
    }
    return texts;
}

namespace {

std::vector<std::string> CaptionsOf(const std::vector<std::unique_ptr<TMenuItem>>& items) {
    std::vector<std::string> captions;
    captions.reserve(items.size());
    for (const auto& item : items) captions.push_back(item->Caption());
    return captions;
}

void WireItem(QAction* action, TMenuItem* item) {
    item->SetAction(action);
    action->setObjectName(QString::fromStdString(item->Name()));
    // The action is also the context object, so the connection ends with it; the item is captured
    // as a bare pointer and must outlive the action.
    QObject::connect(action, &QAction::triggered, action, [item] {
        Application->Dispatch(
            [item] {
                // OnClick is read at the click, so a handler may be set or replaced after the menu
                // is built.
                if (item->OnClick) item->OnClick(item);
            },
            item->ShowsDialog ? TApplication::Busy::No : TApplication::Busy::Yes);
    });
}

void BuildSubmenu(QMenu* menu, const std::vector<std::unique_ptr<TMenuItem>>& items) {
    const std::vector<QString> texts = MenuLevelTexts(CaptionsOf(items));
    for (size_t i = 0; i < items.size(); ++i) {
        TMenuItem* item = items[i].get();
        if (item->IsSeparator()) {
            item->SetAction(menu->addSeparator());
        } else if (!item->Items().empty()) {
            QMenu* sub = menu->addMenu(texts[i]);
            item->SetAction(sub->menuAction());
            BuildSubmenu(sub, item->Items());
        } else {
            WireItem(menu->addAction(texts[i]), item);
        }
    }
}

}  // namespace

void BuildMenuBar(QMenuBar* bar, TMainMenu& menu) {
    const std::vector<QString> texts = MenuLevelTexts(CaptionsOf(menu.Items()));
    for (size_t i = 0; i < menu.Items().size(); ++i) {
        TMenuItem* item = menu.Items()[i].get();
        if (item->IsSeparator()) {
            item->SetAction(bar->addSeparator());
        } else if (!item->Items().empty()) {
            QMenu* sub = bar->addMenu(texts[i]);
            sub->setObjectName(QString::fromStdString(item->Name()));
            item->SetAction(sub->menuAction());
            BuildSubmenu(sub, item->Items());
        } else {
            WireItem(bar->addAction(texts[i]), item);
        }
    }
}
