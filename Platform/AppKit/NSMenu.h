#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSMenu;

class NSMenuItem
{
public:
    using Action = std::function<void(NSMenuItem* sender)>;

    NSMenuItem(std::string title, Action action, std::string keyEquivalent);
    static std::unique_ptr<NSMenuItem> separatorItem();

    const std::string& title() const { return m_title; }
    const std::string& keyEquivalent() const { return m_keyEquivalent; }
    bool hasAction() const { return static_cast<bool>(m_action); }
    bool isSeparatorItem() const { return m_separator; }

    void setSubmenu(std::unique_ptr<NSMenu> submenu);
    NSMenu* submenu() const { return m_submenu.get(); }

    void performAction();

private:
    std::string m_title;
    Action m_action;
    std::string m_keyEquivalent;
    std::unique_ptr<NSMenu> m_submenu;
    bool m_separator = false;
};

// There is no menu bar here: the menu is kept for its key equivalents, which work with Ctrl.
class NSMenu
{
public:
    explicit NSMenu(std::string title) : m_title(std::move(title)) {}

    const std::string& title() const { return m_title; }
    void addItem(std::unique_ptr<NSMenuItem> item) { m_items.push_back(std::move(item)); }
    const std::vector<std::unique_ptr<NSMenuItem>>& itemArray() const { return m_items; }

    // Finds the item, here or in a submenu, whose key equivalent is key and performs its action;
    // false when no item with an action has it.
    bool performKeyEquivalent(const std::string& key);
    NSMenuItem* itemWithKeyEquivalent(const std::string& key) const;

private:
    std::string m_title;
    std::vector<std::unique_ptr<NSMenuItem>> m_items;
};
