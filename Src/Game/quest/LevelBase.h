/*
 * Base for a named level: derived levels must supply saving and loading, while Init succeeds
 * unless overridden.
 */
#pragma once

#include <string>

namespace Sexy
{

class QstXmlElement;

// A level kept by the level store.
class LevelBase
{
public:
    explicit LevelBase(std::wstring name) : m_name(std::move(name)) {}
    virtual ~LevelBase() = default;
    // Copying is off, so levels are passed by reference or pointer.
    LevelBase(const LevelBase&) = delete;
    LevelBase& operator=(const LevelBase&) = delete;

    virtual bool Init() { return true; }
    virtual bool SaveToProfile() = 0;
    virtual bool LoadFromProfile() = 0;

    const std::wstring& GetName() const { return m_name; }

protected:
    std::wstring m_name;
};

} // namespace Sexy
