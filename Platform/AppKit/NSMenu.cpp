/*
 * Holds menu items and runs the action of the first one that matches a key, searching depth first
 * in the order added.
 */
#include "Platform/AppKit/NSMenu.h"

NSMenuItem::NSMenuItem(std::string title, Action action, std::string keyEquivalent)
    : m_title(std::move(title)), m_action(std::move(action)), m_keyEquivalent(std::move(keyEquivalent))
{
}

std::unique_ptr<NSMenuItem> NSMenuItem::separatorItem()
{
    auto item = std::make_unique<NSMenuItem>(std::string(), Action(), std::string());
    item->m_separator = true;
    return item;
}

void NSMenuItem::setSubmenu(std::unique_ptr<NSMenu> submenu)
{
    // Replacing a submenu destroys the old one, which needs NSMenu's full definition; the header
    // has only declared it at that point.
    m_submenu = std::move(submenu);
}

void NSMenuItem::performAction()
{
    if (m_action)
        m_action(this);
}

NSMenuItem* NSMenu::itemWithKeyEquivalent(const std::string& key) const
{
    // Separators and items without a shortcut have an empty key, which must not match.
    if (key.empty())
        return nullptr;
    for (const auto& item : m_items)
    {
        // An item without an action is passed over, but its submenu is still searched.
        if (item->hasAction() && item->keyEquivalent() == key)
            return item.get();
        if (item->submenu())
        {
            if (NSMenuItem* found = item->submenu()->itemWithKeyEquivalent(key))
                return found;
        }
    }
    return nullptr;
}

bool NSMenu::performKeyEquivalent(const std::string& key)
{
    NSMenuItem* item = itemWithKeyEquivalent(key);
    if (!item)
        return false;
    item->performAction();
    return true;
}
